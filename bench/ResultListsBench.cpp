// The result list's operations on a large list, each against the scan worker's fill of that list
// in the same run: Copy of every item, Remove of every second item, Remove of the last half, and
// Save. Each operation starts from a list freshly filled by the worker (from its own thread,
// while the user-interface thread runs a progress dialog's modal loop, as in a scan) and is
// timed on the user-interface thread, as the context menu and the Save button run it.
//
//   results_bench [items=100000] [rounds=3]
#include "app/KorvathDlg.h"
#include "app/ScanThreadProc.h"
#include "bench/DialogBench.h"
#include "platform/afx/Afx.h"
#include "res/resource.h"
#include "results/ListReport.h"
#include "results/ListSelection.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using qmbench::CatchUpView;
using qmbench::Clock;
using qmbench::Seconds;

namespace
{

CStringArray MakeItems(size_t items)
{
    CStringArray arr;
    for (size_t i = 0; i < items; ++i)
        arr.Add(qmbench::ResultText(i));
    return arr;
}

struct Timing
{
    double fill = 0;
    double op = 0;      // the operation alone
    double opShown = 0; // and the view caught up with it
};

enum class Op
{
    CopyAll,
    RemoveEverySecond,
    RemoveLastHalf,
    Save
};

const char* NameOf(Op op)
{
    switch (op)
    {
    case Op::CopyAll:
        return "Copy of all";
    case Op::RemoveEverySecond:
        return "Remove of every second";
    case Op::RemoveLastHalf:
        return "Remove of the last half";
    case Op::Save:
        return "Save";
    }
    return "";
}

class ResultsBenchApp final : public CWinApp
{
public:
    ResultsBenchApp() : CWinApp(_T("results_bench")) {}
    BOOL InitInstance() override;

    size_t m_items = 100000;
    int m_rounds = 3;
    bool m_ok = true;

private:
    Timing Run(CKorvathDlg& main, Op op, const CStringArray& items);
    void Check(bool ok, const char* what)
    {
        if (!ok)
        {
            std::fprintf(stderr, "results_bench: %s\n", what);
            m_ok = false;
        }
    }
    std::string m_report;
};

Timing ResultsBenchApp::Run(CKorvathDlg& main, Op op, const CStringArray& items)
{
    Timing t;
    CListCtrl& list = main.m_listOst;
    const CStringArray none;

    // The worker's fill, from its own thread, while this thread runs the progress dialog.
    CDialog progress(IDD_PROGRESS, &main);
    Clock::duration fill{};
    std::thread worker(
        [&]
        {
            const auto start = Clock::now();
            FillResultLists(main, items, none, none);
            fill = Clock::now() - start;
            ::PostMessage(progress.GetSafeHwnd(), WM_CLOSE, 0, 0);
        });
    progress.DoModal();
    worker.join();
    t.fill = Seconds(fill);

    // The user's selection, before the view has caught up (so that it is made in one go).
    const int n = list.GetItemCount();
    list.InsertItem(n, _T("x"), 0); // a change still to be shown
    list.DeleteItem(n);
    switch (op)
    {
    case Op::CopyAll:
        list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
        break;
    case Op::RemoveEverySecond:
        for (int i = 0; i < n; i += 2)
            list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        break;
    case Op::RemoveLastHalf:
        for (int i = n / 2; i < n; ++i)
            list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        break;
    case Op::Save:
        break;
    }
    CatchUpView(list);

    const auto start = Clock::now();
    switch (op)
    {
    case Op::CopyAll:
        main.CopySelectedToClipboard(list);
        break;
    case Op::RemoveEverySecond:
    case Op::RemoveLastHalf:
        main.RemoveSelectedItems(list);
        break;
    case Op::Save:
        main.WriteListReport(list, CString(winplat::FromUtf8(m_report)));
        break;
    }
    t.op = Seconds(Clock::now() - start);
    CatchUpView(list);
    t.opShown = Seconds(Clock::now() - start);

    // What the operation did, so that a fast wrong answer does not pass.
    switch (op)
    {
    case Op::CopyAll:
    {
        Check(OpenClipboard(nullptr) != FALSE, "clipboard not opened");
        HANDLE h = GetClipboardData(CF_UNICODETEXT);
        const auto* text =
            h ? static_cast<const char16_t*>(GlobalLock(static_cast<HGLOBAL>(h))) : nullptr;
        const std::u16string copied = text ? text : u"";
        if (h)
            GlobalUnlock(static_cast<HGLOBAL>(h));
        CloseClipboard();
        Check(static_cast<int>(std::count(copied.begin(), copied.end(), u'\n')) == n + 1,
              "Copy did not give every line");
        break;
    }
    case Op::RemoveEverySecond:
        Check(list.GetItemCount() == n / 2 && list.GetItemText(0, 0) == items[1],
              "Remove of every second item went wrong");
        break;
    case Op::RemoveLastHalf:
        Check(list.GetItemCount() == n / 2 && list.GetItemText(n / 2 - 1, 0) == items[n / 2 - 1],
              "Remove of the last half went wrong");
        break;
    case Op::Save:
        Check(std::filesystem::file_size(m_report) > static_cast<uintmax_t>(n) * 60,
              "the report is too short");
        break;
    }
    return t;
}

BOOL ResultsBenchApp::InitInstance()
{
    CKorvathDlg main;
    if (!qmbench::CreateModeless(main, IDD_MAIN, "results_bench"))
    {
        m_ok = false;
        return FALSE;
    }
    m_pMainWnd = &main;
    main.ShowWindow(SW_SHOWNORMAL);
    char dir[] = "/tmp/qm-results-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr)
    {
        m_ok = false;
        return FALSE;
    }
    m_report = std::string(dir) + "/ost.csv";
    const CStringArray items = MakeItems(m_items);

    std::printf("%zu items in the OST list, %d rounds; each operation against the worker's fill "
                "just before it\n",
                m_items, m_rounds);
    const Op ops[] = {Op::CopyAll, Op::RemoveEverySecond, Op::RemoveLastHalf, Op::Save};
    std::vector<double> ratios[4];
    for (int round = 0; round < m_rounds; ++round)
        for (int k = 0; k < 4; ++k)
        {
            const Timing t = Run(main, ops[k], items);
            ratios[k].push_back(t.opShown / t.fill);
            std::printf("round %d: %-24s %.3f s (%.3f s until shown), fill %.3f s, ratio %.2f\n",
                        round + 1, NameOf(ops[k]), t.op, t.opShown, t.fill, t.opShown / t.fill);
            std::fflush(stdout);
        }
    std::printf("ratio of operation (until shown) to fill, median of %d rounds (target: at most "
                "1):\n",
                m_rounds);
    for (int k = 0; k < 4; ++k)
    {
        std::sort(ratios[k].begin(), ratios[k].end());
        std::printf("  %-24s %.3f (min %.3f, max %.3f)\n", NameOf(ops[k]),
                    ratios[k][ratios[k].size() / 2], ratios[k].front(), ratios[k].back());
    }
    std::filesystem::remove_all(dir);
    main.DestroyWindow();
    m_pMainWnd = nullptr;
    return FALSE;
}

} // namespace

ResultsBenchApp theApp;

int main(int argc, char** argv)
{
    return qmbench::RunDialogBench(argc, argv, &theApp.m_items, 4, &theApp.m_rounds, &theApp.m_ok);
}
