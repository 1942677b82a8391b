// The desktop's applications: which one opens a kind of file or URL, chosen as the
// freedesktop.org MIME applications rules choose it (the lists xdg-mime and the desktops write).
#pragma once

#include "platform/win/DesktopEntry.h"

#include <optional>
#include <string>
#include <vector>

namespace winplat
{

// The installed entry with this desktop file id, searched in the data directories in order.
std::optional<DesktopEntry> FindDesktopEntry(const std::string& id);

// The launchable application associated with exactly this MIME type ("text/html",
// "x-scheme-handler/mailto"): the defaults of the mimeapps.list files in precedence order,
// then the added associations, then the applications that declare the type, leaving out
// removed associations. Parent types are not asked.
std::optional<DesktopEntry> AssociatedApplication(const std::string& mimeType);

// The application the desktop opens a file of this MIME type with: the type's own
// associations, then, for a type with none, its parent types' in turn (a C source file opens
// in the text editor). A URL scheme's type has no parents.
std::optional<DesktopEntry> DefaultApplicationFor(const std::string& mimeType);

// The command that opens a URL of this scheme (lower case, not "file"), chosen as xdg-open
// chooses it: the application associated with x-scheme-handler/<scheme>; for http and https
// then the one associated with text/html, and then the desktop's web browser (WebBrowser.h).
// A program found only through a parent type never opens a URL: a text editor is no handler
// of http. nullopt when nothing fits.
std::optional<std::vector<std::string>> CommandForUrl(const std::string& url,
                                                      const std::string& scheme);

} // namespace winplat
