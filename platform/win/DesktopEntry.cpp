#include "platform/win/DesktopEntry.h"

#include "platform/base/CString.h"
#include "platform/base/Diagnostics.h"
#include "platform/base/IniFile.h"
#include "platform/win/ShellCommandLine.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace winplat
{

namespace
{

// \s, \n, \t, \r and \\ of string values.
std::string Unescape(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] != '\\' || i + 1 == value.size())
        {
            out += value[i];
            continue;
        }
        switch (value[++i])
        {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += value[i];
            break;
        }
    }
    return out;
}

bool IsExecutableFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path, const std::string& id)
{
    // ';' may start a key, and a line starting with '[' is always a header.
    constexpr IniRules rules{IniRules::Comments::Hash, IniRules::OpenHeader::EndsTheGroup};
    const std::optional<IniFile> file = IniFile::Read(path, rules);
    if (!file)
        return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    bool sawGroup = false;
    for (const IniGroup& group : file->Groups())
    {
        if (group.name != "Desktop Entry")
            continue;
        sawGroup = true;
        // Localised keys ("Name[de]") are other keys; a repeated key overrides.
        for (const auto& [key, value] : group.entries)
        {
            if (key == "Type")
                entry.application = value == "Application";
            else if (key == "Name")
                entry.name = Unescape(value);
            else if (key == "Icon")
                entry.icon = Unescape(value);
            else if (key == "Exec")
                entry.exec = Unescape(value);
            else if (key == "TryExec")
                entry.tryExec = Unescape(value);
            else if (key == "MimeType")
                entry.mimeTypes = SplitIniList(value);
            else if (key == "Hidden")
                entry.hidden = value == "true";
            else if (key == "Terminal")
                entry.terminal = value == "true";
        }
    }
    if (!sawGroup)
        return std::nullopt;
    return entry;
}

std::optional<std::vector<std::string>> SplitExec(const std::string& exec)
{
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false;
    bool quoted = false;
    for (size_t i = 0; i < exec.size(); ++i)
    {
        const char c = exec[i];
        if (quoted)
        {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < exec.size() &&
                     std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos)
                arg += exec[++i];
            else
                arg += c;
        }
        else if (c == ' ' || c == '\t' || c == '\n')
        {
            if (inArg)
                args.push_back(arg);
            arg.clear();
            inArg = false;
        }
        else if (c == '"')
        {
            quoted = true;
            inArg = true;
        }
        else
        {
            arg += c;
            inArg = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArg)
        args.push_back(arg);
    if (args.empty())
        return std::nullopt;
    return args;
}

bool HasQuotedFieldCode(const std::string& exec)
{
    bool quoted = false;
    for (size_t i = 0; i < exec.size(); ++i)
    {
        const char c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size())
            ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (c == '%' && i + 1 < exec.size())
        {
            if (quoted &&
                std::string_view("fFuUdDnNickvm").find(exec[i + 1]) != std::string_view::npos)
                return true;
            ++i; // "%%" and the code itself are one unit
        }
    }
    return false;
}

