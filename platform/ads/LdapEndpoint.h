// Where a server name leads: the platform configuration's [hosts] map, else DNS.
#pragma once

#include "platform/ads/AdsPath.h"
#include "platform/base/PlatformConfig.h"

#include <string>
#include <string_view>

namespace winplat::ads
{

struct LdapEndpoint
{
    std::string host;
    int port = 389;
    // The server's DNS name for Kerberos (ldap/<serviceHost>): the host the configuration
    // leads to when that is a name, else the name in the path, completed with this computer's
    // DNS domain when it has no dot, as the resolver's search suffix would; lower case.
    std::string serviceHost;
    bool ldaps = false;
    // A cleartext bind is allowed only on loopback and only for names the configuration lists.
    bool cleartextAllowed = false;
    std::string caFile;
    int timeoutSeconds = 120;
    // "host[:port]" of the DNS server that alone answers for host names; empty: the system's.
    std::string dnsServer;

    std::string Uri() const;
    // The same URI naming another host for the same server (its Kerberos service host).
    std::string UriFor(std::string_view otherHost) const;
};

std::optional<LdapEndpoint> ResolveEndpoint(const AdsPath& path, const PlatformConfig& config);
bool IsLoopbackHost(std::string_view host);

} // namespace winplat::ads
