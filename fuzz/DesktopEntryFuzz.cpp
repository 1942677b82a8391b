// What the desktop says about its applications: a desktop entry, a mimeapps.list and a MIME
// type, written into a desktop of the target's own (parts separated by NUL bytes). Checks that
// an Exec line quoted back splits the same; that the command a registry would hold for the
// entry, read back as Windows reads command lines, names the same arguments as the command
// the desktop runs, also after a link target is put in the place of %1, and runs a terminal
// program inside the terminal emulator; and that the application chosen for a type can be
// started.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzScratch.h"
#include "platform/base/CString.h"
#include "platform/win/DesktopApps.h"
#include "platform/win/DesktopEntry.h"
#include "platform/win/ShellCommandLine.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace winplat;

namespace
{

// The desktop's folders, all inside the scratch folder.
void UsePrivateDesktop()
{
    static const bool done = []
    {
        const std::string dir = qmfuzz::FuzzScratch::Dir();
        ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (dir + "/no-config").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (dir + "/no-data").c_str(), 1);
        ::setenv("XDG_CURRENT_DESKTOP", "Fuzz", 1);
        return true;
    }();
    (void)done;
}

// An argument as the Exec format quotes it.
std::string QuoteExec(const std::string& arg)
{
    std::string out = "\"";
    for (char c : arg)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

void CheckSplitExec(const std::string& exec)
{
    const auto args = SplitExec(exec);
    if (!args)
        return;
    std::string quoted;
    for (const std::string& arg : *args)
        quoted += (quoted.empty() ? "" : " ") + QuoteExec(arg);
    FUZZ_CHECK(SplitExec(quoted) == args);
}

std::vector<std::u16string> ReadWindowsCommand(std::u16string_view line)
{
    std::u16string_view rest;
    std::vector<std::u16string> out{SplitProgram(line, rest)};
    for (std::u16string& arg : SplitWindowsArguments(rest))
        out.push_back(std::move(arg));
    return out;
}

void CheckRegistryCommand(DesktopEntry entry)
{
    // A program that is there, so that both commands get made.
    entry.exec = "/bin/sh " + entry.exec;
    const auto registry = RegistryCommandFor(entry);
    const auto command = CommandFor(entry, "%1", "");
    FUZZ_CHECK(registry.has_value() == command.has_value());
    if (!registry)
        return;
    // A program for a terminal runs inside the terminal emulator, the program right after -e.
    if (entry.terminal)
        FUZZ_CHECK(command->size() >= 3 && (*command)[1] == "-e" && (*command)[2] == "/bin/sh");
    std::vector<std::u16string> expected;
    for (const std::string& arg : *command)
        expected.push_back(FromUtf8(arg));
    const std::vector<std::u16string> read = ReadWindowsCommand(*registry);
    // The desktop appends the target when Exec names none; the registry command leaves it out.
    if (read.size() + 1 == expected.size() && expected.back() == u"%1")
        expected.pop_back();
    FUZZ_CHECK(read == expected);

    // A link opened through the command: cut at the target's place, the link put after it.
    const size_t cut = registry->find(u"\"%1\"");
    if (cut == std::u16string::npos || registry->find(u"%1") < cut)
        return;
    const std::u16string link = u"https://example.test/a?b=c&d=%20";
    const std::vector<std::u16string> opened =
        ReadWindowsCommand(registry->substr(0, cut) + u" " + link);
    std::vector<std::u16string> before = ReadWindowsCommand(registry->substr(0, cut));
    before.push_back(link);
    FUZZ_CHECK(opened == before);
}

void CheckDefaultApplication(const std::string& desktopFile, const std::string& mimeApps,
                             const std::string& mimeType, bool nested)
{
    UsePrivateDesktop();
    const std::string dir = qmfuzz::FuzzScratch::Dir();
    std::error_code ec;
    std::filesystem::remove_all(dir + "/data", ec);
    qmfuzz::FuzzScratch::Write(nested ? "data/applications/fuzz/app.desktop"
                                      : "data/applications/fuzz-app.desktop",
                               desktopFile);
    qmfuzz::FuzzScratch::Write("config/mimeapps.list", mimeApps);
    const auto app = DefaultApplicationFor(mimeType);
    if (!app)
        return;
    FUZZ_CHECK(app->id == "fuzz-app.desktop");
    FUZZ_CHECK(IsLaunchable(*app));
    FUZZ_CHECK(CommandFor(*app, "file:///tmp/x", "/tmp/x").has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qmfuzz::FuzzInput in(data, size);
    const std::uint8_t mode = in.Byte();
    const std::string desktopFile = in.Part();
    const std::string mimeApps = in.Part();
    const std::string mimeType = in.Part();

    const std::string path = qmfuzz::FuzzScratch::Write("entry.desktop", desktopFile);
    if (const auto entry = ReadDesktopEntry(path, "entry.desktop"))
    {
        for (const std::string& type : entry->mimeTypes)
            FUZZ_CHECK(!type.empty() && type.find(';') == std::string::npos &&
                       type.front() != ' ' && type.back() != ' ');
        CheckSplitExec(entry->exec);
        CheckRegistryCommand(*entry);
    }
    if ((mode & 1) != 0)
        CheckDefaultApplication(desktopFile, mimeApps, mimeType, (mode & 2) != 0);
    return 0;
}
