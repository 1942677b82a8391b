// The shell and program start: file targets, the desktop's choice among its applications, and
// command lines read as Windows reads them.
#include "platform/base/CString.h"
#include "platform/win/DesktopApps.h"
#include "platform/win/DesktopEntry.h"
#include "platform/win/ShellCommandLine.h"
#include "platform/win/Windows.h"
#include "tests/fakes/FakeDesktop.h"
#include "tests/util/TempDir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using Args = std::vector<std::string>;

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
