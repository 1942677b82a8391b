#include "platform/ads/CertificateNames.h"

#include <arpa/inet.h>
#include <sys/socket.h>

namespace winplat::ads
{

namespace
{

// One DER element within a buffer.
struct Der
{
    unsigned char tag = 0;
    std::string_view contents;
    std::string_view rest; // what follows the element
};

std::optional<Der> Next(std::string_view in)
{
    if (in.size() < 2)
        return std::nullopt;
    Der d;
    d.tag = static_cast<unsigned char>(in[0]);
    auto first = static_cast<unsigned char>(in[1]);
    size_t at = 2;
    size_t length = first;
    if (first >= 0x80)
    {
        size_t count = first & 0x7F;
        if (count == 0 || count > 4 || in.size() < at + count)
            return std::nullopt;
        length = 0;
        for (size_t i = 0; i < count; ++i)
            length = (length << 8) | static_cast<unsigned char>(in[at + i]);
        at += count;
    }
    if (in.size() - at < length)
        return std::nullopt;
    d.contents = in.substr(at, length);
    d.rest = in.substr(at + length);
    return d;
}

const std::string_view kCommonName("\x55\x04\x03", 3);     // 2.5.4.3
const std::string_view kSubjectAltName("\x55\x1D\x11", 3); // 2.5.29.17

// The first common name in a Name (SEQUENCE OF SET OF { type, value }).
std::string CommonName(std::string_view name)
{
    for (auto rdn = Next(name); rdn; rdn = Next(rdn->rest))
    {
        for (auto atv = Next(rdn->contents); atv; atv = Next(atv->rest))
        {
            auto type = Next(atv->contents);
            if (!type || type->tag != 0x06 || type->contents != kCommonName)
                continue;
            if (auto value = Next(type->rest))
                return std::string(value->contents);
        }
    }
    return {};
}

std::optional<std::time_t> ReadTime(const Der& t)
{
    std::string s(t.contents);
    int year = 0;
    size_t at = 0;
    if (t.tag == 0x17 && s.size() >= 12) // UTCTime YYMMDDHHMMSSZ
    {
        year = std::stoi(s.substr(0, 2));
        year += year < 50 ? 2000 : 1900;
        at = 2;
    }
    else if (t.tag == 0x18 && s.size() >= 14) // GeneralizedTime YYYYMMDDHHMMSSZ
    {
        year = std::stoi(s.substr(0, 4));
        at = 4;
    }
    else
    {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = std::stoi(s.substr(at, 2)) - 1;
    tm.tm_mday = std::stoi(s.substr(at + 2, 2));
    tm.tm_hour = std::stoi(s.substr(at + 4, 2));
    tm.tm_min = std::stoi(s.substr(at + 6, 2));
    tm.tm_sec = std::stoi(s.substr(at + 8, 2));
    return timegm(&tm);
}

void ReadAltNames(std::string_view names, CertificateNames& out)
{
    for (auto n = Next(names); n; n = Next(n->rest))
    {
        if (n->tag == 0x82) // dNSName
        {
            out.dnsNames.emplace_back(n->contents);
        }
        else if (n->tag == 0x87 && (n->contents.size() == 4 || n->contents.size() == 16))
        {
            char text[INET6_ADDRSTRLEN] = {};
            if (inet_ntop(n->contents.size() == 4 ? AF_INET : AF_INET6, n->contents.data(), text,
                          sizeof text))
                out.ipAddresses.emplace_back(text);
        }
    }
}

} // namespace

std::vector<std::string> CertificateNames::HostNames() const
{
    std::vector<std::string> names = dnsNames;
    names.insert(names.end(), ipAddresses.begin(), ipAddresses.end());
    if (names.empty() && !subjectCommonName.empty())
        names.push_back(subjectCommonName);
    return names;
}

std::optional<CertificateNames> ReadCertificateNames(std::string_view der)
{
    try
    {
        auto cert = Next(der);
        auto tbs = cert && cert->tag == 0x30 ? Next(cert->contents) : std::nullopt;
        if (!tbs || tbs->tag != 0x30)
            return std::nullopt;
        auto field = Next(tbs->contents);
        if (field && field->tag == 0xA0) // version
            field = Next(field->rest);
        // serialNumber, signature, issuer, validity, subject, subjectPublicKeyInfo
        auto serial = field;
        auto signature = serial ? Next(serial->rest) : std::nullopt;
        auto issuer = signature ? Next(signature->rest) : std::nullopt;
        auto validity = issuer ? Next(issuer->rest) : std::nullopt;
        auto subject = validity ? Next(validity->rest) : std::nullopt;
        auto key = subject ? Next(subject->rest) : std::nullopt;
        if (!key)
            return std::nullopt;
        CertificateNames out;
        out.issuerCommonName = CommonName(issuer->contents);
        out.subjectCommonName = CommonName(subject->contents);
        if (auto notBefore = Next(validity->contents))
        {
            if (auto notAfter = Next(notBefore->rest))
                out.notAfter = ReadTime(*notAfter);
        }
        for (auto f = Next(key->rest); f; f = Next(f->rest))
        {
            if (f->tag != 0xA3) // extensions
                continue;
            auto list = Next(f->contents);
            for (auto ext = list ? Next(list->contents) : std::nullopt; ext; ext = Next(ext->rest))
            {
                auto id = Next(ext->contents);
                if (!id || id->tag != 0x06 || id->contents != kSubjectAltName)
                    continue;
                auto value = Next(id->rest);
                if (value && value->tag == 0x01) // critical
                    value = Next(value->rest);
                if (value && value->tag == 0x04)
                {
                    if (auto names = Next(value->contents); names && names->tag == 0x30)
                        ReadAltNames(names->contents, out);
                }
            }
        }
        return out;
    }
    catch (...)
    {
        return std::nullopt;
    }
}

} // namespace winplat::ads
