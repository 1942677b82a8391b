#include "platform/ads/KerberosBind.h"

#include "platform/ads/KdcList.h"
#include "platform/ads/KerberosContext.h"
#include "platform/ads/KerberosName.h"
#include "platform/ads/ProcessCredentials.h"
#include "platform/ads/TicketCache.h"
#include "platform/base/Diagnostics.h"

namespace winplat::ads
{

namespace
{

MachineDomain Machine(const PlatformConfig& config)
{
    return {config.GetOr("machine", "netbios_domain", ""),
            config.GetOr("machine", "dns_domain", "")};
}

// The DNS domain whose SRV records name the realm's KDCs.
std::string DomainOfRealm(const std::string& realm, const PlatformConfig& config)
{
    const std::string configured = config.GetOr("machine", "kerberos_realm", "");
    const std::string own = config.GetOr("machine", "dns_domain", "");
    if (!configured.empty() && realm == configured && !own.empty())
        return ToLowerAscii(own);
    return ToLowerAscii(realm);
}

// The server's ticket, then the bind.
KerberosOutcome Finish(TicketCache& cache, LdapConnection& connection, const LdapEndpoint& endpoint)
{
    KerberosOutcome outcome = cache.AddServiceTicket(endpoint.serviceHost);
    if (!outcome.Succeeded())
        return outcome;
    outcome.hr = connection.GssapiBind(cache.Name());
    return outcome;
}

} // namespace

KerberosOutcome BindWithKerberos(LdapConnection& connection, const LdapEndpoint& endpoint,
                                 const RootDse& rootDse, const PlatformConfig& config,
                                 const std::string& user, const std::string& password)
{
    const bool own = user.empty() && password.empty();
    if (!rootDse.OffersGssapi())
        return KerberosUnavailable(endpoint.Uri() + " offers no Kerberos bind (SASL GSSAPI)");
    if (endpoint.serviceHost.empty())
        return KerberosUnavailable("the server has no name to ask a Kerberos ticket for");

    std::string problem;
    if (own)
    {
        auto context = KerberosContext::Create("", {}, problem);
        if (!context)
            return KerberosRefusal(problem);
        ProcessCredentials credentials = FindProcessCredentials(*context);
        if (credentials.source == ProcessCredentials::Source::None)
            return KerberosRefusal(credentials.problem);
        KdcList kdcs = FindKdcs(config, DomainOfRealm(credentials.realm, config));
        if (!kdcs.problem.empty())
            return KerberosRefusal("no KDC of " + credentials.realm +
                                   " has an address: " + kdcs.problem);
        auto realmContext = KerberosContext::Create(credentials.realm, kdcs, problem);
        if (!realmContext)
            return KerberosRefusal(problem);
        TicketCache cache(*realmContext);
        KerberosOutcome outcome = cache.Adopt(credentials);
        if (!outcome.Succeeded())
            return outcome;
        return Finish(cache, connection, endpoint);
    }

    const KerberosName name = PlanKerberosName(user, rootDse, Machine(config),
                                               config.GetOr("machine", "kerberos_realm", ""));
    if (!name.IsUsable())
        return KerberosUnavailable(name.problem);
    KdcList kdcs = FindKdcs(config, name.dnsDomain);
    if (!kdcs.problem.empty())
    {
        // KDCs were named but have no address: that is not "no KDC", it is a broken one.
        return KerberosRefusal("no KDC of " + name.realm + " has an address: " + kdcs.problem);
    }
    auto context = KerberosContext::Create(name.realm, kdcs, problem);
    if (!context)
        return KerberosRefusal(problem);
    TicketCache cache(*context);
    KerberosOutcome outcome = cache.LogOn(name, password);
    if (!outcome.Succeeded())
        return outcome;
    return Finish(cache, connection, endpoint);
}

} // namespace winplat::ads
