#include "platform/ads/Ads.h"
#include "platform/ads/AdsGuard.h"
#include "platform/ads/AdsPath.h"
#include "platform/ads/BindMethod.h"
#include "platform/ads/BindName.h"
#include "platform/ads/DirectorySearch.h"
#include "platform/ads/KerberosBind.h"
#include "platform/ads/LdapConnection.h"
#include "platform/ads/LdapEndpoint.h"
#include "platform/ads/LdapError.h"
#include "platform/base/CString.h"
#include "platform/base/Diagnostics.h"
#include "platform/base/PlatformConfig.h"
#include "platform/base/SafePoint.h"

using namespace winplat;
using namespace winplat::ads;

namespace
{

// The password, in a simple bind, on a connection protected by TLS.
HRESULT SimpleBindOverTls(const LdapEndpoint& endpoint, const PlatformConfig& config,
                          const std::string& user, const std::string& password,
                          std::unique_ptr<LdapConnection>& out, RootDse& rootDse)
{
    auto connection = std::make_unique<LdapConnection>();
    HRESULT hr = connection->Open(endpoint);
    if (FAILED(hr))
        return hr;
    hr = connection->ReadRootDse(rootDse);
    if (FAILED(hr))
        return hr;
    BindPlan plan = PlanBind(
        user, rootDse,
        {config.GetOr("machine", "netbios_domain", ""), config.GetOr("machine", "dns_domain", "")});
    std::string dn;
    switch (plan.kind)
    {
    case BindPlan::Kind::Refuse:
        return HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
    case BindPlan::Kind::Direct:
        dn = plan.name;
        break;
    case BindPlan::Kind::LookupAccount:
        hr = connection->FindAccountDn(rootDse.DefaultBase(), plan.name, dn);
        if (FAILED(hr))
            return hr;
        break;
    }
    hr = connection->SimpleBind(dn, password);
    if (FAILED(hr))
        return hr;
    out = std::move(connection);
    return S_OK;
}

// A connection bound with Kerberos, or why not.
KerberosOutcome KerberosAttempt(const LdapEndpoint& endpoint, const PlatformConfig& config,
                                const std::string& user, const std::string& password,
                                std::unique_ptr<LdapConnection>& out, RootDse& rootDse)
{
    // Over ldaps the certificate is checked against the name the ticket is for; a server
    // reached by an address of the configuration has no such name to check.
    if (endpoint.ldaps && !EqualsNoCase(endpoint.host, endpoint.serviceHost))
    {
        return KerberosUnavailable(endpoint.Uri() +
                                   " is reached by an address, not by its DNS name, so ldaps "
                                   "cannot check it under the name of its ticket");
    }
    auto connection = std::make_unique<LdapConnection>();
    KerberosOutcome outcome;
    outcome.hr = connection->Open(endpoint, LdapConnection::Protection::SaslLayer);
    if (SUCCEEDED(outcome.hr))
        outcome.hr = connection->ReadRootDse(rootDse);
    if (FAILED(outcome.hr))
        return outcome;
    outcome = BindWithKerberos(*connection, endpoint, rootDse, config, user, password);
    if (outcome.Succeeded())
        out = std::move(connection);
    return outcome;
}

} // namespace

HRESULT ADsOpenObject(LPCWSTR lpszPathName, LPCWSTR lpszUserName, LPCWSTR lpszPassword,
                      DWORD dwReserved, REFIID riid, void** ppObject) noexcept
{
    winplat::SafePoint();
    if (ppObject == nullptr)
        return E_POINTER;
    *ppObject = nullptr;
    if (dwReserved & ~static_cast<DWORD>(ADS_SECURE_AUTHENTICATION | ADS_USE_SSL))
    {
        winplat::DiagnoseF("directory", nullptr, "bind flags 0x%x are not supported",
                           static_cast<unsigned>(dwReserved));
        return E_ADS_BAD_PARAMETER;
    }
    if (!IsEqualIID(riid, IID_IDirectorySearch) && !IsEqualIID(riid, IID_IUnknown))
        return E_NOINTERFACE;
    return winplat::Guarded(
        "ADsOpenObject",
        [&]() -> HRESULT
        {
            auto path = ParseAdsPath(lpszPathName ? std::u16string_view(lpszPathName) : u"");
            if (!path)
                return E_ADS_BAD_PATHNAME;
            auto config = PlatformConfig::Current();
            auto endpoint = ResolveEndpoint(*path, *config);
            if (!endpoint)
                return E_ADS_BAD_PATHNAME;
            if ((dwReserved & ADS_USE_SSL) && !endpoint->ldaps)
            {
                endpoint->ldaps = true;
                if (!path->port && config->Keys("hosts").empty())
                    endpoint->port = 636;
            }

            std::string user = lpszUserName ? ToUtf8(std::u16string_view(lpszUserName)) : "";
            std::string password = lpszPassword ? ToUtf8(std::u16string_view(lpszPassword)) : "";
            // No name and no password: the credentials the process holds, which only Kerberos
            // can present. A name without a password is nobody.
            const bool own = user.empty() && password.empty();
            const BindMethod method = ConfiguredBindMethod(*config);
            if (own && method == BindMethod::Simple)
            {
                ReportDirectoryProblem("bind", "a bind with the process's own credentials needs "
                                               "Kerberos, and authentication = simple");
                return HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
            }
            if (!own && password.empty())
                return HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);

            std::unique_ptr<LdapConnection> connection;
            RootDse rootDse;
            HRESULT hr = S_OK;
            if (method != BindMethod::Simple)
            {
                KerberosOutcome outcome =
                    KerberosAttempt(*endpoint, *config, user, password, connection, rootDse);
                if (FAILED(outcome.hr))
                {
                    if (!outcome.unavailable)
                        return outcome.hr;
                    if (own || method != BindMethod::Negotiate)
                    {
                        ReportDirectoryProblem("Kerberos", outcome.reason +
                                                               (own ? ""
                                                                    : "; authentication = kerberos "
                                                                      "allows no other bind"));
                        return outcome.hr;
                    }
                    ReportDirectoryProblem("bind", "no Kerberos (" + outcome.reason +
                                                       "): the password goes inside TLS");
                    connection.reset();
                }
            }
            if (!connection)
            {
                hr = SimpleBindOverTls(*endpoint, *config, user, password, connection, rootDse);
                if (FAILED(hr))
                    return hr;
            }

            std::string base = path->dn.empty() ? rootDse.DefaultBase() : path->dn;
            auto* search =
                new DirectorySearch(std::move(connection), base, rootDse.subschemaSubentry);
            hr = search->QueryInterface(riid, ppObject);
            search->Release();
            return hr;
        },
        kDirectoryGuard);
}
