// How a user name as typed becomes a Kerberos principal: account@REALM.
#pragma once

#include "platform/ads/BindName.h"
#include "platform/ads/RootDse.h"

#include <string>
#include <string_view>

namespace winplat::ads
{

struct KerberosName
{
    std::string account;   // as typed
    std::string realm;     // upper case, or as configured
    std::string dnsDomain; // the account's domain, where its KDCs are looked up
    std::string problem;   // why the name cannot be a principal; empty when it can

    bool IsUsable() const { return problem.empty(); }
    std::string Principal() const { return account + "@" + realm; }
};

// NETBIOS\account, dnsdomain\account and account@dnsdomain name the account in that domain;
// a bare account is in the server's domain. The realm is configuredRealm for this computer's
// own domain (or the server's, when the configuration names no DNS domain), else the DNS
// domain in capitals. A DN, or a NetBIOS name nobody here knows, names no principal.
KerberosName PlanKerberosName(std::string_view user, const RootDse& rootDse,
                              const MachineDomain& machine, std::string_view configuredRealm);

// The realm of a DNS domain by the same rule.
std::string RealmOfDomain(std::string_view dnsDomain, const MachineDomain& machine,
                          std::string_view configuredRealm, std::string_view serverDomain);

} // namespace winplat::ads
