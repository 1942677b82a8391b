#include "platform/ads/LdapConnection.h"

#include "platform/ads/AdsGuard.h"
#include "platform/ads/HostConnect.h"
#include "platform/ads/LdapError.h"
#include "platform/ads/LdapTls.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>
#include <ldap.h>
#include <memory>
#include <mutex>
#include <sasl/sasl.h>
#include <sys/time.h>
#include <vector>

namespace winplat::ads
{

namespace
{

struct MessageFree
{
    void operator()(LDAPMessage* m) const noexcept { ldap_msgfree(m); }
};
using MessagePtr = std::unique_ptr<LDAPMessage, MessageFree>;

std::vector<std::string> Values(LDAP* ld, LDAPMessage* entry, const char* attr)
{
    std::vector<std::string> out;
    berval** vals = ldap_get_values_len(ld, entry, attr);
    if (vals)
    {
        for (berval** v = vals; *v; ++v)
            out.emplace_back((*v)->bv_val, (*v)->bv_len);
        ldap_value_free_len(vals);
    }
    return out;
}

std::string Diagnostic(LDAP* ld)
{
    char* msg = nullptr;
    if (ld && ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &msg) == LDAP_OPT_SUCCESS && msg)
    {
        std::string s(msg);
        ldap_memfree(msg);
        return s;
    }
    return {};
}

// A server that drops the connection must end the search with an error, not end the
// process: writes to a closed socket are to fail with EPIPE. Left alone if the program has
// already decided what SIGPIPE does.
void IgnoreBrokenPipes()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       struct sigaction current
                       {
                       };
                       if (sigaction(SIGPIPE, nullptr, &current) == 0 &&
                           current.sa_handler == SIG_DFL)
                           std::signal(SIGPIPE, SIG_IGN);
                   });
}

// Points the GSS-API of this thread at a ticket cache for as long as it lives; the previous
// default comes back afterwards.
class GssCacheScope final
{
public:
    explicit GssCacheScope(const std::string& name)
    {
        OM_uint32 minor = 0;
        const char* previous = nullptr;
        m_set = gss_krb5_ccache_name(&minor, name.c_str(), &previous) == GSS_S_COMPLETE;
        if (m_set && previous)
            m_previous = previous;
    }
    ~GssCacheScope()
    {
        OM_uint32 minor = 0;
        if (m_set)
            gss_krb5_ccache_name(&minor, m_previous.empty() ? nullptr : m_previous.c_str(),
                                 nullptr);
    }
    GssCacheScope(const GssCacheScope&) = delete;
    GssCacheScope& operator=(const GssCacheScope&) = delete;
    bool IsSet() const { return m_set; }

private:
    bool m_set = false;
    std::string m_previous;
};

// The GSSAPI mechanism asks for nothing it needs; an authorization name is left empty, so the
// server takes the ticket's own.
int AnswerNothing(LDAP*, unsigned, void*, void* prompts)
{
    for (auto* p = static_cast<sasl_interact_t*>(prompts); p && p->id != SASL_CB_LIST_END; ++p)
    {
        p->result = "";
        p->len = 0;
    }
    return LDAP_SUCCESS;
}

// A security layer strong enough to call confidential.
constexpr ber_len_t kMinimumSsf = 56;

} // namespace

LdapConnection::~LdapConnection()
{
    Close();
}

void LdapConnection::Close() noexcept
{
    if (m_ld)
        ldap_unbind_ext_s(m_ld, nullptr, nullptr);
    m_ld = nullptr;
    m_protected = false;
    m_tls = false;
}

