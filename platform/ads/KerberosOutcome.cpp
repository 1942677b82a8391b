#include "platform/ads/KerberosOutcome.h"

#include "platform/base/Diagnostics.h"

namespace winplat::ads
{

namespace
{

struct Meaning
{
    const char* text;
    bool noKdc;
    bool serverDown;
};

Meaning MeaningOf(krb5_error_code code)
{
    switch (code)
    {
    case KRB5KDC_ERR_PREAUTH_FAILED:
    case KRB5KRB_AP_ERR_BAD_INTEGRITY:
        return {"the password is wrong", false, false};
    case KRB5KDC_ERR_C_PRINCIPAL_UNKNOWN:
        return {"the KDC knows no such account", false, false};
    case KRB5KDC_ERR_CLIENT_REVOKED:
        return {"the account is disabled or locked out", false, false};
    case KRB5KDC_ERR_KEY_EXP:
        return {"the account's password has expired; change it first", false, false};
    case KRB5KDC_ERR_POLICY:
        return {"the KDC's policy refuses tickets to the account", false, false};
    case KRB5KRB_AP_ERR_SKEW:
    case KRB5KRB_AP_ERR_TKT_NYV:
    case KRB5_KDCREP_SKEW:
        return {"this computer's clock and the KDC's differ by more than the realm allows", false,
                false};
    case KRB5KDC_ERR_S_PRINCIPAL_UNKNOWN:
        return {"the KDC has no key for the directory server's service name; register "
                "ldap/<server's DNS name> for the server's account, or name the server by the "
                "name it is registered under",
                false, false};
    case KRB5KDC_ERR_ETYPE_NOSUPP:
        return {"the KDC and this computer share no encryption type", false, false};
    case KRB5_REALM_UNKNOWN:
    case KRB5_REALM_CANT_RESOLVE:
        return {"no KDC is known for the realm", true, false};
    case KRB5_KDC_UNREACH:
        return {"no KDC of the realm answered", false, true};
    case KRB5_CC_NOTFOUND:
    case KRB5_FCC_NOFILE:
    case KRB5_CC_NOSUPP:
        return {"there are no Kerberos tickets", false, false};
    case KRB5KRB_AP_ERR_TKT_EXPIRED:
        return {"the Kerberos ticket has expired", false, false};
    case KRB5_KT_NOTFOUND:
    case KRB5_KT_END:
        return {"the keytab holds no key for the account", false, false};
    default:
        return {"the KDC refused", false, false};
    }
}

} // namespace

KerberosOutcome KerberosFailure(const KerberosContext& context, krb5_error_code code,
                                const std::string& what)
{
    const Meaning meaning = MeaningOf(code);
    const std::string line = what + ": " + meaning.text + " (" + context.Message(code) + ")";
    if (meaning.noKdc)
        return KerberosUnavailable(line);
    Diagnose("directory", "Kerberos", line);
    KerberosOutcome outcome;
    outcome.hr = meaning.serverDown ? HRESULT_FROM_WIN32(ERROR_DS_SERVER_DOWN)
                                    : HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
    return outcome;
}

KerberosOutcome KerberosUnavailable(const std::string& why)
{
    KerberosOutcome outcome;
    outcome.hr = HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
    outcome.unavailable = true;
    outcome.reason = why;
    return outcome;
}

KerberosOutcome KerberosRefusal(const std::string& why)
{
    Diagnose("directory", "Kerberos", why);
    KerberosOutcome outcome;
    outcome.hr = HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
    return outcome;
}

} // namespace winplat::ads
