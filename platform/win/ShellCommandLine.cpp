#include "platform/win/ShellCommandLine.h"

namespace winplat
{

namespace
{
bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}
} // namespace

std::u16string QuoteWindowsArgument(std::u16string_view arg)
{
    if (!arg.empty() && arg.find_first_of(u" \t\"") == std::u16string_view::npos)
        return std::u16string(arg);
    std::u16string out = u"\"";
    size_t backslashes = 0;
    for (char16_t c : arg)
    {
        if (c == u'\\')
        {
            ++backslashes;
            continue;
        }
        if (c == u'"')
            out.append(backslashes * 2 + 1, u'\\');
        else
            out.append(backslashes, u'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, u'\\'); // before the closing quotation mark
    out += u'"';
    return out;
}

std::u16string SplitProgram(std::u16string_view line, std::u16string_view& rest)
{
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    std::u16string program;
    if (i < line.size() && line[i] == u'"')
    {
        const size_t close = line.find(u'"', i + 1);
        const size_t end = close == std::u16string_view::npos ? line.size() : close;
        program = std::u16string(line.substr(i + 1, end - i - 1));
        i = close == std::u16string_view::npos ? line.size() : close + 1;
    }
    else
    {
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        program = std::u16string(line.substr(start, i - start));
    }
    rest = line.substr(i);
    return program;
}

std::vector<std::u16string> SplitWindowsArguments(std::u16string_view args)
{
    std::vector<std::u16string> out;
    std::u16string arg;
    bool inArg = false;
    bool quoted = false;
    for (size_t i = 0; i < args.size();)
    {
        const char16_t c = args[i];
        if (!quoted && IsBlank(c))
        {
            if (inArg)
                out.push_back(arg);
            arg.clear();
            inArg = false;
            ++i;
            continue;
        }
        inArg = true;
        if (c == u'\\')
        {
            size_t n = 0;
            while (i < args.size() && args[i] == u'\\')
                ++n, ++i;
            if (i < args.size() && args[i] == u'"')
            {
                arg.append(n / 2, u'\\');
                if (n % 2 == 1)
                {
                    arg += u'"';
                    ++i;
                }
            }
            else
                arg.append(n, u'\\');
            continue;
        }
        if (c == u'"')
        {
            if (quoted && i + 1 < args.size() && args[i + 1] == u'"')
            {
                arg += u'"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        arg += c;
        ++i;
    }
    if (inArg)
        out.push_back(arg);
    return out;
}

} // namespace winplat
