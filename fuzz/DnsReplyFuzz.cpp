// DNS replies as the domain controller lookup reads them: SRV, A and AAAA answers, however
// truncated, compressed or looping. What a reply yields is written back into a plain reply of
// our own, which must read the same; the client order of SRV records keeps every usable
// record once, lowest priority first.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "platform/ads/DnsSrvRecord.h"

#include <algorithm>
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <random>
#include <resolv.h>
#include <string>
#include <tuple>
#include <vector>

using namespace winplat::ads;

namespace
{

// The name the reply's question asks about, as text; empty when the reply has none.
std::string QuestionName(const std::string& reply)
{
    ns_msg msg{};
    ns_rr question{};
    if (ns_initparse(reinterpret_cast<const unsigned char*>(reply.data()),
                     static_cast<int>(reply.size()), &msg) < 0 ||
        ns_msg_count(msg, ns_s_qd) < 1 || ns_parserr(&msg, ns_s_qd, 0, &question) < 0)
        return {};
    return ns_rr_name(question);
}

class ReplyBuilder
{
public:
    ReplyBuilder(const std::string& name, int type, int answers)
    {
        const unsigned char header[12] = {0x12,
                                          0x34,
                                          0x81,
                                          0x80,
                                          0,
                                          1,
                                          static_cast<unsigned char>(answers >> 8),
                                          static_cast<unsigned char>(answers),
                                          0,
                                          0,
                                          0,
                                          0};
        m_bytes.assign(header, header + sizeof header);
        m_ok = Name(name);
        Short(type);
        Short(ns_c_in);
    }
    void Answer(const std::string& owner, int type, const std::vector<unsigned char>& rdata)
    {
        m_ok = m_ok && Name(owner);
        Short(type);
        Short(ns_c_in);
        Short(0);
        Short(300);
        Short(static_cast<int>(rdata.size()));
        m_bytes.insert(m_bytes.end(), rdata.begin(), rdata.end());
    }
    bool Ok() const { return m_ok && m_bytes.size() <= 65535; }
    const std::vector<unsigned char>& Bytes() const { return m_bytes; }

    static bool AppendName(std::vector<unsigned char>& out, const std::string& name)
    {
        unsigned char buffer[NS_MAXCDNAME];
        int n = dn_comp(name.empty() ? "." : name.c_str(), buffer, sizeof buffer, nullptr, nullptr);
        if (n < 0)
            return false;
        out.insert(out.end(), buffer, buffer + n);
        return true;
    }

private:
    bool Name(const std::string& name) { return AppendName(m_bytes, name); }
    void Short(int v)
    {
        m_bytes.push_back(static_cast<unsigned char>(v >> 8));
        m_bytes.push_back(static_cast<unsigned char>(v));
    }
    std::vector<unsigned char> m_bytes;
    bool m_ok = true;
};

auto Key(const SrvRecord& r)
{
    return std::tie(r.priority, r.weight, r.port, r.target);
}

bool SameRecords(std::vector<SrvRecord> a, std::vector<SrvRecord> b)
{
    auto less = [](const SrvRecord& x, const SrvRecord& y) { return Key(x) < Key(y); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SrvRecord& x, const SrvRecord& y) { return Key(x) == Key(y); });
}

void CheckSrv(const std::string& reply, const std::string& query, std::uint32_t seed)
{
    const SrvAnswer answer =
        ParseSrvResponse(reinterpret_cast<const unsigned char*>(reply.data()), reply.size(), query);
    FUZZ_CHECK((answer.outcome == SrvAnswer::Outcome::Records) == !answer.records.empty());
    FUZZ_CHECK(answer.outcome != SrvAnswer::Outcome::Failed || !answer.detail.empty());
    if (answer.outcome != SrvAnswer::Outcome::Records)
        return;

    ReplyBuilder rebuilt(query, ns_t_srv, static_cast<int>(answer.records.size()));
    for (const SrvRecord& r : answer.records)
    {
        FUZZ_CHECK(r.target != ".");
        std::vector<unsigned char> rdata = {
            static_cast<unsigned char>(r.priority >> 8), static_cast<unsigned char>(r.priority),
            static_cast<unsigned char>(r.weight >> 8),   static_cast<unsigned char>(r.weight),
            static_cast<unsigned char>(r.port >> 8),     static_cast<unsigned char>(r.port)};
        FUZZ_CHECK(ReplyBuilder::AppendName(rdata, r.target));
        rebuilt.Answer(query, ns_t_srv, rdata);
    }
    if (rebuilt.Ok())
    {
        const SrvAnswer again =
            ParseSrvResponse(rebuilt.Bytes().data(), rebuilt.Bytes().size(), query);
        FUZZ_CHECK(again.outcome == SrvAnswer::Outcome::Records);
        FUZZ_CHECK(SameRecords(again.records, answer.records));
    }

    std::mt19937 random(seed);
    const std::vector<SrvRecord> ordered = OrderSrvRecords(answer.records, random);
    std::vector<SrvRecord> usable = answer.records;
    std::erase_if(usable, [](const SrvRecord& r) { return r.target.empty(); });
    FUZZ_CHECK(SameRecords(ordered, usable));
    FUZZ_CHECK(std::is_sorted(ordered.begin(), ordered.end(),
                              [](const SrvRecord& a, const SrvRecord& b)
                              { return a.priority < b.priority; }));
}

void CheckAddresses(const std::string& reply, const std::string& query, int type)
{
    const AddressAnswer answer = ParseAddressResponse(
        reinterpret_cast<const unsigned char*>(reply.data()), reply.size(), query, type);
    FUZZ_CHECK((answer.outcome == AddressAnswer::Outcome::Addresses) == !answer.addresses.empty());
    if (answer.outcome != AddressAnswer::Outcome::Addresses)
        return;
    const int family = type == ns_t_aaaa ? AF_INET6 : AF_INET;
    ReplyBuilder rebuilt(query, type, static_cast<int>(answer.addresses.size()));
    for (const std::string& text : answer.addresses)
    {
        unsigned char bytes[16] = {};
        FUZZ_CHECK(inet_pton(family, text.c_str(), bytes) == 1);
        rebuilt.Answer(query, type,
                       std::vector<unsigned char>(bytes, bytes + (family == AF_INET6 ? 16 : 4)));
    }
    if (rebuilt.Ok())
    {
        const AddressAnswer again =
            ParseAddressResponse(rebuilt.Bytes().data(), rebuilt.Bytes().size(), query, type);
        FUZZ_CHECK(again.addresses == answer.addresses);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qmfuzz::FuzzInput in(data, size);
    const std::uint8_t mode = in.Byte();
    const std::uint32_t seed = in.U32();
    // Mostly the question the reply itself carries, so that the answers get read; sometimes
    // a name of the input's own.
    std::string query = (mode & 0x80) != 0 ? in.Line() : std::string();
    const std::string reply = in.Rest();
    if ((mode & 0x80) == 0)
        query = QuestionName(reply);

    if (IsDnsName(query))
    {
        const std::string canonical = CanonicalDnsName(query);
        FUZZ_CHECK(IsDnsName(canonical) && CanonicalDnsName(canonical) == canonical);
    }
    switch (mode % 3)
    {
    case 0:
        CheckSrv(reply, query, seed);
        break;
    case 1:
        CheckAddresses(reply, query, ns_t_a);
        break;
    default:
        CheckAddresses(reply, query, ns_t_aaaa);
        break;
    }
    return 0;
}
