// The command line of an unattended report run and its password file. Arguments are the
// input's NUL-separated parts; an argument PWFILE names a password file holding the input's
// last part (private, or readable by others). Options that were accepted, written out again
// in either form, are accepted as the same; the password is the file's first line; the
// environment's password never outlives the parse.
#include "cli/ReportOptions.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzScratch.h"
#include "platform/base/CodePage.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

struct Outcome
{
    std::string error;
    CReportOptions options;
};

Outcome Parse(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Outcome out;
    out.error = ParseReportOptions(static_cast<int>(args.size()), argv.data(), out.options);
    return out;
}

void AddOption(std::vector<std::string>& args, const std::string& name, const std::string& value,
               bool joined)
{
    if (joined)
        args.push_back(name + "=" + value);
    else
    {
        args.push_back(name);
        args.push_back(value);
    }
}

bool Same(const CReportOptions& a, const CReportOptions& b)
{
    return a.bHelp == b.bHelp && a.strReportDir == b.strReportDir && a.strServer == b.strServer &&
           a.strUser == b.strUser && a.strPassword == b.strPassword &&
           a.strProfile == b.strProfile && a.strPasswordFile == b.strPasswordFile &&
           a.nParallel == b.nParallel;
}

std::string FirstLine(std::string text)
{
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qmfuzz::FuzzInput in(data, size);
    const std::uint8_t flags = in.Byte();
    std::vector<std::string> parts;
    while (!in.Empty() && parts.size() < 24)
        parts.push_back(in.Part());
    const std::string fileText = parts.empty() ? std::string() : parts.back();
    if (!parts.empty())
        parts.pop_back();
    const bool shared = (flags & 1) != 0;
    const std::string file = qmfuzz::FuzzScratch::Write("password", fileText, shared ? 0644 : 0600);

    // The password file on its own.
    CString password;
    const std::string refused = ReadPasswordFile(file, password);
    const std::string line = FirstLine(fileText);
    const bool readable = !shared && fileText.size() <= 4096 && !line.empty();
    FUZZ_CHECK(refused.empty() == readable);
    if (readable)
        FUZZ_CHECK(password.Str() == winplat::FromUtf8(line));

    std::vector<std::string> args = {"quillmere"};
    for (std::string& p : parts)
    {
        if (p == "PWFILE")
            p = file;
        else if (p == "--password-file=PWFILE")
            p = "--password-file=" + file;
        args.push_back(p);
    }
    const bool withEnv = (flags & 2) != 0;
    if (withEnv)
        ::setenv("QUILLMERE_PASSWORD", (flags & 4) != 0 ? "secret" : "", 1);
    else
        ::unsetenv("QUILLMERE_PASSWORD");
    const Outcome first = Parse(args);
    const bool envLeft = std::getenv("QUILLMERE_PASSWORD") != nullptr;
    ::unsetenv("QUILLMERE_PASSWORD");
    // A refused command line ends the run at once; an accepted one leaves no password behind.
    if (!first.error.empty() || first.options.bHelp)
        return 0;
    FUZZ_CHECK(!envLeft);

    const CReportOptions& o = first.options;
    FUZZ_CHECK(!o.strReportDir.empty() && !o.strServer.IsEmpty() && o.strUser.Find(u'\\') >= 0);
    FUZZ_CHECK(o.nParallel >= 1 && o.nParallel <= 64);
    FUZZ_CHECK(!o.strPassword.IsEmpty());

    // Written out again, in the other form where the input allows: the same options. The
    // password comes from the same place.
    const bool joined = (flags & 8) != 0;
    std::vector<std::string> again = {"quillmere"};
    AddOption(again, "--report", o.strReportDir, joined);
    AddOption(again, "--server", winplat::ToUtf8(o.strServer), !joined);
    AddOption(again, "--user", winplat::ToUtf8(o.strUser), joined);
    if (!o.strProfile.IsEmpty())
        AddOption(again, "--profile", winplat::ToUtf8(o.strProfile), !joined);
    AddOption(again, "--parallel", std::to_string(o.nParallel), joined);
    if (!o.strPasswordFile.empty())
        AddOption(again, "--password-file", o.strPasswordFile, !joined);
    else
        ::setenv("QUILLMERE_PASSWORD", winplat::ToUtf8(o.strPassword).c_str(), 1);
    const Outcome second = Parse(again);
    ::unsetenv("QUILLMERE_PASSWORD");
    FUZZ_CHECK(second.error.empty());
    FUZZ_CHECK(Same(second.options, o));
    return 0;
}
