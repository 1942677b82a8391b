// The desktop's web browser, for a web page that no application is associated with: what
// xdg-open and Debian's sensible-browser fall back on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winplat
{

// The commands a BROWSER value names for a URL, in order: the value is a colon-separated list
// of commands, each split at blanks (no quoting, as xdg-open reads it); "%s" in a command
// stands for the URL and "%%" for a percent sign, and a command without "%s" gets the URL as
// its last argument. Empty commands are left out.
std::vector<std::vector<std::string>> BrowserVariableCommands(std::string_view value,
                                                              const std::string& url);

// The command that opens the URL in the desktop's web browser: when BROWSER is set, the first
// of its commands whose program is installed and no other; else x-www-browser (Debian's choice
// of browser for a graphical session), else the first installed browser that xdg-open knows
// of. A browser for text terminals runs inside the terminal emulator and is passed over when
// there is none. nullopt when there is no browser.
std::optional<std::vector<std::string>> WebBrowserCommand(const std::string& url);

} // namespace winplat
