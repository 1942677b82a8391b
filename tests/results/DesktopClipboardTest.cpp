// Copy on a real X display: another program that pastes gets exactly the text.
// Starts its own Xvfb on a free display and runs Qt on it (xcb), so no desktop is needed.
#include "app/KorvathDlg.h"
#include "platform/win/Automation.h"
#include "tests/results/MainDialogRun.h"
#include "tests/util/ProcessRunner.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace automation = winplat::automation;

namespace
{

bool OnPath(const char* program)
{
    return qmtest::RunProcess({"sh", "-c", std::string("command -v ") + program}).Succeeded();
}

// Serves the event loop until pred() holds or the bound passes.
bool ServeUntil(const std::function<bool()>& pred, int boundMs = 10000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!pred() && elapsed.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

// Runs a program on another thread while this one serves the event loop, which is where the
// clipboard's owner answers the other program.
qmtest::ProcessResult RunServing(const std::vector<std::string>& argv,
                                 const std::string& input = {})
{
    qmtest::ProcessResult result;
    std::atomic<bool> done{false};
    std::thread runner(
        [&]
        {
            qmtest::ProcessOptions options;
            options.input = input;
            options.timeout = std::chrono::seconds(10);
            result = qmtest::RunProcess(argv, options);
            done = true;
        });
    ServeUntil([&] { return done.load(); }, 15000);
    runner.join();
    return result;
}

using qmtest::RunMainDialog;

TEST(DesktopClipboard, AnotherProgramPastesWhatCopyPutThere)
{
    RunMainDialog(
        [](CKorvathDlg& dlg, HWND)
        {
            CListCtrl& list = dlg.m_listErrors;
            list.InsertColumn(0, _T("ExchangeDN -Error"), LVCFMT_LEFT, 600);
            list.InsertItem(0, _T("/o=Corp/cn=J\u00fcrgen  -Login failed."), 0);
            list.InsertItem(1, _T("/o=Corp/cn=skipped  -Login failed."), 0);
            list.InsertItem(2, _T("/o=Corp/cn=\u5f20\u4f1f  -Failed to open folder."), 0);
            list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
            list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
            dlg.CopySelectedToClipboard(list);

            const auto pasted = RunServing({"xclip", "-o", "-selection", "clipboard"});
            ASSERT_TRUE(pasted.Succeeded()) << pasted.Describe();
            EXPECT_EQ(pasted.out,
                      "ExchangeDN -Error\r\n"
                      "/o=Corp/cn=J\xc3\xbcrgen  -Login failed.\r\n"
                      "/o=Corp/cn=\xe5\xbc\xa0\xe4\xbc\x9f  -Failed to open folder.\r\n");

            // Copy with nothing selected leaves nothing for others to paste.
            list.SetItemState(-1, 0, LVIS_SELECTED);
            dlg.CopySelectedToClipboard(list);
            const auto empty = RunServing({"xclip", "-o", "-selection", "clipboard"});
            EXPECT_EQ(empty.out, "");
        });
}

TEST(DesktopClipboard, TextAnotherProgramCopiedIsReadBack)
{
    // xclip stays behind to serve the selection until someone else takes it.
    const auto copied = RunServing({"xclip", "-i", "-selection", "clipboard"}, "from elsewhere");
    ASSERT_TRUE(copied.Succeeded()) << copied.Describe();
    ASSERT_TRUE(ServeUntil([] { return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE; }));
    // The clipboard is the other program's now.
    EXPECT_TRUE(ServeUntil([] { return GetClipboardOwner() == nullptr; }));
    std::u16string text;
    std::thread reader(
        [&]
        {
            // Read from a worker: the user-interface thread keeps serving the event loop.
            if (OpenClipboard(nullptr))
            {
                if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
                {
                    text = static_cast<const char16_t*>(GlobalLock(static_cast<HGLOBAL>(h)));
                    GlobalUnlock(static_cast<HGLOBAL>(h));
                }
                CloseClipboard();
            }
        });
    std::atomic<bool> done{false};
    std::thread waiter(
        [&]
        {
            reader.join();
            done = true;
        });
    ServeUntil([&] { return done.load(); });
    waiter.join();
    EXPECT_EQ(text, u"from elsewhere");
    // Taking the clipboard back ends xclip's service.
    QApplication::clipboard()->setText(QStringLiteral("ours"));
}

// An Xvfb of our own on a display nobody uses; stopped when the object goes.
class VirtualDisplay
{
public:
    bool Start()
    {
        std::mt19937 random(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            const int display = 300 + static_cast<int>(random() % 600);
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
            struct stat st
            {
            };
            if (stat(socket.c_str(), &st) == 0 || stat(lock.c_str(), &st) == 0)
                continue;
            const std::string name = ":" + std::to_string(display);
            m_pid = fork();
            if (m_pid == 0)
            {
                // Ends with the test however it ends, and leaves its output pipes alone.
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                const int devNull = open("/dev/null", O_WRONLY);
                dup2(devNull, 1);
                dup2(devNull, 2);
                execlp("Xvfb", "Xvfb", name.c_str(), "-nolisten", "tcp", "-screen", "0",
                       "1024x768x24", static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 1000; ++i)
            {
                if (stat(socket.c_str(), &st) == 0)
                {
                    setenv("DISPLAY", name.c_str(), 1);
                    return true;
                }
                int status = 0;
                if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                    break; // lost the display to someone else: try another
                usleep(10000);
            }
            Stop();
        }
        return false;
    }
    void Stop()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    ~VirtualDisplay() { Stop(); }

private:
    pid_t m_pid = -1;
};

} // namespace

// LeakSanitizer (address sanitizer builds): Qt's X11 platform talks to the session bus through
// libdbus, which keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!OnPath("Xvfb") || !OnPath("xclip"))
    {
        // tools/setup-debian installs both; a run without them has tested nothing, which is no
        // pass.
        std::fprintf(stderr,
                     "DesktopClipboardTest: Xvfb or xclip missing (tools/setup-debian installs "
                     "both)\n");
        return 1;
    }
    VirtualDisplay display;
    if (!display.Start())
    {
        std::fprintf(stderr, "DesktopClipboardTest: no virtual display could be started\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
