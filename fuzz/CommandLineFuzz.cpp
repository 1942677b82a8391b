// Windows command lines as the shell layer reads them (what WinExec and a registry command
// go through): the program word and the C runtime's splitting of the arguments. Arguments
// quoted for a command line read back as they were, and so do the arguments any line gives.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "platform/win/ShellCommandLine.h"

#include <string>
#include <vector>

using namespace winplat;

namespace
{

std::u16string Join(const std::vector<std::u16string>& args)
{
    std::u16string line;
    for (const std::u16string& arg : args)
        line += (line.empty() ? u"" : u" ") + QuoteWindowsArgument(arg);
    return line;
}

// The arguments of the input: pieces between U+0000 code units.
std::vector<std::u16string> Pieces(const std::u16string& text)
{
    std::vector<std::u16string> out(1);
    for (char16_t c : text)
    {
        if (c == 0)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qmfuzz::FuzzInput in(data, size);
    const std::uint8_t mode = in.Byte();
    const std::u16string text = in.Utf16Rest();
    switch (mode % 3)
    {
    case 0:
    {
        // Any line: what it splits into, quoted again, splits the same.
        const std::vector<std::u16string> args = SplitWindowsArguments(text);
        FUZZ_CHECK(SplitWindowsArguments(Join(args)) == args);
        std::u16string_view rest;
        const std::u16string program = SplitProgram(text, rest);
        FUZZ_CHECK(program.size() + rest.size() <= text.size());
        FUZZ_CHECK(text.substr(text.size() - rest.size()) == rest);
        break;
    }
    case 1:
    {
        // Arguments of any text, quoted into a line: each one comes back whole.
        const std::vector<std::u16string> args = Pieces(text);
        const std::u16string line = Join(args);
        FUZZ_CHECK(SplitWindowsArguments(line) == args);
        for (const std::u16string& arg : args)
            FUZZ_CHECK(SplitWindowsArguments(QuoteWindowsArgument(arg)) ==
                       std::vector<std::u16string>{arg});
        break;
    }
    default:
    {
        // A program in quotation marks, then its arguments: the program word is the quoted text.
        const std::vector<std::u16string> args = Pieces(text);
        const std::u16string& program = args.front();
        if (program.find(u'"') != std::u16string::npos)
            break;
        std::vector<std::u16string> after(args.begin() + 1, args.end());
        const std::u16string line = u" \"" + program + u"\" " + Join(after);
        std::u16string_view rest;
        FUZZ_CHECK(SplitProgram(line, rest) == program);
        FUZZ_CHECK(SplitWindowsArguments(rest) == after);
        break;
    }
    }
    return 0;
}
