#include "platform/ads/Ads.h"
#include "platform/afx/Afx.h"
#include "scan/MailboxScanner.h"
#include "scan/StopFlag.h"

namespace
{

const LPCWSTR MAILBOX_FILTER = _T("(&(mailnickname=*)(objectCategory=person))");
const LPCWSTR MSG_SEARCH_FAILED = _T("The directory search failed; no mailboxes could be listed.");

// Closes the search handle (when a search was started) and releases the search object.
void EndSearch(IDirectorySearch* pSearch, ADS_SEARCH_HANDLE hSearch)
{
    if (hSearch)
        pSearch->CloseSearchHandle(hSearch);
    pSearch->Release();
}

// A server's schema may give an attribute another syntax than the one expected: a value is read
// as text only when the column says it is text.
LPCWSTR ColumnText(const ADS_SEARCH_COLUMN& col)
{
    if (col.dwNumValues == 0 || col.pADsValues == nullptr)
        return nullptr;
    switch (col.dwADsType)
    {
    case ADSTYPE_DN_STRING:
    case ADSTYPE_CASE_EXACT_STRING:
    case ADSTYPE_CASE_IGNORE_STRING:
    case ADSTYPE_PRINTABLE_STRING:
    case ADSTYPE_NUMERIC_STRING:
        return col.pADsValues->CaseIgnoreString;
    default:
        return nullptr;
    }
}

// The hidden flag as a boolean, or as the text TRUE where the schema calls it a string. A flag of
// any other type hides nothing: a mailbox listed in error shows in the lists, one left out
// does not.
BOOL IsHiddenFlagSet(const ADS_SEARCH_COLUMN& col)
{
    if (col.dwADsType == ADSTYPE_BOOLEAN && col.dwNumValues > 0 && col.pADsValues != nullptr)
        return col.pADsValues->Boolean != FALSE;
    LPCWSTR text = ColumnText(col);
    return text != nullptr && CString(text).CompareNoCase(_T("TRUE")) == 0;
}

} // namespace

BOOL CMailboxScanner::FindMailboxes()
{
    if (IsStopRequested())
        return FALSE;

    CString strPath = _T("LDAP://") + m_strServer;
    CoInitialize(nullptr);

    // No name and no password: the credentials the process already holds.
    IDirectorySearch* pSearch = nullptr;
    HRESULT hr = ADsOpenObject(strPath, m_bProcessCredentials ? nullptr : (LPCWSTR)m_strUser,
                               m_bProcessCredentials ? nullptr : (LPCWSTR)m_strPassword,
                               ADS_SECURE_AUTHENTICATION, IID_IDirectorySearch,
                               reinterpret_cast<void**>(&pSearch));
    if (FAILED(hr) || pSearch == nullptr)
    {
        AfxMessageBox(_T("Login failed."), MB_ICONERROR);
        return FALSE;
    }
    if (IsStopRequested())
    {
        EndSearch(pSearch, nullptr);
        return FALSE;
    }

    ADS_SEARCHPREF_INFO prefs[5] = {};
    prefs[0].dwSearchPref = ADS_SEARCHPREF_TIMEOUT;
    prefs[0].vValue.dwType = ADSTYPE_INTEGER;
    prefs[0].vValue.Integer = 120;
    prefs[1].dwSearchPref = ADS_SEARCHPREF_SEARCH_SCOPE;
    prefs[1].vValue.dwType = ADSTYPE_INTEGER;
    prefs[1].vValue.Integer = ADS_SCOPE_SUBTREE;
    prefs[2].dwSearchPref = ADS_SEARCHPREF_PAGESIZE;
    prefs[2].vValue.dwType = ADSTYPE_INTEGER;
    prefs[2].vValue.Integer = 100000000;
    prefs[3].dwSearchPref = ADS_SEARCHPREF_CACHE_RESULTS;
    prefs[3].vValue.dwType = ADSTYPE_BOOLEAN;
    prefs[3].vValue.Boolean = TRUE;
    prefs[4].dwSearchPref = ADS_SEARCHPREF_ASYNCHRONOUS;
    prefs[4].vValue.dwType = ADSTYPE_BOOLEAN;
    prefs[4].vValue.Boolean = TRUE;
    if (pSearch->SetSearchPreference(prefs, 5) != S_OK)
    {
        EndSearch(pSearch, nullptr);
        AfxMessageBox(_T("Failed to set directory search preferences."), MB_ICONERROR);
        return FALSE;
    }

    WCHAR szCn[] = _T("cn");
    WCHAR szDn[] = _T("legacyExchangeDN");
    WCHAR szHidden[] = _T("msExchHideFromAddressLists");
    LPWSTR attributes[] = {szCn, szDn, szHidden};
    CString strFilter = MAILBOX_FILTER;
    ADS_SEARCH_HANDLE hSearch = nullptr;
    if (pSearch->ExecuteSearch(strFilter.GetBuffer(), attributes, 3, &hSearch) != S_OK)
    {
        EndSearch(pSearch, hSearch);
        AfxMessageBox(MSG_SEARCH_FAILED, MB_ICONERROR);
        return FALSE;
    }
    if (IsStopRequested())
    {
        EndSearch(pSearch, hSearch);
        return FALSE;
    }

    hr = pSearch->GetFirstRow(hSearch);
    if (hr != S_OK)
    {
        EndSearch(pSearch, hSearch);
        // A search that failed is not an empty organisation: say which it was.
        if (FAILED(hr))
            AfxMessageBox(MSG_SEARCH_FAILED, MB_ICONERROR);
        else
            AfxMessageBox(_T("No mailboxes found."), MB_ICONINFORMATION);
        return FALSE;
    }

    BOOL bComplete = TRUE;
    for (;;)
    {
        if (IsStopRequested())
            break;

        ADS_SEARCH_COLUMN col;
        if (SUCCEEDED(pSearch->GetColumn(hSearch, szCn, &col)))
        {
            pSearch->FreeColumn(&col);

            if (SUCCEEDED(pSearch->GetColumn(hSearch, szDn, &col)))
            {
                LPCWSTR pszDn = ColumnText(col);
                const CString strDn = pszDn != nullptr ? pszDn : _T("");
                pSearch->FreeColumn(&col);

                if (pszDn != nullptr)
                {
                    BOOL bHidden = FALSE;
                    if (SUCCEEDED(pSearch->GetColumn(hSearch, szHidden, &col)))
                    {
                        bHidden = IsHiddenFlagSet(col);
                        pSearch->FreeColumn(&col);
                    }
                    if (!bHidden)
                        m_arrMailboxes.Add(strDn);
                }
            }
        }

        hr = pSearch->GetNextRow(hSearch);
        if (hr == S_ADS_NOMORE_ROWS)
            break;
        if (hr != S_OK)
        {
            // The server ended the search early (a limit, a lost connection, no answer in
            // time): the walk stops here rather than ask for the same row again.
            bComplete = FALSE;
            break;
        }
    }

    EndSearch(pSearch, hSearch);
    if (!bComplete)
    {
        // A partial list would be reported as the whole organisation.
        AfxMessageBox(_T("The directory search ended before all mailboxes were listed. ")
                      _T("The mailbox list is incomplete, so the scan was stopped."),
                      MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}
