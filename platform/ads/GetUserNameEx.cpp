#include "platform/ads/KerberosContext.h"
#include "platform/ads/KerberosName.h"
#include "platform/ads/ProcessCredentials.h"
#include "platform/ads/Secext.h"
#include "platform/base/CString.h"
#include "platform/base/Diagnostics.h"
#include "platform/base/PlatformConfig.h"
#include "platform/base/SafePoint.h"

#include <algorithm>

using namespace winplat;
using namespace winplat::ads;

namespace
{

// NETBIOS\account when the principal is in this computer's own realm and the configuration
// names the domain's NetBIOS name; empty otherwise.
std::string SamCompatible(const ProcessCredentials& credentials, const PlatformConfig& config)
{
    const std::string netbios = config.GetOr("machine", "netbios_domain", "");
    const std::string dns = config.GetOr("machine", "dns_domain", "");
    const std::string configured = config.GetOr("machine", "kerberos_realm", "");
    const std::string realm =
        dns.empty() ? configured : RealmOfDomain(dns, {netbios, dns}, configured, dns);
    if (netbios.empty() || realm.empty() || credentials.realm != realm)
        return {};
    return netbios + "\\" + credentials.account;
}

} // namespace

BOOLEAN GetUserNameExW(EXTENDED_NAME_FORMAT NameFormat, LPWSTR lpNameBuffer, PULONG nSize) noexcept
{
    winplat::SafePoint();
    if (nSize == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try
    {
        if (NameFormat != NameSamCompatible && NameFormat != NameUserPrincipal)
        {
            SetLastError(ERROR_NONE_MAPPED);
            return FALSE;
        }
        std::string problem;
        auto context = KerberosContext::Create("", {}, problem);
        if (!context)
        {
            Diagnose("directory", "GetUserNameEx", problem);
            SetLastError(ERROR_NO_SUCH_LOGON_SESSION);
            return FALSE;
        }
        const ProcessCredentials credentials = FindProcessCredentials(*context);
        if (credentials.source == ProcessCredentials::Source::None)
        {
            Diagnose("directory", "GetUserNameEx", credentials.problem);
            SetLastError(ERROR_NO_SUCH_LOGON_SESSION);
            return FALSE;
        }
        const std::string name = NameFormat == NameUserPrincipal
                                     ? credentials.principal
                                     : SamCompatible(credentials, *PlatformConfig::Current());
        if (name.empty())
        {
            SetLastError(ERROR_NONE_MAPPED);
            return FALSE;
        }
        const std::u16string wide = FromUtf8(name);
        if (lpNameBuffer == nullptr || *nSize < wide.size() + 1)
        {
            *nSize = static_cast<ULONG>(wide.size() + 1);
            SetLastError(ERROR_MORE_DATA);
            return FALSE;
        }
        std::copy(wide.begin(), wide.end(), lpNameBuffer);
        lpNameBuffer[wide.size()] = 0;
        *nSize = static_cast<ULONG>(wide.size());
        return TRUE;
    }
    catch (...)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}
