// The shell and program start: file targets, the desktop's choice among its applications (also
// for a link clicked in the program, down to the beep and the message when nothing fits), and
// command lines read as Windows reads them.
#include "controls/HyperLink.h"
#include "platform/base/CString.h"
#include "platform/win/Automation.h"
#include "platform/win/DesktopApps.h"
#include "platform/win/DesktopEntry.h"
#include "platform/win/ShellCommandLine.h"
#include "platform/win/WebBrowser.h"
#include "platform/win/Windows.h"
#include "tests/controls/LinkTestSupport.h"
#include "tests/fakes/FakeDesktop.h"
#include "tests/util/GuiTest.h"
#include "tests/util/TempDir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace automation = winplat::automation;

namespace
{

using Args = std::vector<std::string>;
using Runs = qmfake::FakeDesktop::Runs;

// Every "$BIN" replaced by the fake desktop's program folder.
Args WithBin(Args args, const std::string& bin)
{
    for (std::string& arg : args)
        for (auto at = arg.find("$BIN"); at != std::string::npos; at = arg.find("$BIN"))
            arg.replace(at, 4, bin);
    return args;
}

// Nothing is started while the event loop runs for a while.
bool NothingStarts(const qmfake::FakeDesktop& desktop)
{
    return !guitest::WaitUntil([&] { return !desktop.Starts().empty(); },
                               std::chrono::milliseconds(300));
}

int Shell(const std::u16string& target, LPCWSTR verb = u"open")
{
    return static_cast<int>(reinterpret_cast<ULONG_PTR>(
        ShellExecute(nullptr, verb, target.c_str(), nullptr, nullptr, SW_SHOW)));
}

TEST(Shell, FileTargetsOpenWithTheProgramForTheirKindOrSayWhatIsMissing)
{
    qmfake::FakeDesktop desktop;
    desktop.AddApplication("editor.desktop", "fake-open --edit %f", {"text/plain"});
    const std::string file = desktop.Root() + "/notes with blank.txt";
    std::ofstream(file) << "text";
    const std::u16string wide = winplat::FromUtf8(file);

    EXPECT_GT(Shell(wide), 32);
    EXPECT_GT(Shell(u"file://" + winplat::FromUtf8(desktop.Root()) + u"/notes%20with%20blank.txt",
                    nullptr),
              32);
    ASSERT_TRUE(desktop.WaitForStarts(2));
    EXPECT_EQ(desktop.Starts()[0], (Args{"--edit", file}));
    EXPECT_EQ(desktop.Starts()[1], (Args{"--edit", file}));

    EXPECT_EQ(Shell(winplat::FromUtf8(desktop.Root()) + u"/missing.txt"), SE_ERR_FNF);
    EXPECT_EQ(Shell(winplat::FromUtf8(desktop.Root()) + u"\\no folder\\missing.txt"), SE_ERR_PNF);
    EXPECT_EQ(Shell(u""), SE_ERR_FNF);
    EXPECT_EQ(Shell(wide, u"print"), SE_ERR_NOASSOC) << "only the open verb has a program";
    // A kind with no program of its own takes its parent kind's (a C file is text).
    const std::string source = desktop.Root() + "/main.c";
    std::ofstream(source) << "int main() { return 0; }\n";
    EXPECT_GT(Shell(winplat::FromUtf8(source)), 32);
    ASSERT_TRUE(desktop.WaitForStarts(3));
    EXPECT_EQ(desktop.Starts()[2], (Args{"--edit", source}));
    EXPECT_EQ(Shell(u"gopher://example.com/"), SE_ERR_NOASSOC);
}

TEST(Shell, FieldCodesExpandInPlaceAndAQuotedOneMakesTheEntryUnusable)
{
    qmfake::FakeDesktop desktop;
    // The target inside a shell text: the entry is passed over for the next one.
    desktop.AddApplication("a-shell.desktop", "sh -c \"fake-open %u\"", {"x-scheme-handler/http"});
    desktop.AddApplication("b-url.desktop", "fake-open --url=%u \"100%%\"",
                           {"x-scheme-handler/http"});
    setenv("WINPLAT_QUIET", "1", 1);
    auto chosen = winplat::DefaultApplicationFor("x-scheme-handler/http");
    unsetenv("WINPLAT_QUIET");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, "b-url.desktop");
    // Within a larger argument the target goes in place, as one argument; "%%" inside quotes is
    // a plain percent sign.
    const auto command = winplat::CommandFor(*chosen, "http://www.example.com/a b", "");
    ASSERT_TRUE(command);
    EXPECT_EQ(Args(command->begin() + 1, command->end()),
              (Args{"--url=http://www.example.com/a b", "100%"}));

