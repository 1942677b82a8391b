#include "cli/ProcessIdentity.h"

#include "platform/ads/Secext.h"
#include "scan/CredentialSplit.h"

namespace
{

std::string Utf8(const CString& s)
{
    return winplat::ToUtf8(std::u16string(s.GetString()));
}

// The name in the given form, or empty.
CString NameOfProcess(EXTENDED_NAME_FORMAT format)
{
    ULONG nSize = 0;
    if (GetUserNameExW(format, nullptr, &nSize) || GetLastError() != ERROR_MORE_DATA)
        return CString();
    CString strName;
    LPWSTR pBuffer = strName.GetBuffer(static_cast<int>(nSize));
    const BOOLEAN bFound = GetUserNameExW(format, pBuffer, &nSize);
    strName.ReleaseBuffer(bFound ? static_cast<int>(nSize) : 0);
    return strName;
}

} // namespace

std::string CheckProcessIdentity(const CString& strUser)
{
    const CString strPrincipal = NameOfProcess(NameUserPrincipal);
    if (strPrincipal.IsEmpty())
        return "this process holds no Kerberos credentials (the line above says why): run kinit "
               "as " +
               Utf8(strUser) + ", or set KRB5_CLIENT_KTNAME to a keytab of that account";

    CString strDomain;
    CString strAccount;
    SplitUserName(strUser, strDomain, strAccount);
    const int nAt = strPrincipal.ReverseFind(_T('@'));
    const CString strPrincipalAccount = nAt < 0 ? strPrincipal : strPrincipal.Left(nAt);
    const CString strRealm = nAt < 0 ? CString() : strPrincipal.Mid(nAt + 1);

    // Account names are compared as Windows compares them, without regard to case.
    bool bSame = strPrincipalAccount.CompareNoCase(strAccount) == 0 &&
                 (strRealm.CompareNoCase(strDomain) == 0 ||
                  NameOfProcess(NameSamCompatible).CompareNoCase(strUser) == 0);
    if (bSame)
        return {};
    return "the Kerberos credentials of this process are those of " + Utf8(strPrincipal) +
           ", not of " + Utf8(strUser);
}
