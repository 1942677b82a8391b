// How a user name as typed becomes a simple bind.
#pragma once

#include "platform/ads/RootDse.h"

#include <string>
#include <string_view>

namespace winplat::ads
{

struct BindPlan
{
    enum class Kind
    {
        Direct,        // bind with `name` as it is
        LookupAccount, // find the entry whose sAMAccountName is `name`, bind with its DN
        Refuse,        // nothing to bind with
    };
    Kind kind = Kind::Refuse;
    std::string name;
};

// This computer's domain, as the platform configuration names it (either may be empty).
struct MachineDomain
{
    std::string netbios;
    std::string dns;
};

// Active Directory takes a DN, NETBIOS\account and account@dnsdomain in a simple bind, but
// neither a bare account, which gets the server's own domain, nor dnsdomain\account, which
// becomes NETBIOS\account when the configuration names that domain's NetBIOS name and
// account@dnsdomain otherwise. A plain LDAP server only knows DNs.
BindPlan PlanBind(std::string_view user, const RootDse& rootDse, const MachineDomain& machine = {});

} // namespace winplat::ads
