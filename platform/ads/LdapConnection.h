// One connection to a directory server: connect, protect, learn the root DSE, bind, unbind.
#pragma once

#include "platform/ads/LdapEndpoint.h"
#include "platform/ads/RootDse.h"
#include "platform/base/WinTypes.h"

#include <string>

typedef struct ldap LDAP;

namespace winplat::ads
{

class LdapConnection final
{
public:
    LdapConnection() = default;
    ~LdapConnection();
    LdapConnection(const LdapConnection&) = delete;
    LdapConnection& operator=(const LdapConnection&) = delete;

    enum class Protection
    {
        Tls,       // ldaps, else StartTLS before anything else (unless cleartext is allowed)
        SaslLayer, // ldaps, else none yet: a Kerberos bind is to sign and seal what follows
    };

    // Connects and protects the connection as asked. A connection that cannot be protected is
    // closed before anything is sent on it. For a SASL layer the server is addressed by its
    // service host, the name its Kerberos key is registered under.
    [[nodiscard]] HRESULT Open(const LdapEndpoint& endpoint,
                               Protection protection = Protection::Tls) noexcept;
    [[nodiscard]] HRESULT ReadRootDse(RootDse& out) noexcept;
    [[nodiscard]] HRESULT SimpleBind(const std::string& dn, const std::string& password) noexcept;
    // SASL GSSAPI with the tickets of the named cache ("MEMORY:..."). Without TLS the bind must
    // give integrity and confidentiality; inside TLS it adds none (Active Directory refuses
    // sign and seal there).
    [[nodiscard]] HRESULT GssapiBind(const std::string& ticketCache) noexcept;
    // The DN of the one entry below base whose sAMAccountName is account.
    [[nodiscard]] HRESULT FindAccountDn(const std::string& base, const std::string& account,
                                        std::string& dn) noexcept;

    LDAP* Handle() const noexcept { return m_ld; }
    int TimeoutSeconds() const noexcept { return m_timeoutSeconds; }
    bool IsProtected() const noexcept { return m_protected; }

private:
    void Close() noexcept;
    LDAP* m_ld = nullptr;
    int m_timeoutSeconds = 120;
    bool m_protected = false;
    bool m_tls = false;
};

} // namespace winplat::ads
