// The XDG base directories: where the user's configuration and data go, and the system's folders
// looked in after them. A variable that is unset or empty, or a relative path, stands for the
// default: $HOME/.config, $HOME/.local/share, /etc/xdg, /usr/local/share:/usr/share. In the
// lists, empty and relative entries are left out, and a list with nothing left is the default.
#pragma once

#include <string>
#include <vector>

namespace winplat
{

struct XdgVariables
{
    // The values of XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CONFIG_DIRS and XDG_DATA_DIRS; empty when
    // unset.
    std::string configHome;
    std::string dataHome;
    std::string configDirs;
    std::string dataDirs;
    // The user's home (HomeDirectory()); empty when there is none.
    std::string home;

    // This process's.
    static XdgVariables FromEnvironment();
};

struct XdgFolders
{
    std::string configHome; // empty when it would be under a home there is not
    std::string dataHome;
    std::vector<std::string> configDirs; // in order of preference
    std::vector<std::string> dataDirs;

    static XdgFolders Resolve(const XdgVariables& variables);
    static XdgFolders Current() { return Resolve(XdgVariables::FromEnvironment()); }

    // Where to look for a file, first to last: the user's folder (when there is one), then the
    // system's.
    std::vector<std::string> ConfigSearchPath() const;
    std::vector<std::string> DataSearchPath() const;
};

} // namespace winplat