HRESULT LdapConnection::Open(const LdapEndpoint& ep, Protection protection) noexcept
{
    Close();
    IgnoreBrokenPipes();
    m_timeoutSeconds = ep.timeoutSeconds;
    const HRESULT hr = winplat::Guarded(
        "LdapConnection::Open",
        [&]() -> HRESULT
        {
            const std::string uri = protection == Protection::SaslLayer && !ep.serviceHost.empty()
                                        ? ep.UriFor(ep.serviceHost)
                                        : ep.Uri();
            const std::chrono::seconds limit(m_timeoutSeconds);
            const std::string within =
                "no answer within " + std::to_string(m_timeoutSeconds) + " s";

            // The layer connects itself, so that the host is found where the configuration says
            // and a failure can be named; libldap takes the socket over.
            // A name lookup gives up within a few seconds, as the controller lookup does.
            HostAddresses found = FindHostAddresses(
                ep.host, ep.port, ep.dnsServer,
                std::min<std::chrono::milliseconds>(limit, std::chrono::seconds(4)));
            if (found.addresses.empty())
            {
                ReportDirectoryProblem("connect", uri + ": " + found.problem);
                return HRESULT_FROM_WIN32(ERROR_DS_SERVER_DOWN);
            }
            TcpConnection tcp = ConnectTcp(found.addresses, limit);
            if (tcp.fd < 0)
            {
                ReportDirectoryProblem("connect", uri + ": " + tcp.problem);
                return HRESULT_FROM_WIN32(ERROR_DS_SERVER_DOWN);
            }
            m_ld = OpenOverSocket(tcp.fd, uri, ep, LDAP_OPT_X_TLS_DEMAND);
            if (!m_ld)
            {
                ReportDirectoryProblem("connect",
                                       uri + ": the LDAP library refused the connection");
                return HRESULT_FROM_WIN32(ERROR_DS_SERVER_DOWN);
            }
            if (!ep.ldaps && (ep.cleartextAllowed || protection == Protection::SaslLayer))
                return S_OK;

            const auto started = std::chrono::steady_clock::now();
            int rc = StartProtection(m_ld, ep.ldaps);
            if (rc == LDAP_SUCCESS)
            {
                m_protected = true;
                m_tls = true;
                return S_OK;
            }
            const std::string diagnostic = Diagnostic(m_ld);
            Close();
            const char* call = ep.ldaps ? "TLS" : "StartTLS";
            if (rc == LDAP_TIMEOUT || std::chrono::steady_clock::now() - started >= limit)
            {
                ReportDirectoryProblem(call, uri + ": " + within);
                return HResultFromLdap(LDAP_TIMEOUT);
            }
            if (!ep.ldaps && rc == LDAP_SERVER_DOWN)
            {
                ReportDirectoryProblem(call, uri + ": the server closed the connection");
                return HRESULT_FROM_WIN32(ERROR_DS_SERVER_DOWN);
            }
            if (!ep.ldaps && rc > 0)
            {
                // An LDAP result: the server itself said no.
                ReportDirectoryProblem(
                    call, uri + ": the server refused StartTLS: " + ldap_err2string(rc) + " (" +
                              std::to_string(rc) + ")" +
                              (diagnostic.empty() ? "" : ": " + diagnostic));
                return HRESULT_FROM_WIN32(ERROR_DS_STRONG_AUTH_REQUIRED);
            }
            ReportDirectoryProblem("TLS", uri + ": " + DiagnoseTlsFailure(ep, tcp.address));
            return HRESULT_FROM_WIN32(ERROR_DS_STRONG_AUTH_REQUIRED);
        },
        kDirectoryGuard);
    // Whatever failed, no half-made connection is kept.
    if (FAILED(hr))
        Close();
    return hr;
}

HRESULT LdapConnection::ReadRootDse(RootDse& out) noexcept
{
    if (!m_ld)
        return E_UNEXPECTED;
    return winplat::Guarded(
        "LdapConnection::ReadRootDse",
        [&]() -> HRESULT
        {
            char attrs0[] = "defaultNamingContext";
            char attrs1[] = "namingContexts";
            char attrs2[] = "supportedCapabilities";
            char attrs3[] = "subschemaSubentry";
            char attrs4[] = "supportedSASLMechanisms";
            char* attrs[] = {attrs0, attrs1, attrs2, attrs3, attrs4, nullptr};
            timeval tv{m_timeoutSeconds, 0};
            LDAPMessage* raw = nullptr;
            int rc = ldap_search_ext_s(m_ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", attrs, 0,
                                       nullptr, nullptr, &tv, 1, &raw);
            MessagePtr res(raw);
            if (rc != LDAP_SUCCESS)
            {
                ReportLdapFailure("root DSE", rc, Diagnostic(m_ld));
                return HResultFromLdap(rc);
            }
            LDAPMessage* entry = ldap_first_entry(m_ld, res.get());
            if (!entry)
                return HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT);
            auto first = [](const std::vector<std::string>& v)
            { return v.empty() ? std::string() : v.front(); };
            out.defaultNamingContext = first(Values(m_ld, entry, "defaultNamingContext"));
            out.namingContexts = Values(m_ld, entry, "namingContexts");
            out.supportedCapabilities = Values(m_ld, entry, "supportedCapabilities");
            out.subschemaSubentry = first(Values(m_ld, entry, "subschemaSubentry"));
            out.supportedSaslMechanisms = Values(m_ld, entry, "supportedSASLMechanisms");
            return S_OK;
        },
        kDirectoryGuard);
}

