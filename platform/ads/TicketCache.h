// Kerberos tickets held in memory only, for one bind: gone when this object goes.
#pragma once

#include "platform/ads/KerberosContext.h"
#include "platform/ads/KerberosName.h"
#include "platform/ads/KerberosOutcome.h"
#include "platform/ads/ProcessCredentials.h"

#include <string>

namespace winplat::ads
{

class TicketCache final
{
public:
    explicit TicketCache(const KerberosContext& context);
    ~TicketCache();
    TicketCache(const TicketCache&) = delete;
    TicketCache& operator=(const TicketCache&) = delete;

    // A ticket-granting ticket for the account, got with its password.
    [[nodiscard]] KerberosOutcome LogOn(const KerberosName& name, const std::string& password);
    // The process's own: a copy of its cache's tickets, or a ticket got with its keytab.
    [[nodiscard]] KerberosOutcome Adopt(const ProcessCredentials& credentials);
    // A ticket for ldap/<serviceHost> in the client's realm, kept under the realm-less name too,
    // which is the one the GSS-API asks its cache for first.
    [[nodiscard]] KerberosOutcome AddServiceTicket(const std::string& serviceHost);

    // "MEMORY:..."; empty when the cache could not be made.
    const std::string& Name() const noexcept { return m_name; }

private:
    const KerberosContext& m_context;
    krb5_ccache m_cache = nullptr;
    std::string m_name;
};

} // namespace winplat::ads
