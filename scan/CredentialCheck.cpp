#include "scan/CredentialCheck.h"

#include "platform/ads/Ads.h"
#include "platform/ads/NetApi.h"
#include "platform/afx/Afx.h"
#include "scan/CredentialSplit.h"

namespace
{

// Binds to a controller of the user name's domain: as the account with its password, or, with
// no password given, with the process's own credentials.
BOOL BindToController(const CString& strUserName, const CString* pPassword)
{
    CString strDomain;
    CString strAccount;
    if (!SplitUserName(strUserName, strDomain, strAccount))
    {
        AfxMessageBox(_T("Invalid credentials."), MB_ICONERROR);
        return FALSE;
    }

    CWaitCursor wait;

    LPBYTE pDcName = nullptr;
    if (NetGetDCName(nullptr, strDomain, &pDcName) != NERR_Success)
    {
        AfxMessageBox(_T("Invalid domain name."), MB_ICONERROR);
        return FALSE;
    }
    const CString strPath = LdapPathOfController(CString(reinterpret_cast<LPCWSTR>(pDcName)));

    // Each check may be the first directory use on this thread; a repeated call is harmless.
    CoInitialize(nullptr);

    // Only the account binds: the domain part has already chosen the controller.
    IDirectorySearch* pSearch = nullptr;
    const HRESULT hr =
        ADsOpenObject(strPath, pPassword ? (LPCWSTR)strAccount : nullptr,
                      pPassword ? (LPCWSTR)*pPassword : nullptr, ADS_SECURE_AUTHENTICATION,
                      IID_IDirectorySearch, reinterpret_cast<void**>(&pSearch));
    // Only S_OK counts as accepted, even among success codes.
    if (hr == S_OK)
    {
        NetApiBufferFree(pDcName);
        if (pSearch != nullptr)
            pSearch->Release();
        return TRUE;
    }

    AfxMessageBox(_T("Invalid credentials."), MB_ICONERROR);
    NetApiBufferFree(pDcName);
    if (pSearch != nullptr)
        pSearch->Release();
    return FALSE;
}

} // namespace

BOOL CheckCredentials(const CString& strUserName, const CString& strPassword)
{
    return BindToController(strUserName, &strPassword);
}

BOOL CheckProcessCredentials(const CString& strUserName)
{
    return BindToController(strUserName, nullptr);
}
