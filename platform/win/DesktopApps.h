// The desktop's applications: which one opens a kind of file or URL, chosen as the
// freedesktop.org MIME applications rules choose it (the lists xdg-mime and the desktops write).
#pragma once

#include "platform/win/DesktopEntry.h"

#include <optional>
#include <string>

namespace winplat
{

// The installed entry with this desktop file id, searched in the data directories in order.
std::optional<DesktopEntry> FindDesktopEntry(const std::string& id);

// The launchable application the desktop opens this MIME type with ("text/html",
// "x-scheme-handler/mailto"): the defaults of the mimeapps.list files in precedence order,
// then the added associations, then the applications that declare the type; for a type with
// none, its parent types in turn.
std::optional<DesktopEntry> DefaultApplicationFor(const std::string& mimeType);

} // namespace winplat