HRESULT LdapConnection::SimpleBind(const std::string& dn, const std::string& password) noexcept
{
    if (!m_ld)
        return E_UNEXPECTED;
    // An empty password would be an unauthenticated bind, which some servers answer with
    // success: it must never pass for a login.
    if (dn.empty() || password.empty())
        return HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
    berval cred{static_cast<ber_len_t>(password.size()), const_cast<char*>(password.data())};
    int rc = ldap_sasl_bind_s(m_ld, dn.c_str(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, nullptr);
    if (rc != LDAP_SUCCESS)
    {
        ReportLdapFailure("bind", rc, Diagnostic(m_ld));
        return HResultFromLdap(rc);
    }
    return S_OK;
}

HRESULT LdapConnection::GssapiBind(const std::string& ticketCache) noexcept
{
    if (!m_ld)
        return E_UNEXPECTED;
    return winplat::Guarded(
        "LdapConnection::GssapiBind",
        [&]() -> HRESULT
        {
            // The ticket is for the name the connection was opened with, not for whatever a
            // reverse lookup of the address says.
            ldap_set_option(m_ld, LDAP_OPT_X_SASL_NOCANON, LDAP_OPT_ON);
            char props[16];
            std::snprintf(props, sizeof props, m_tls ? "maxssf=0" : "minssf=%u",
                          static_cast<unsigned>(kMinimumSsf));
            if (ldap_set_option(m_ld, LDAP_OPT_X_SASL_SECPROPS, props) != LDAP_OPT_SUCCESS)
            {
                ReportDirectoryProblem("Kerberos bind", "the SASL library refused its settings");
                return HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
            }
            int rc = LDAP_LOCAL_ERROR;
            {
                GssCacheScope scope(ticketCache);
                if (!scope.IsSet())
                {
                    ReportDirectoryProblem("Kerberos bind", "the GSS-API did not take the tickets");
                    return HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
                }
                rc = ldap_sasl_interactive_bind_s(m_ld, nullptr, "GSSAPI", nullptr, nullptr,
                                                  LDAP_SASL_QUIET, AnswerNothing, nullptr);
            }
            if (rc != LDAP_SUCCESS)
            {
                ReportLdapFailure("Kerberos bind", rc, Diagnostic(m_ld));
                if (rc == LDAP_SERVER_DOWN || rc == LDAP_TIMEOUT)
                    return HResultFromLdap(rc);
                return rc == LDAP_STRONG_AUTH_REQUIRED ? HResultFromLdap(rc)
                                                       : HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
            }
            if (!m_tls)
            {
                ber_len_t ssf = 0;
                if (ldap_get_option(m_ld, LDAP_OPT_X_SASL_SSF, &ssf) != LDAP_OPT_SUCCESS ||
                    ssf < kMinimumSsf)
                {
                    ReportDirectoryProblem(
                        "Kerberos bind", "the server gave the connection no confidentiality (SSF " +
                                             std::to_string(ssf) + ")");
                    Close();
                    return HRESULT_FROM_WIN32(ERROR_DS_STRONG_AUTH_REQUIRED);
                }
            }
            m_protected = true;
            return S_OK;
        },
        kDirectoryGuard);
}

HRESULT LdapConnection::FindAccountDn(const std::string& base, const std::string& account,
                                      std::string& dn) noexcept
{
    if (!m_ld)
        return E_UNEXPECTED;
    return winplat::Guarded(
        "LdapConnection::FindAccountDn",
        [&]() -> HRESULT
        {
            berval in{static_cast<ber_len_t>(account.size()), const_cast<char*>(account.data())};
            berval escaped{};
            if (ldap_bv2escaped_filter_value(&in, &escaped) != 0)
                return E_OUTOFMEMORY;
            std::string filter =
                "(sAMAccountName=" + std::string(escaped.bv_val, escaped.bv_len) + ")";
            ber_memfree(escaped.bv_val);
            char noAttrs[] = LDAP_NO_ATTRS;
            char* attrs[] = {noAttrs, nullptr};
            timeval tv{m_timeoutSeconds, 0};
            LDAPMessage* raw = nullptr;
            int rc = ldap_search_ext_s(m_ld, base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(),
                                       attrs, 0, nullptr, nullptr, &tv, 2, &raw);
            MessagePtr res(raw);
            if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED)
            {
                ReportLdapFailure("account lookup", rc, Diagnostic(m_ld));
                return rc == LDAP_SERVER_DOWN || rc == LDAP_TIMEOUT
                           ? HResultFromLdap(rc)
                           : HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
            }
            // No entry, or two that share the name: there is nobody to bind as.
            if (ldap_count_entries(m_ld, res.get()) != 1)
                return HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
            char* found = ldap_get_dn(m_ld, ldap_first_entry(m_ld, res.get()));
            if (!found)
                return HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
            dn = found;
            ldap_memfree(found);
            return S_OK;
        },
        kDirectoryGuard);
}

} // namespace winplat::ads
