// Where the user's own files live, as the XDG base directories define it.
#pragma once

#include <string>

namespace winplat
{

// The user's home: $HOME, else the home directory of the user's account (a service or a cron job
// may run without HOME). Empty when neither is known.
std::string HomeDirectory();

// $XDG_CONFIG_HOME, else <home>/.config; $XDG_DATA_HOME, else <home>/.local/share. A relative
// XDG value is ignored, as the XDG base directory rules ask (XdgFolders.h). Empty when there is
// no home.
std::string ConfigHome();
std::string DataHome();

} // namespace winplat
