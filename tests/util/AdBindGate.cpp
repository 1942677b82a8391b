/*
 * Stands between LDAP clients and a local slapd through a LoopbackRelay, making simple binds
 * behave the way Active Directory handles names. Bytes from a client collect in that link's
 * pending buffer until a whole BER LDAPMessage is there. Messages that are not binds pass on
 * unchanged. For a bind, the typed name is recorded and then mapped from DOMAIN\account or
 * account@dns-domain to a DN under ou=Users of the suffix, and the request goes on to slapd with
 * that DN. A name that cannot be mapped gets a failed BindResponse straight back and never reaches
 * slapd. BindNames and ClearBindNames take the same mutex the relay callback uses.
 */
#include "tests/util/AdBindGate.h"

#include <algorithm>
#include <optional>

namespace qmtest
{

namespace
{

using Bytes = std::string;

// What Active Directory answers a simple bind it cannot place.
const char kRefusal[] = "80090308: LdapErr: DSID-0C09041C, comment: AcceptSecurityContext "
                        "error, data 52e, v4563";

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// One BER element: tag, where its contents start, and their length.
struct Element
{
    unsigned char tag = 0;
    size_t contents = 0;
    size_t length = 0;
    size_t End() const { return contents + length; }
};

// The element at pos, if all of it is in data.
std::optional<Element> ReadElement(const Bytes& data, size_t pos)
{
    // An element needs at least a tag byte and one length byte. Tags are taken as single bytes.
    if (pos + 2 > data.size())
        return std::nullopt;
    Element e;
    e.tag = static_cast<unsigned char>(data[pos]);
    auto first = static_cast<unsigned char>(data[pos + 1]);
    size_t at = pos + 2;
    if (first < 0x80)
    {
        e.length = first;
    }
    else
    {
        // In the long form, the low seven bits count the length bytes that follow. For example,
        // 0x82 0x01 0x2C gives a length of 300. A count of zero and counts above four are refused.
        size_t count = first & 0x7F;
        if (count == 0 || count > 4 || at + count > data.size())
            return std::nullopt;
        for (size_t i = 0; i < count; ++i)
            e.length = (e.length << 8) | static_cast<unsigned char>(data[at + i]);
        at += count;
    }
    e.contents = at;
    // nullopt also means the contents run past the buffer, which FromClient reads as "wait for
    // more bytes".
    if (e.End() > data.size())
        return std::nullopt;
    return e;
}

// Always writes a definite length in the fewest bytes: below 0x80 in one byte, otherwise long
// form, so 300 bytes of contents get the length 0x82 0x01 0x2C.
Bytes Encode(unsigned char tag, const Bytes& contents)
{
    Bytes out(1, static_cast<char>(tag));
    size_t n = contents.size();
    if (n < 0x80)
    {
        out += static_cast<char>(n);
    }
    else
    {
        Bytes len;
        for (; n > 0; n >>= 8)
            len.insert(len.begin(), static_cast<char>(n & 0xFF));
        out += static_cast<char>(0x80 | len.size());
        out += len;
    }
    return out + contents;
}

} // namespace

AdBindGate::AdBindGate(int slapdPort, std::string netbios, std::string dnsDomain,
                       std::string suffix)
    : m_netbios(std::move(netbios)), m_dnsDomain(std::move(dnsDomain)), m_suffix(std::move(suffix)),
      m_relay(
          slapdPort,
          [this](LoopbackRelay::Link& link, std::string_view data)
          { return FromClient(link, data); },
          nullptr)
{
}

std::vector<std::string> AdBindGate::BindNames() const
{
    std::lock_guard lock(m_mutex);
    return m_bindNames;
}

void AdBindGate::ClearBindNames()
{
    std::lock_guard lock(m_mutex);
    m_bindNames.clear();
}

std::string AdBindGate::Map(const std::string& name) const
{
    if (name.find('=') != std::string::npos)
        return name;
    std::string account;
    if (size_t bs = name.find('\\'); bs != std::string::npos)
    {
        if (Lower(name.substr(0, bs)) == Lower(m_netbios))
            account = name.substr(bs + 1);
    }
    else if (size_t at = name.rfind('@'); at != std::string::npos)
    {
        if (Lower(name.substr(at + 1)) == Lower(m_dnsDomain))
            account = name.substr(0, at);
    }
    return account.empty() ? std::string() : "cn=" + account + ",ou=Users," + m_suffix;
}

bool AdBindGate::FromClient(LoopbackRelay::Link& link, std::string_view data)
{
    // pending keeps the partial message across calls, so a message split over several reads is
    // handled once it is complete.
    link.pending.append(data);
    bool open = true;
    // Whole LDAPMessages: SEQUENCE { messageID, protocolOp, ... }.
    while (open)
    {
        std::optional<Element> message = ReadElement(link.pending, 0);
        if (!message)
            break;
        Bytes whole = link.pending.substr(0, message->End());
        link.pending.erase(0, message->End());
        std::optional<Element> id = ReadElement(whole, message->contents);
        std::optional<Element> op = id ? ReadElement(whole, id->End()) : std::nullopt;
        // BindRequest: [APPLICATION 0] { version, name, authentication }.
        std::optional<Element> version =
            op && op->tag == 0x60 ? ReadElement(whole, op->contents) : std::nullopt;
        std::optional<Element> name = version ? ReadElement(whole, version->End()) : std::nullopt;
        // Any message that is not a BindRequest with an OCTET STRING name goes to slapd byte for
        // byte.
        if (!name || name->tag != 0x04)
        {
            open = LoopbackRelay::SendAll(link.server, whole);
            continue;
        }
        // The name is recorded as the client typed it, before mapping, so refused names show up in
        // BindNames too.
        const std::string typed = whole.substr(name->contents, name->length);
        {
            std::lock_guard lock(m_mutex);
            m_bindNames.push_back(typed);
        }
        const std::string mapped = Map(typed);
        // idBytes is the whole encoded messageID element, so the reply or the rewritten request
        // carries the client's ID unchanged.
        const Bytes idBytes = whole.substr(message->contents, id->End() - message->contents);
        if (mapped.empty())
        {
            // BindResponse: [APPLICATION 1] { resultCode, matchedDN, diagnosticMessage }.
            Bytes response = Encode(0x0A, Bytes(1, 49)) + Encode(0x04, "") + Encode(0x04, kRefusal);
            open =
                LoopbackRelay::SendAll(link.client, Encode(0x30, idBytes + Encode(0x61, response)));
            continue;
        }
        // The version is kept, the name is replaced, and the authentication choice is copied after
        // it. Every length is encoded again because the new name changes the sizes.
        Bytes opContents = whole.substr(op->contents, version->End() - op->contents) +
                           Encode(0x04, mapped) +
                           whole.substr(name->End(), op->End() - name->End());
        Bytes rest = whole.substr(op->End(), message->End() - op->End()); // controls
        open = LoopbackRelay::SendAll(link.server,
                                      Encode(0x30, idBytes + Encode(0x60, opContents) + rest));
    }
    // false once any send has failed; the loop also stops there with the rest still pending.
    return open;
}

} // namespace qmtest
