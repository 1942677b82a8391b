// The Kerberos credentials this process already holds, as a service started by cron or
// systemd holds them: a ticket-granting ticket in the credential cache (KRB5CCNAME, filled by
// kinit), else a key in the client keytab (KRB5_CLIENT_KTNAME).
#pragma once

#include "platform/ads/KerberosContext.h"

#include <string>

namespace winplat::ads
{

struct ProcessCredentials
{
    enum class Source
    {
        None,
        Cache,
        Keytab,
    };
    Source source = Source::None;
    std::string principal; // "alice@CORP.EXAMPLE.TEST"
    std::string account;   // "alice"
    std::string realm;     // "CORP.EXAMPLE.TEST"
    std::string where;     // the cache's or the keytab's name
    std::string problem;   // with Source::None: why neither can be used
};

ProcessCredentials FindProcessCredentials(const KerberosContext& context);

} // namespace winplat::ads
