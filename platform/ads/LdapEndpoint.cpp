#include "platform/ads/LdapEndpoint.h"

#include "platform/ads/HostPort.h"

#include <arpa/inet.h>

namespace winplat::ads
{

std::string LdapEndpoint::Uri() const
{
    return UriFor(host);
}

std::string LdapEndpoint::UriFor(std::string_view otherHost) const
{
    return std::string(ldaps ? "ldaps://" : "ldap://") + FormatHostPort(otherHost, port);
}

namespace
{

bool IsAddressLiteral(const std::string& host)
{
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 ||
           inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

std::string ServiceHostOf(const std::string& target, const std::string& pathServer,
                          const std::string& machineDnsDomain)
{
    std::string name = IsAddressLiteral(target) ? pathServer : target;
    if (IsAddressLiteral(name))
        return name;
    name = ToLowerAscii(name);
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    std::string suffix = ToLowerAscii(machineDnsDomain);
    while (!suffix.empty() && suffix.back() == '.')
        suffix.pop_back();
    if (!name.empty() && name.find('.') == std::string::npos && !suffix.empty() &&
        name != "localhost")
        name += "." + suffix;
    return name;
}

} // namespace

bool IsLoopbackHost(std::string_view host)
{
    std::string h(host);
    if (EqualsNoCase(h, "localhost"))
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, h.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, h.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

std::optional<LdapEndpoint> ResolveEndpoint(const AdsPath& path, const PlatformConfig& config)
{
    LdapEndpoint ep;
    ep.host = path.server;
    ep.caFile = config.GetOr("directory", "ca_file", "");
    ep.dnsServer = config.GetOr("machine", "dns_server", "");
    ep.timeoutSeconds = config.GetInt("directory", "timeout_seconds", 120, 1, 3600);

    bool mapped = false;
    for (const std::string& name : config.Keys("hosts"))
    {
        if (!EqualsNoCase(name, path.server))
            continue;
        std::string target = config.GetOr("hosts", name, "");
        if (target.rfind("ldaps://", 0) == 0)
        {
            ep.ldaps = true;
            target = target.substr(8);
        }
        else if (target.rfind("ldap://", 0) == 0)
        {
            target = target.substr(7);
        }
        while (!target.empty() && target.back() == '/')
            target.pop_back();
        // "127.0.0.1:" names no port, as the bare address would.
        const std::optional<HostPort> mappedTo = ParseHostPort(target, EmptyPort::MeansNone);
        if (!mappedTo)
            return std::nullopt;
        ep.host = mappedTo->host;
        ep.port = mappedTo->PortOr(ep.ldaps ? 636 : 389);
        mapped = true;
        break;
    }
    ep.serviceHost = ServiceHostOf(ep.host, path.server, config.GetOr("machine", "dns_domain", ""));
    if (path.port)
        ep.port = *path.port;
    if (!mapped && !path.port)
        ep.port = 389;

    for (const std::string& name : config.GetList("directory", "cleartext"))
    {
        if (EqualsNoCase(name, path.server) && IsLoopbackHost(ep.host))
            ep.cleartextAllowed = true;
    }
    return ep;
}

} // namespace winplat::ads
