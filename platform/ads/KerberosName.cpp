#include "platform/ads/KerberosName.h"

#include "platform/ads/DnsSrvRecord.h"
#include "platform/base/PlatformConfig.h"

namespace winplat::ads
{

namespace
{

std::string UpperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool SameDomain(std::string_view a, std::string_view b)
{
    return !a.empty() && !b.empty() && IsDnsName(a) && IsDnsName(b) &&
           CanonicalDnsName(a) == CanonicalDnsName(b);
}

KerberosName Unusable(std::string problem)
{
    KerberosName name;
    name.problem = std::move(problem);
    return name;
}

// The DNS domain a domain part as typed stands for; empty when nobody here knows it.
std::string DnsDomainOf(std::string_view domain, const MachineDomain& machine,
                        std::string_view serverDomain)
{
    if (!machine.netbios.empty() && EqualsNoCase(domain, machine.netbios))
        return !machine.dns.empty() ? CanonicalDnsName(machine.dns)
                                    : CanonicalDnsName(serverDomain);
    if (!IsDnsName(domain))
        return {};
    if (domain.find('.') != std::string_view::npos || SameDomain(domain, machine.dns) ||
        SameDomain(domain, serverDomain))
        return CanonicalDnsName(domain);
    return {};
}

} // namespace

std::string RealmOfDomain(std::string_view dnsDomain, const MachineDomain& machine,
                          std::string_view configuredRealm, std::string_view serverDomain)
{
    const bool own = machine.dns.empty() ? SameDomain(dnsDomain, serverDomain)
                                         : SameDomain(dnsDomain, machine.dns);
    if (own && !configuredRealm.empty())
        return std::string(configuredRealm);
    return UpperAscii(CanonicalDnsName(dnsDomain));
}

KerberosName PlanKerberosName(std::string_view user, const RootDse& rootDse,
                              const MachineDomain& machine, std::string_view configuredRealm)
{
    if (user.empty())
        return Unusable("no account name");
    const std::string serverDomain = rootDse.DnsDomain();
    const size_t eq = user.find('=');
    if (eq != std::string_view::npos && eq < user.find('\\') && eq < user.find('@'))
        return Unusable("a directory name (DN) is not a Kerberos principal; type the account "
                        "as DOMAIN\\account or account@domain");

    std::string_view account = user;
    std::string_view domain;
    if (size_t bs = user.find('\\'); bs != std::string_view::npos)
    {
        domain = user.substr(0, bs);
        account = user.substr(bs + 1);
    }
    else if (size_t at = user.rfind('@'); at != std::string_view::npos)
    {
        account = user.substr(0, at);
        domain = user.substr(at + 1);
    }
    if (account.empty())
        return Unusable("no account name");
    if (account.find_first_of("\\/@") != std::string_view::npos ||
        account.find('=') != std::string_view::npos)
        return Unusable("\"" + std::string(account) + "\" is not an account name");

    std::string dns;
    if (domain.empty())
    {
        dns = !serverDomain.empty()
                  ? CanonicalDnsName(serverDomain)
                  : (machine.dns.empty() ? std::string() : CanonicalDnsName(machine.dns));
        if (dns.empty() || !IsDnsName(dns))
            return Unusable("the server names no DNS domain for the account " +
                            std::string(account) + "; type it as account@domain");
    }
    else
    {
        dns = DnsDomainOf(domain, machine, serverDomain);
        if (dns.empty())
            return Unusable("the domain " + std::string(domain) +
                            " is not known here; name it in [machine] netbios_domain, or type "
                            "the account as account@dnsdomain");
    }

    KerberosName name;
    name.account = std::string(account);
    name.dnsDomain = dns;
    name.realm = RealmOfDomain(dns, machine, configuredRealm, serverDomain);
    return name;
}

} // namespace winplat::ads