std::string FindProgram(const std::string& program)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return IsExecutableFile(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
    {
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return {};
}

std::string FindTerminalEmulator()
{
    return FindProgram("x-terminal-emulator");
}

std::optional<std::vector<std::string>> InTerminal(std::vector<std::string> command)
{
    std::string terminal = FindTerminalEmulator();
    if (terminal.empty())
        return std::nullopt;
    command.insert(command.begin(), {std::move(terminal), "-e"});
    return command;
}

bool IsLaunchable(const DesktopEntry& entry)
{
    if (!entry.application || entry.hidden)
        return false;
    if (!entry.tryExec.empty() && FindProgram(entry.tryExec).empty())
        return false;
    if (HasQuotedFieldCode(entry.exec))
    {
        Diagnose("shell", entry.id,
                 "its Exec line puts a field code inside quotes, where the target would become "
                 "part of a shell text; the next application is asked instead");
        return false;
    }
    const auto args = SplitExec(entry.exec);
    if (!args || FindProgram(args->front()).empty())
        return false;
    // Started without a terminal, such a program has nowhere to show itself and nothing tells
    // the user why nothing opened.
    if (entry.terminal && FindTerminalEmulator().empty())
    {
        Diagnose("shell", entry.id,
                 "it runs in a terminal and the desktop has no terminal emulator "
                 "(x-terminal-emulator); the next application is asked instead");
        return false;
    }
    return true;
}

namespace
{

// Expands the field codes of one argument. `target` receives what %f/%u/%F/%U stand for;
// a code the format has retired expands to nothing.
std::vector<std::string> ExpandArgument(const DesktopEntry& entry, const std::string& arg,
                                        const std::string& fileTarget, const std::string& urlTarget,
                                        bool& namedTarget, std::vector<size_t>* targetAt = nullptr)
{
    if (arg == "%i")
        return entry.icon.empty() ? std::vector<std::string>{}
                                  : std::vector<std::string>{"--icon", entry.icon};
    std::string out;
    for (size_t i = 0; i < arg.size(); ++i)
    {
        if (arg[i] != '%' || i + 1 == arg.size())
        {
            out += arg[i];
            continue;
        }
        switch (arg[++i])
        {
        case 'f':
        case 'F':
            if (targetAt)
                targetAt->push_back(out.size());
            out += fileTarget;
            namedTarget = true;
            break;
        case 'u':
        case 'U':
            if (targetAt)
                targetAt->push_back(out.size());
            out += urlTarget;
            namedTarget = true;
            break;
        case 'c':
            out += entry.name;
            break;
        case 'k':
            out += entry.path;
            break;
        case '%':
            out += '%';
            break;
        default:
            break;
        }
    }
    if (out.empty() && arg.size() == 2 && arg[0] == '%')
        return {}; // a code standing alone that expanded to nothing leaves no argument
    return {out};
}

} // namespace

std::optional<std::vector<std::string>>
CommandFor(const DesktopEntry& entry, const std::string& url, const std::string& localFile)
{
    if (HasQuotedFieldCode(entry.exec))
        return std::nullopt;
    const auto args = SplitExec(entry.exec);
    if (!args)
        return std::nullopt;
    std::vector<std::string> command;
    bool namedTarget = false;
    const std::string& fileTarget = localFile.empty() ? url : localFile;
    for (const std::string& arg : *args)
        for (std::string& expanded : ExpandArgument(entry, arg, fileTarget, url, namedTarget))
            command.push_back(std::move(expanded));
    if (!namedTarget)
        command.push_back(fileTarget);
    command.front() = FindProgram(command.front());
    if (command.front().empty())
        return std::nullopt;
    if (entry.terminal)
        return InTerminal(std::move(command));
    return command;
}

std::optional<std::u16string> RegistryCommandFor(const DesktopEntry& entry)
{
    if (HasQuotedFieldCode(entry.exec))
        return std::nullopt;
    const auto args = SplitExec(entry.exec);
    if (!args)
        return std::nullopt;
    const std::string program = FindProgram(args->front());
    if (program.empty())
        return std::nullopt;
    // A command that names no target gets none here: it is appended when the command runs.
    std::u16string line;
    if (entry.terminal)
    {
        const std::string terminal = FindTerminalEmulator();
        if (terminal.empty())
            return std::nullopt;
        line = u"\"" + FromUtf8(terminal) + u"\" -e " + QuoteWindowsArgument(FromUtf8(program));
    }
    else
        line = u"\"" + FromUtf8(program) + u"\"";
    for (size_t i = 1; i < args->size(); ++i)
    {
        const std::string& arg = (*args)[i];
        if (arg == "%f" || arg == "%F" || arg == "%u" || arg == "%U")
        {
            line += u" \"%1\"";
            continue;
        }
        bool named = false;
        std::vector<size_t> targetAt; // where the target goes inside a larger argument
        for (const std::string& expanded : ExpandArgument(entry, arg, "", "", named, &targetAt))
        {
            std::u16string text;
            size_t from = 0;
            for (const size_t at : targetAt)
            {
                text += FromUtf8(std::string_view(expanded).substr(from, at - from)) + u"%1";
                from = at;
            }
            text += FromUtf8(std::string_view(expanded).substr(from));
            line += u" " + QuoteWindowsArgument(text);
        }
    }
    return line;
}

} // namespace winplat
