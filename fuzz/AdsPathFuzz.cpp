// The texts that name a directory server: ADsPaths ("LDAP://server:port/DN") and the DNS
// server of the configuration ("host", "host:port", "[v6]:port"). What a parse yields, written
// back in the canonical form, must parse to the same.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "platform/ads/AdsPath.h"
#include "platform/ads/DnsSrvQuery.h"
#include "platform/base/CString.h"

#include <string>

using namespace winplat::ads;

namespace
{

bool SamePath(const AdsPath& a, const AdsPath& b)
{
    return a.server == b.server && a.port == b.port && a.dn == b.dn;
}

void CheckAdsPath(std::u16string_view text)
{
    const auto path = ParseAdsPath(text);
    if (!path)
        return;
    FUZZ_CHECK(!path->server.empty() && path->server.size() <= 253);
    FUZZ_CHECK(!path->port || (*path->port >= 1 && *path->port <= 65535));
    std::string canonical = "LDAP://" + path->server;
    if (path->port)
        canonical += ":" + std::to_string(*path->port);
    if (!path->dn.empty())
        canonical += "/" + path->dn;
    const auto again = ParseAdsPath(winplat::FromUtf8(canonical));
    FUZZ_CHECK(again && SamePath(*again, *path));
}

void CheckDnsServer(std::string_view text)
{
    const auto server = ParseDnsServer(text);
    if (!server)
        return;
    FUZZ_CHECK(!server->host.empty() && server->port != 0);
    const std::string port = std::to_string(server->port);
    std::string canonical;
    if (server->host.find(']') == std::string::npos)
        canonical = "[" + server->host + "]:" + port;
    else if (server->host.find(':') == std::string::npos)
        canonical = server->host + ":" + port;
    else if (server->port == 53)
        canonical = server->host; // a bare IPv6 address, which takes the default port
    else
        return; // a host that holds both ':' and ']' has no form with another port
    const auto again = ParseDnsServer(canonical);
    FUZZ_CHECK(again && again->host == server->host && again->port == server->port);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qmfuzz::FuzzInput in(data, size);
    switch (in.Byte() % 3)
    {
    case 0: // as typed: UTF-8, invalid sequences included
        CheckAdsPath(winplat::FromUtf8(in.Rest()));
        break;
    case 1: // as a program hands it over: any UTF-16, lone surrogates included
        CheckAdsPath(in.Utf16Rest());
        break;
    default:
        CheckDnsServer(in.Rest());
        break;
    }
    return 0;
}