    winplat::DesktopEntry shell = *chosen;
    shell.exec = "sh -c \"fake-open %u\"";
    EXPECT_FALSE(winplat::CommandFor(shell, "http://x/;reboot", ""));
    EXPECT_FALSE(winplat::RegistryCommandFor(shell));
}

TEST(Shell, TheDefaultListWinsOverDeclaredTypesAndRemovedAssociationsAreSkipped)
{
    qmfake::FakeDesktop desktop;
    desktop.AddApplication("a-first.desktop", "fake-open --first %u", {"x-scheme-handler/http"});
    desktop.AddApplication("b-second.desktop", "fake-open --second %u", {"x-scheme-handler/http"});
    auto chosen = [] { return winplat::DefaultApplicationFor("x-scheme-handler/http"); };
    ASSERT_TRUE(chosen());
    EXPECT_EQ(chosen()->id, "a-first.desktop") << "with no default: the first that declares it";
    desktop.SetDefault("x-scheme-handler/http", "b-second.desktop");
    EXPECT_EQ(chosen()->id, "b-second.desktop");
    // A default whose program is gone is passed over.
    desktop.AddApplication("b-second.desktop", "no-such-program %u", {"x-scheme-handler/http"});
    EXPECT_EQ(chosen()->id, "a-first.desktop");
    std::ofstream(desktop.Root() + "/config/mimeapps.list", std::ios::app)
        << "[Removed Associations]\nx-scheme-handler/http=a-first.desktop;\n";
    EXPECT_FALSE(chosen());
}

TEST(Shell, ATerminalProgramRunsInsideTheTerminalEmulatorOrIsPassedOver)
{
    qmfake::FakeDesktop desktop;
    desktop.AddProgram("vim");
    desktop.AddApplication("vim.desktop", "vim %F", {"text/plain"}, Runs::InTerminal);
    const std::string bin = desktop.BinDir();
    const std::string notes = desktop.Root() + "/notes.txt";
    const std::string page = desktop.Root() + "/page.htm";
    std::ofstream(notes) << "text";
    std::ofstream(page) << "<p>text</p>";

    // No terminal emulator: the editor cannot be shown, so it counts as not there.
    setenv("WINPLAT_QUIET", "1", 1);
    EXPECT_FALSE(winplat::DefaultApplicationFor("text/plain"));
    const auto editor = winplat::FindDesktopEntry("vim.desktop");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->terminal);
    EXPECT_FALSE(winplat::IsLaunchable(*editor));
    EXPECT_FALSE(winplat::CommandFor(*editor, "", notes));
    EXPECT_FALSE(winplat::RegistryCommandFor(*editor));
    EXPECT_EQ(Shell(winplat::FromUtf8(notes)), SE_ERR_NOASSOC);
    unsetenv("WINPLAT_QUIET");
    EXPECT_TRUE(NothingStarts(desktop));

    desktop.AddProgram("x-terminal-emulator");
    EXPECT_EQ(winplat::CommandFor(*editor, "", notes),
              WithBin({"$BIN/x-terminal-emulator", "-e", "$BIN/vim", notes}, bin));
    WCHAR value[520] = {};
    LONG size = sizeof(value);
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, u"vim.desktop\\shell\\open\\command", value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(value),
              u"\"" + winplat::FromUtf8(bin) + u"/x-terminal-emulator\" -e " +
                  winplat::QuoteWindowsArgument(winplat::FromUtf8(bin + "/vim")) + u" \"%1\"");
    size = sizeof(value);
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, u".txt", value, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(value), u"vim.desktop");

    // A file still opens with its parent type's program (a web page is text), but the registry
    // names no program for web pages: it knows no parent types.
    EXPECT_GT(Shell(winplat::FromUtf8(notes)), 32);
    EXPECT_GT(Shell(winplat::FromUtf8(page)), 32);
    ASSERT_TRUE(desktop.WaitForStarts(2));
    EXPECT_EQ(desktop.Starts()[0], WithBin({"x-terminal-emulator", "-e", "$BIN/vim", notes}, bin));
    EXPECT_EQ(desktop.Starts()[1], WithBin({"x-terminal-emulator", "-e", "$BIN/vim", page}, bin));
    size = sizeof(value);
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, u".htm", value, &size),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
}

