#include "platform/ads/BindName.h"

#include "platform/ads/DnsSrvRecord.h"
#include "platform/base/PlatformConfig.h"

namespace winplat::ads
{

namespace
{

bool LooksLikeDn(std::string_view user)
{
    size_t eq = user.find('=');
    size_t bs = user.find('\\');
    size_t at = user.find('@');
    return eq != std::string_view::npos && eq > 0 && (bs == std::string_view::npos || bs > eq) &&
           (at == std::string_view::npos || at > eq);
}

// A domain typed by its DNS name: dotted, or the name the configuration or the server gives
// the DNS domain. A NetBIOS name has no dot and is never the configured NetBIOS name.
bool IsDnsDomain(std::string_view domain, const RootDse& rootDse, const MachineDomain& machine)
{
    if (domain.empty() || !IsDnsName(domain))
        return false;
    if (!machine.netbios.empty() && EqualsNoCase(domain, machine.netbios))
        return false;
    if (domain.find('.') != std::string_view::npos)
        return true;
    const std::string canonical = CanonicalDnsName(domain);
    return (!machine.dns.empty() && canonical == CanonicalDnsName(machine.dns)) ||
           canonical == CanonicalDnsName(rootDse.DnsDomain());
}

} // namespace

BindPlan PlanBind(std::string_view user, const RootDse& rootDse, const MachineDomain& machine)
{
    if (user.empty())
        return {};
    if (LooksLikeDn(user))
        return {BindPlan::Kind::Direct, std::string(user)};

    size_t bs = user.find('\\');
    size_t at = user.find('@');
    if (rootDse.IsActiveDirectory())
    {
        if (bs != std::string_view::npos)
        {
            std::string_view domain = user.substr(0, bs);
            std::string account(user.substr(bs + 1));
            if (!account.empty() && IsDnsDomain(domain, rootDse, machine))
            {
                if (!machine.netbios.empty() && !machine.dns.empty() &&
                    CanonicalDnsName(domain) == CanonicalDnsName(machine.dns))
                    return {BindPlan::Kind::Direct, machine.netbios + "\\" + account};
                return {BindPlan::Kind::Direct, account + "@" + CanonicalDnsName(domain)};
            }
            return {BindPlan::Kind::Direct, std::string(user)};
        }
        if (at != std::string_view::npos)
            return {BindPlan::Kind::Direct, std::string(user)};
        std::string domain = rootDse.DnsDomain();
        if (domain.empty())
            return {};
        return {BindPlan::Kind::Direct, std::string(user) + "@" + domain};
    }

    std::string_view account = user;
    if (bs != std::string_view::npos)
        account = user.substr(bs + 1);
    else if (at != std::string_view::npos)
        account = user.substr(0, at);
    if (account.empty())
        return {};
    return {BindPlan::Kind::LookupAccount, std::string(account)};
}

} // namespace winplat::ads
