// The unattended mode: prompts are reported and answered as dismissed, and nothing is shown,
// even in a process that has a user interface, from its own thread or from a worker.
#include "platform/win/Unattended.h"
#include "platform/afx/Afx.h"
#include "platform/win/Automation.h"
#include "res/resource.h"
#include "tests/util/GuiTest.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using winplat::UnattendedPrompt;

namespace
{

// Each test runs in unattended mode: SetUp installs a handler through SetUnattended, and TearDown
// leaves the mode again with an empty one. The handler only records what it is told: prompts keeps
// every reported prompt in the order reported, and shownMeanwhile adds up what was on the screen
// each time.
class Unattended : public ::testing::Test
{
protected:
    void SetUp() override
    {
        winplat::SetUnattended(
            [this](const UnattendedPrompt& p)
            {
                prompts.push_back(p);
                // Asked while nothing of the prompt is on the screen.
                shownMeanwhile += winplat::automation::VisibleTopLevelWindows().size() +
                                  (QApplication::activeModalWidget() != nullptr ? 1 : 0);
            });
    }
    void TearDown() override { winplat::SetUnattended({}); }

    std::vector<UnattendedPrompt> prompts;
    // Sum of visible top-level windows plus one for an active modal widget, over all reported
    // prompts, so any value above zero means something was shown while a prompt was pending.
    size_t shownMeanwhile = 0;
};

// A message box style and the answer the unattended mode is expected to give for it.
struct BoxCase
{
    UINT type;
    int answer;
};

TEST_F(Unattended, MessageBoxesAreDismissedNeverAgreedTo)
{
    // The answer is the dismissing button, not the default: with MB_DEFBUTTON1 the Yes/No box
    // defaults to Yes but gets IDNO, and with MB_DEFBUTTON3 the Abort/Retry/Ignore box defaults to
    // Ignore but gets IDABORT. OK is given only where OK is the only button.
    const BoxCase cases[] = {{MB_OK | MB_ICONERROR, IDOK},
                             {MB_OKCANCEL | MB_ICONINFORMATION, IDCANCEL},
                             {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1, IDNO},
                             {MB_YESNOCANCEL, IDCANCEL},
                             {MB_RETRYCANCEL, IDCANCEL},
                             {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDABORT}};
    for (const BoxCase& c : cases)
        EXPECT_EQ(AfxMessageBox(_T("Replace the report?"), c.type), c.answer) << c.type;
    ASSERT_EQ(prompts.size(), std::size(cases));
    EXPECT_EQ(prompts[0].kind, UnattendedPrompt::Kind::Message);
    EXPECT_EQ(prompts[0].text, u"Replace the report?");
    // No caption was passed to AfxMessageBox, so the reported caption is the application name.
    EXPECT_EQ(prompts[0].caption, std::u16string(AfxGetAppName()));
    // MB_DEFBUTTON1 is zero in Win32, so this type equals the one the third case passed.
    EXPECT_EQ(prompts[2].type, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(prompts[2].answer, IDNO);
    EXPECT_EQ(shownMeanwhile, 0u);
}

TEST_F(Unattended, ModalDialogsAndFileDialogsAreCancelledFromAnyThread)
{
    // Written only by the worker and read only after join.
    INT_PTR fromWorker = 0;
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            {
                CDialog dlg(IDD_NEW_PROFILE);
                fromWorker = dlg.DoModal();
            }
            done = true;
        });
    // The worker's dialog object may still ask the user-interface thread for its window.
    EXPECT_TRUE(guitest::WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(fromWorker, IDCANCEL);

    CDialog dlg(IDD_NEW_PROFILE);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // A null handle shows DoModal returned without ever creating the dialog's window.
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "no window was made";

    CFileDialog save(FALSE, _T("txt"), nullptr, OFN_OVERWRITEPROMPT,
                     _T("csv Files (*.csv)|*.csv||"));
    save.m_ofn.lpstrTitle = _T("Save as");
    EXPECT_EQ(save.DoModal(), IDCANCEL);

    // The worker's dialog comes first because the test waited for it, then the main-thread dialog,
    // then the save dialog.
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[0].kind, UnattendedPrompt::Kind::Dialog);
    EXPECT_EQ(prompts[0].templateId, static_cast<unsigned>(IDD_NEW_PROFILE));
    EXPECT_EQ(prompts[2].kind, UnattendedPrompt::Kind::FileDialog);
    // A file dialog's prompt reports its lpstrTitle as its text.
    EXPECT_EQ(prompts[2].text, u"Save as");
    EXPECT_EQ(shownMeanwhile, 0u);
}

TEST_F(Unattended, LeavingTheModeShowsPromptsAgain)
{
    // The mode is left before any prompt, so the box below goes to the automation handler and not
    // to the fixture's.
    winplat::SetUnattended({});
    EXPECT_FALSE(winplat::IsUnattended());
    int seen = 0;
    winplat::automation::SetMessageBoxHandler(
        [&](const auto&)
        {
            ++seen;
            return IDOK;
        });
    EXPECT_EQ(AfxMessageBox(_T("Shown")), IDOK);
    winplat::automation::SetMessageBoxHandler({});
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(prompts.empty());
}

} // namespace
