#include "platform/afx/Afx.h"
#include "scan/BusyPolicy.h"
#include "scan/MailboxScanner.h"
#include "scan/StopFlag.h"
#include "scan/TempProfile.h"

namespace
{

const ULONG LOGON_FLAGS = MAPI_UNICODE | MAPI_EXTENDED | MAPI_EXPLICIT_PROFILE | MAPI_NEW_SESSION;

} // namespace

BOOL CMailboxScanner::LogonExchange()
{
    if (IsStopRequested())
        return FALSE;

    (void)MAPIInitialize(nullptr);

    // S_FALSE: the profile was neither created nor there, so the service step could only
    // fail on it; say so here, where the cause is.
    HRESULT hr = CreateTempProfile();
    if (hr != S_OK)
    {
        CString strMsg =
            _T("Failed to create temporary profile ") + m_strProfile + _T(" for logon.");
        AfxMessageBox(strMsg, MB_ICONERROR);
        return FALSE;
    }

    hr = AddExchangeService(m_strServer, this, m_strMailbox, m_strProfile);
    if (FAILED(hr))
    {
        CString strMsg =
            _T("Failed to add Exchange service to temporary profile ") + m_strProfile + _T(".");
        AfxMessageBox(strMsg, MB_ICONERROR);
        return FALSE;
    }

    if (IsStopRequested())
        return FALSE;

    // A server under load answers busy; that is a reason to wait, not a failed logon.
    hr = CallUntilAnswered(m_busyPolicy,
                           [&]
                           {
                               return MAPILogonEx(
                                   reinterpret_cast<ULONG_PTR>(m_hWndParent),
                                   const_cast<LPTSTR>(static_cast<LPCTSTR>(m_strProfile)), nullptr,
                                   LOGON_FLAGS, &m_pSession);
                           });
    if (!m_pSession)
    {
        if (hr == MAPI_E_BUSY && IsStopRequested())
            return FALSE;
        AfxMessageBox(hr == MAPI_E_BUSY ? _T("Exchange login failed: the server stayed busy.")
                                        : _T("Exchange login failed."),
                      MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

BOOL CMailboxScanner::OpenAdminStore()
{
    if (IsStopRequested())
        return FALSE;

    LPMAPITABLE lpTable = nullptr;
    HRESULT hr = m_pSession->GetMsgStoresTable(0, &lpTable);
    if (FAILED(hr))
    {
        AfxMessageBox(_T("Failed to open default message store."), MB_ICONERROR);
        return FALSE;
    }
    if (IsStopRequested())
    {
        if (lpTable)
            lpTable->Release();
        return FALSE;
    }

    SizedSPropTagArray(1, sptCols) = {1, {PR_ENTRYID}};
    SPropValue sTrue = {};
    sTrue.ulPropTag = PR_DEFAULT_STORE;
    sTrue.Value.b = TRUE;
    SRestriction sRes = {};
    sRes.rt = RES_PROPERTY;
    sRes.res.resProperty.relop = RELOP_EQ;
    sRes.res.resProperty.ulPropTag = PR_DEFAULT_STORE;
    sRes.res.resProperty.lpProp = &sTrue;

    LPSRowSet lpRows = nullptr;
    (void)HrQueryAllRows(lpTable, reinterpret_cast<LPSPropTagArray>(&sptCols), &sRes, nullptr, 0,
                         &lpRows);
    BOOL bFoundRow = FALSE;
    if (lpRows && lpRows->cRows > 0 && lpRows->aRow[0].cValues > 0)
    {
        const SPropValue& entryId = lpRows->aRow[0].lpProps[0];
        // A default-store row without its entry ID cannot be opened; that is the no-store case.
        if (PROP_TYPE(entryId.ulPropTag) == PT_BINARY)
        {
            bFoundRow = TRUE;
            const ULONG cbEntryID = entryId.Value.bin.cb;
            const LPENTRYID lpEntryID = reinterpret_cast<LPENTRYID>(entryId.Value.bin.lpb);
            auto openAdminStore = [&](ULONG ulFlags)
            {
                return CallUntilAnswered(m_busyPolicy,
                                         [&] {
                                             return m_pSession->OpenMsgStore(
                                                 0, cbEntryID, lpEntryID, nullptr, ulFlags,
                                                 &m_pAdminStore);
                                         });
            };
            hr = openAdminStore(MDB_ONLINE | MAPI_BEST_ACCESS);
            if (hr == MAPI_E_UNKNOWN_FLAGS)
            {
                hr = openAdminStore(MAPI_BEST_ACCESS);
                if (FAILED(hr))
                {
                    AfxMessageBox(_T("Failed to open default message store."), MB_ICONERROR);
                    FreeProws(lpRows);
                    lpTable->Release();
                    return FALSE;
                }
            }
        }
    }
    if (lpRows)
        FreeProws(lpRows);
    if (lpTable)
        lpTable->Release();
    if (!m_pAdminStore && hr == MAPI_E_BUSY && IsStopRequested())
        return FALSE; // stopped while the server was busy: nothing to tell
    if (!m_pAdminStore)
    {
        AfxMessageBox(bFoundRow ? _T("Failed to open default message store.")
                                : _T("No default message store found."),
                      MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}
