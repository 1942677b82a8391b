#include "app/ScanThreadProc.h"

#include "app/KorvathDlg.h"
#include "res/ProductInfo.h"
#include "scan/MailboxScanner.h"
#include "scan/StopFlag.h"

#include <algorithm>

namespace
{

const int DEFAULT_PARALLEL_PROBES = 8;

// The user's choice under the program's registry key (Settings\ParallelProbes); the default
// stays within every default Exchange throttling budget.
int ParallelProbesSetting()
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return DEFAULT_PARALLEL_PROBES;
    const UINT nSetting =
        pApp->GetProfileInt(_T("Settings"), _T("ParallelProbes"), DEFAULT_PARALLEL_PROBES);
    return static_cast<int>(
        std::clamp<UINT>(nSetting, 1, static_cast<UINT>(CMailboxScanner::MAX_PARALLEL)));
}

void FillList(CListCtrl& list, const CStringArray& arr)
{
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        list.InsertItem(static_cast<int>(i), arr[i], 0);
}

} // namespace

void AddResultColumns(CKorvathDlg& dlg)
{
    if (dlg.m_bColumnsAdded == 0)
    {
        dlg.m_listOst.InsertColumn(0, QM_HEADING_MAILBOX, LVCFMT_LEFT, 600);
        dlg.m_listNonOst.InsertColumn(0, QM_HEADING_MAILBOX, LVCFMT_LEFT, 600);
        dlg.m_listErrors.InsertColumn(0, QM_HEADING_ERROR, LVCFMT_LEFT, 600);
        dlg.m_bColumnsAdded = 1;
    }
}

void FillResultLists(CKorvathDlg& dlg, const CStringArray& arrOst, const CStringArray& arrNonOst,
                     const CStringArray& arrErrors)
{
    AddResultColumns(dlg);

    dlg.m_listOst.DeleteAllItems();
    dlg.m_listNonOst.DeleteAllItems();
    dlg.m_listErrors.DeleteAllItems();

    FillList(dlg.m_listOst, arrOst);
    FillList(dlg.m_listNonOst, arrNonOst);
    FillList(dlg.m_listErrors, arrErrors);
}

UINT ScanThreadProc(LPVOID pParam)
{
    auto* pDlg = static_cast<CKorvathDlg*>(pParam);

    // Each read waits for the user-interface thread, which serves it only once the progress
    // dialog runs: so the close request below always finds that dialog's window.
    CString strServer;
    CString strUserName;
    CString strPassword;
    pDlg->GetDlgItemText(IDC_SERVER, strServer);
    pDlg->GetDlgItemText(IDC_USERNAME, strUserName);
    pDlg->GetDlgItemText(IDC_PASSWORD, strPassword);

    {
        CMailboxScanner scanner;
        scanner.SetCredentials(strServer, strUserName, strPassword);
        scanner.m_nParallel = ParallelProbesSetting();
        scanner.Run();

        // A stopped scan shows nothing: the lists keep the last completed scan's results. So
        // does a scan that ended before its probes: it has no results, its message box has
        // said why, and the previous results may be the only record the user has.
        if (!IsStopRequested())
        {
            if (scanner.m_bReachedProbes)
                FillResultLists(*pDlg, scanner.m_arrOst, scanner.m_arrNonOst, scanner.m_arrErrors);
            else
                AddResultColumns(*pDlg);
        }
        InterlockedExchange(&g_nStopScan, 0);
        pDlg->m_dlgProgress.PostMessage(WM_CLOSE);
        // The scanner's end (logoff, removal of the profile) is the slow tail of a scan; the
        // main dialog is usable again meanwhile.
    }
    return 0;
}