TEST(Shell, TheBrowserVariableIsAListOfCommandsWithTheUrlInPlaceOfPercentS)
{
    const std::string url = "http://www.example.com/a?b=c";
    using Commands = std::vector<Args>;
    EXPECT_EQ(winplat::BrowserVariableCommands("firefox", url), (Commands{{"firefox", url}}));
    EXPECT_EQ(winplat::BrowserVariableCommands(" b1 --new %s:: b2\t-x  :", url),
              (Commands{{"b1", "--new", url}, {"b2", "-x", url}}));
    // Inside a word, and more than once; "%%" is a percent sign, so "%%s" is no placeholder.
    EXPECT_EQ(winplat::BrowserVariableCommands("b --open=(%s) --also=%s", url),
              (Commands{{"b", "--open=(" + url + ")", "--also=" + url}}));
    EXPECT_EQ(winplat::BrowserVariableCommands("b 100%% %%s %x", url),
              (Commands{{"b", "100%", "%s", "%x", url}}));
    // A URL with blanks or colons stays one argument.
    EXPECT_EQ(winplat::BrowserVariableCommands("b", "http://x/a b:c"),
              (Commands{{"b", "http://x/a b:c"}}));
    EXPECT_TRUE(winplat::BrowserVariableCommands(":  :", url).empty());
}

// A link clicked on a desktop made for the case: what starts, or the link's failure path.
struct LinkCase
{
    const char* name;
    void (*prepare)(qmfake::FakeDesktop&);
    const char* target;
    Args started; // the program's name, then its arguments ("$BIN": the programs' folder);
                  // empty: nothing may start and the link reports "no application associated"
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

void Editor(qmfake::FakeDesktop& d)
{
    d.AddProgram("vim");
    d.AddApplication("vim.desktop", "vim %F", {"text/plain"}, Runs::InTerminal);
}

void EditorAndTerminal(qmfake::FakeDesktop& d)
{
    Editor(d);
    d.AddProgram("x-terminal-emulator");
}

void HtmlViewer(qmfake::FakeDesktop& d)
{
    d.AddProgram("html-viewer");
    d.AddApplication("html.desktop", "html-viewer %u", {"text/html"});
}

class LinkOpenTest : public ::testing::TestWithParam<LinkCase>
{
protected:
    class ProbeLink : public CHyperLink
    {
    public:
        using CHyperLink::m_bOpened;
    };

    void SetUp() override
    {
        automation::SetMessageBoxHandler(
            [this](const automation::MessageBoxRecord& box)
            {
                boxes.push_back(box.text);
                return IDOK;
            });
    }
    void TearDown() override { automation::SetMessageBoxHandler({}); }

    qmfake::FakeDesktop desktop;
    linktest::Host host;
    std::vector<std::u16string> boxes;
};

TEST_P(LinkOpenTest, StartsWhatXdgOpenWouldOrTakesTheFailurePath)
{
    const LinkCase& c = GetParam();
    Editor(desktop); // every desktop here has the text editor that must never open a link
    c.prepare(desktop);
    ProbeLink link;
    ASSERT_TRUE(link.SubclassWindow(host.Add(u"link", SS_LEFT, {10, 10, 200, 30})));
    link.SetTargetUrl(winplat::FromUtf8(c.target).c_str());
    const unsigned beeps = automation::BeepCount();

    setenv("WINPLAT_QUIET", "1", 1); // entries passed over say so
    ASSERT_TRUE(automation::Click(link));
    unsetenv("WINPLAT_QUIET");
    if (c.started.empty())
    {
        EXPECT_TRUE(NothingStarts(desktop)) << desktop.Starts().size() << " started";
        EXPECT_FALSE(link.m_bOpened) << "the link stays unvisited";
        EXPECT_FALSE(linktest::Shows(link, linktest::kVisited));
        EXPECT_EQ(automation::BeepCount(), beeps + 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], u"Unable to open hyperlink:\n\nThere is no application associated\n"
                            u"with the given filename extension.");
        return;
    }
    ASSERT_TRUE(desktop.WaitForStarts(1));
    EXPECT_EQ(desktop.Starts(), std::vector<Args>{WithBin(c.started, desktop.BinDir())});
    EXPECT_TRUE(link.m_bOpened);
    EXPECT_EQ(automation::BeepCount(), beeps);
    EXPECT_TRUE(boxes.empty());
}

constexpr const char* kPage = "http://www.example.com/";

