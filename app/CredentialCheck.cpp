#include "app/CredentialCheck.h"

#include "app/CredentialSplit.h"
#include "platform/ads/Ads.h"
#include "platform/ads/NetApi.h"
#include "platform/afx/Afx.h"

BOOL CheckCredentials(const CString& strUserName, const CString& strPassword)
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
    const HRESULT hr = ADsOpenObject(strPath, strAccount, strPassword, ADS_SECURE_AUTHENTICATION,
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
