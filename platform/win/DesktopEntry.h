// Desktop entries (the freedesktop.org Desktop Entry format): what an application declares
// about itself, and its command line for a target.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace winplat
{

struct DesktopEntry
{
    std::string id;   // "vendor-app.desktop": its path under applications/, '/' read as '-'
    std::string path; // the file
    std::string name;
    std::string icon;
    std::string exec; // the Exec value, string escapes resolved
    std::string tryExec;
    std::vector<std::string> mimeTypes;
    bool application = false; // Type=Application
    bool hidden = false;      // Hidden=true: the entry counts as deleted
    bool terminal = false;    // Terminal=true: a program for a terminal, run inside one
};

// The [Desktop Entry] group of the file; nullopt when it cannot be read or has none.
std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path, const std::string& id);

// Splits an Exec value into its arguments (quoting and escapes as the format defines them);
// nullopt for an unterminated quote or an empty line.
std::optional<std::vector<std::string>> SplitExec(const std::string& exec);

// Whether a field code (%u, %f, ...) stands inside a quoted argument of the Exec value: the
// format leaves what it expands to undefined, and in `sh -c "browser %u"` the target would
// become shell text. Such an entry is not used.
bool HasQuotedFieldCode(const std::string& exec);

// A program named on a command line: itself when it holds a slash, else found on PATH.
// Empty when there is no such executable file.
std::string FindProgram(const std::string& program);

// The desktop's terminal emulator: `x-terminal-emulator` on PATH, the name Debian gives the
// user's choice among the installed terminals. Empty when there is none.
std::string FindTerminalEmulator();

// A command for a program that needs a terminal, run inside the terminal emulator
// (`x-terminal-emulator -e program args...`: every word after -e goes to the program as it is,
// through no shell). nullopt when the desktop has no terminal emulator.
std::optional<std::vector<std::string>> InTerminal(std::vector<std::string> command);

// An application entry that can run: not hidden, its TryExec and its program present, and a
// terminal emulator there when the entry asks for a terminal.
bool IsLaunchable(const DesktopEntry& entry);

// The command for opening one target: field codes expanded (%f with the local file when there
// is one, %u with the URL); the target is appended when Exec names none. An entry with
// Terminal=true gets the terminal emulator in front (nullopt when there is none).
std::optional<std::vector<std::string>>
CommandFor(const DesktopEntry& entry, const std::string& url, const std::string& localFile);

// The command in the form a Windows registry holds it: the program's full path in quotes, its
// arguments, and "%1" where the target goes (in quotes when it is a whole argument). A command
// that names no target gets none. Like CommandFor, a terminal entry's command starts with the
// terminal emulator and -e.
std::optional<std::u16string> RegistryCommandFor(const DesktopEntry& entry);

} // namespace winplat