INSTANTIATE_TEST_SUITE_P(
    Desktops, LinkOpenTest,
    ::testing::Values(
        // The editor declares text/plain only: no handler of web pages or mail, with or
        // without a terminal to run it in.
        LinkCase{"TextEditorIsNoHandlerOfWebPages", [](qmfake::FakeDesktop&) {}, kPage, {}},
        LinkCase{"TextEditorWithATerminalIsNoHandlerOfWebPages", EditorAndTerminal, kPage, {}},
        LinkCase{
            "TextEditorIsNoHandlerOfMail", EditorAndTerminal, "mailto:support@example.com", {}},
        LinkCase{"MailGoesToTheMailHandlerAlone",
                 [](qmfake::FakeDesktop& d)
                 {
                     d.AddProgram("mailer");
                     d.AddApplication("mail.desktop", "mailer --compose %u",
                                      {"x-scheme-handler/mailto"});
                     d.AddProgram("x-www-browser");
                 },
                 "mailto:support@example.com",
                 {"mailer", "--compose", "mailto:support@example.com"}},
        LinkCase{"HtmlHandlerOpensWebPages", HtmlViewer, kPage, {"html-viewer", kPage}},
        LinkCase{"HtmlHandlerOpensSecureWebPages",
                 HtmlViewer,
                 "https://www.example.com/",
                 {"html-viewer", "https://www.example.com/"}},
        LinkCase{"SchemeHandlerComesBeforeTheHtmlHandler",
                 [](qmfake::FakeDesktop& d)
                 {
                     HtmlViewer(d);
                     d.AddProgram("web-app");
                     d.AddApplication("web.desktop", "web-app --url %u", {"x-scheme-handler/http"});
                 },
                 kPage,
                 {"web-app", "--url", kPage}},
        LinkCase{"BrowserVariableComesBeforeTheKnownBrowsers",
                 [](qmfake::FakeDesktop& d)
                 {
                     d.AddProgram("my-browser");
                     d.AddProgram("x-www-browser");
                     d.SetBrowserVariable("not-installed %s:my-browser --window=%s --zoom=90%%");
                 },
                 kPage,
                 {"my-browser", std::string("--window=") + kPage, "--zoom=90%"}},
        LinkCase{"BrowserVariableWithoutPlaceholderGetsTheUrlLast",
                 [](qmfake::FakeDesktop& d)
                 {
                     d.AddProgram("my-browser");
                     d.SetBrowserVariable("my-browser --private");
                 },
                 kPage,
                 {"my-browser", "--private", kPage}},
        LinkCase{"BrowserVariableNamingNothingInstalledIsTheWholeChoice",
                 [](qmfake::FakeDesktop& d)
                 {
                     d.AddProgram("x-www-browser");
                     d.SetBrowserVariable("not-installed");
                 },
                 kPage,
                 {}},
        LinkCase{"HtmlHandlerComesBeforeTheBrowserVariable",
                 [](qmfake::FakeDesktop& d)
                 {
                     HtmlViewer(d);
                     d.AddProgram("my-browser");
                     d.SetBrowserVariable("my-browser");
                 },
                 kPage,
                 {"html-viewer", kPage}},
        LinkCase{"DebiansBrowserComesBeforeTheKnownOnes",
                 [](qmfake::FakeDesktop& d)
                 {
                     d.AddProgram("firefox");
                     d.AddProgram("x-www-browser");
                 },
                 kPage,
                 {"x-www-browser", kPage}},
        LinkCase{"KnownBrowsersInXdgOpensOrder",
                 [](qmfake::FakeDesktop& d)
                 {
                     d.AddProgram("google-chrome");
                     d.AddProgram("konqueror");
                     d.AddProgram("x-terminal-emulator");
                     d.AddProgram("lynx");
                 },
                 kPage,
                 {"konqueror", kPage}},
        LinkCase{"TextBrowserRunsInTheTerminal",
                 [](qmfake::FakeDesktop& d)
                 {
                     d.AddProgram("w3m");
                     d.AddProgram("lynx");
                     d.AddProgram("x-terminal-emulator");
                 },
                 kPage,
                 {"x-terminal-emulator", "-e", "$BIN/lynx", kPage}},
        LinkCase{"TextBrowserWithoutTerminalIsPassedOver",
                 [](qmfake::FakeDesktop& d) { d.AddProgram("w3m"); },
                 kPage,
                 {}},
        LinkCase{"TerminalHandlerRunsInTheTerminal",
                 [](qmfake::FakeDesktop& d)
                 {
                     HtmlViewer(d);
                     d.AddProgram("elinks");
                     d.AddApplication("elinks.desktop", "elinks %u", {"x-scheme-handler/http"},
                                      Runs::InTerminal);
                     d.AddProgram("x-terminal-emulator");
                 },
                 kPage,
                 {"x-terminal-emulator", "-e", "$BIN/elinks", kPage}},
        LinkCase{"TerminalHandlerWithoutTerminalIsPassedOver",
                 [](qmfake::FakeDesktop& d)
                 {
                     HtmlViewer(d);
                     d.AddProgram("elinks");
                     d.AddApplication("elinks.desktop", "elinks %u", {"x-scheme-handler/http"},
                                      Runs::InTerminal);
                 },
                 kPage,
                 {"html-viewer", kPage}},
        LinkCase{"OnlyWebPagesGoToTheBrowser",
                 [](qmfake::FakeDesktop& d)
                 {
                     d.AddProgram("x-www-browser");
                     d.SetBrowserVariable("x-www-browser");
                 },
                 "gopher://example.com/",
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExecCase
{
    const char* name;
    const char* line; // 8-bit command line as the caller builds it
    Args started;     // after the program's own path
};

class WinExecTest : public ::testing::TestWithParam<ExecCase>
{
};

TEST_P(WinExecTest, ReadsTheCommandLineAsWindowsDoes)
{
    qmfake::FakeDesktop desktop;
    // A program in a folder whose name has a blank.
    const std::string dir = desktop.Root() + "/my apps";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(desktop.BinDir() + "/fake-open", dir + "/fake open");
    std::string line = GetParam().line;
    for (auto at = line.find("$DIR"); at != std::string::npos; at = line.find("$DIR"))
        line.replace(at, 4, dir);
    EXPECT_EQ(WinExec(line.c_str(), SW_SHOW), 33u);
    ASSERT_TRUE(desktop.WaitForStarts(1));
    EXPECT_EQ(desktop.Starts()[0], GetParam().started);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WinExecTest,
    ::testing::Values(
        ExecCase{"BareNameOnPath", "fake-open a b", {"a", "b"}},
        ExecCase{"QuotedPathWithBlank",
                 "\"$DIR/fake open\" http://example.com/",
                 {"http://example.com/"}},
        ExecCase{"UnquotedPathWithBlankTriedAtEachBlank", "$DIR/fake open --x", {"--x"}},
        ExecCase{"BackslashesAsSeparators", "\"$DIR\\fake open\"", {}},
        ExecCase{"QuotedArgumentsAndEscapes",
                 "fake-open \"two words\" a\\\\\\\"b c\\\\\\\\\"d e\" \"x\"\"y\" tail\\",
                 {"two words", "a\\\"b", "c\\\\d e", "x\"y", "tail\\"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WinExec, MissingProgramsAndFoldersHaveTheirOwnCodes)
{
    qmfake::FakeDesktop desktop;
    EXPECT_EQ(WinExec("no-such-program --x", SW_SHOW), ERROR_FILE_NOT_FOUND);
    const std::string missingFile = "\"" + desktop.Root() + "/nothing\" x";
    EXPECT_EQ(WinExec(missingFile.c_str(), SW_SHOW), ERROR_FILE_NOT_FOUND);
    const std::string missingDir = "\"" + desktop.Root() + "/no folder/prog\" x";
    EXPECT_EQ(WinExec(missingDir.c_str(), SW_SHOW), ERROR_PATH_NOT_FOUND);
    const std::string notExecutable = desktop.Root() + "/plain";
    std::ofstream(notExecutable) << "data";
    EXPECT_EQ(WinExec(notExecutable.c_str(), SW_SHOW), static_cast<UINT>(SE_ERR_ACCESSDENIED));
    EXPECT_EQ(WinExec("", SW_SHOW), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(desktop.Starts().empty());
}

TEST(WinExec, QuotingRoundTripsThroughTheCRuntimesReading)
{
    const std::vector<std::u16string> args = {u"plain",
                                              u"two words",
                                              u"",
                                              u"quote\"inside",
                                              u"trailing\\",
                                              u"C:\\dir with blank\\",
                                              u"back\\\\\"slashes"};
    std::u16string line;
    for (const auto& a : args)
        line += winplat::QuoteWindowsArgument(a) + u" ";
    EXPECT_EQ(winplat::SplitWindowsArguments(line), args);
    EXPECT_EQ(winplat::QuoteWindowsArgument(u"plain"), u"plain");
}

} // namespace
