#include "platform/ads/AdsPath.h"

#include "platform/ads/HostPort.h"
#include "platform/base/CString.h"

#include <algorithm>
#include <cctype>

namespace winplat::ads
{

namespace
{

bool IsHostChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

} // namespace

std::optional<AdsPath> ParseAdsPath(std::u16string_view path)
{
    constexpr std::u16string_view prefix = u"LDAP://";
    if (path.size() < prefix.size())
        return std::nullopt;
    // The moniker is case-insensitive in practice ("ldap://" works as well).
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        char16_t a = path[i];
        char16_t b = prefix[i];
        if (a >= u'a' && a <= u'z')
            a = static_cast<char16_t>(a - 0x20);
        if (a != b)
            return std::nullopt;
    }
    std::string rest = ToUtf8(path.substr(prefix.size()));
    size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    AdsPath out;
    if (slash != std::string::npos)
        out.dn = rest.substr(slash + 1);

    // The server is a DNS or NetBIOS name: no brackets, no IPv6 address.
    std::optional<HostPort> server = ParseHostPort(authority);
    if (!server || server->bracketed)
        return std::nullopt;
    // A name with '=' is a serverless DN path, which needs a domain locator we do not offer here.
    const std::string& host = server->host;
    if (host.size() > 253 || !std::all_of(host.begin(), host.end(), IsHostChar) ||
        host.front() == '.' || host.front() == '-')
        return std::nullopt;
    out.server = std::move(server->host);
    out.port = server->port;
    return out;
}

} // namespace winplat::ads
