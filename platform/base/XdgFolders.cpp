/*
 * Resolves the XDG base folders from four environment variables and the home folder.
 * FromEnvironment reads the variables and asks for the home only when a user folder will need it.
 * Resolve turns those values into folders. A user folder is its variable when that is an absolute
 * path, and otherwise a fixed suffix under the home. A system list keeps its absolute
 * colon-separated entries, or falls back to defaults when none are left. The search paths put the
 * user folder before the system folders.
 */
#include "platform/base/XdgFolders.h"

#include "platform/base/HomeDirectory.h"

#include <cstdlib>

namespace winplat
{

namespace
{

bool IsAbsolute(const std::string& path)
{
    // Only a leading '/' counts as absolute, and an empty string never does, so unset variables
    // fall through to the defaults.
    return !path.empty() && path.front() == '/';
}

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string UserFolder(const std::string& value, const std::string& home, const char* underHome)
{
    if (IsAbsolute(value))
        return value;
    // With no home there is no user folder at all: the result is empty, never a bare "/.config".
    return home.empty() ? std::string() : home + underHome;
}

std::vector<std::string> SystemFolders(const std::string& value, std::vector<std::string> defaults)
{
    std::vector<std::string> folders;
    size_t from = 0;
    // The test is <= and not < so that the text after the last colon is split too. For "/a::b:"
    // the pieces are "/a", "", "b" and "", and only "/a" is kept. An empty value yields one empty
    // piece and so gives the defaults.
    while (from <= value.size())
    {
        size_t colon = value.find(':', from);
        if (colon == std::string::npos)
            colon = value.size();
        std::string folder = value.substr(from, colon - from);
        if (IsAbsolute(folder))
            folders.push_back(std::move(folder));
        from = colon + 1;
    }
    return folders.empty() ? defaults : folders;
}

std::vector<std::string> SearchPath(const std::string& user, const std::vector<std::string>& system)
{
    std::vector<std::string> path;
    // An empty user folder is left out, so the path holds only the system folders.
    if (!user.empty())
        path.push_back(user);
    path.insert(path.end(), system.begin(), system.end());
    return path;
}

} // namespace

XdgVariables XdgVariables::FromEnvironment()
{
    XdgVariables variables{Variable("XDG_CONFIG_HOME"),
                           Variable("XDG_DATA_HOME"),
                           Variable("XDG_CONFIG_DIRS"),
                           Variable("XDG_DATA_DIRS"),
                           {}};
    // The account database is asked only when a folder is to be under the home.
    if (!IsAbsolute(variables.configHome) || !IsAbsolute(variables.dataHome))
        variables.home = HomeDirectory();
    return variables;
}

XdgFolders XdgFolders::Resolve(const XdgVariables& variables)
{
    return {UserFolder(variables.configHome, variables.home, "/.config"),
            UserFolder(variables.dataHome, variables.home, "/.local/share"),
            SystemFolders(variables.configDirs, {"/etc/xdg"}),
            SystemFolders(variables.dataDirs, {"/usr/local/share", "/usr/share"})};
}

std::vector<std::string> XdgFolders::ConfigSearchPath() const
{
    return SearchPath(configHome, configDirs);
}

std::vector<std::string> XdgFolders::DataSearchPath() const
{
    return SearchPath(dataHome, dataDirs);
}

} // namespace winplat
