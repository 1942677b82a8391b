#include "platform/base/HomeDirectory.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace winplat
{

namespace
{
std::string BaseDirectory(const char* variable, const char* underHome)
{
    if (const char* x = std::getenv(variable); x != nullptr && *x == '/')
        return x;
    const std::string home = HomeDirectory();
    return home.empty() ? std::string() : home + underHome;
}
} // namespace

std::string HomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

std::string ConfigHome()
{
    return BaseDirectory("XDG_CONFIG_HOME", "/.config");
}

std::string DataHome()
{
    return BaseDirectory("XDG_DATA_HOME", "/.local/share");
}

} // namespace winplat
