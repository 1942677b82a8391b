// Where the user's configuration and data live, with and without HOME and the XDG variables:
// never a folder shared with other users.
#include "platform/base/HomeDirectory.h"
#include "platform/base/PlatformConfig.h"
#include "platform/base/XdgFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace
{

// Sets or removes one environment variable for the test's duration.
class ScopedEnv final
{
public:
    // m_name keeps only the pointer, so names must outlive the object; the string literals used
    // here do.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    // Empty when the variable was unset, so the destructor can tell unset from empty and restore
    // either exactly.
    std::optional<std::string> m_old;
};

std::string AccountHome()
{
    const passwd* pw = ::getpwuid(::getuid());
    // Empty when the account has no password entry or no home field.
    return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "";
}

struct DirsCase
{
    const char* name;
    const char* home;
    const char* xdgConfig;
    const char* xdgData;
    std::string config; // "~" stands for the account's home from the password database
    std::string data;
};

class BaseDirectories : public ::testing::TestWithParam<DirsCase>
{
};

std::string Expand(const std::string& s)
{
    // Replaces only a leading ~, turning "~/.config" into the account home followed by /.config.
    return s.starts_with("~") ? AccountHome() + s.substr(1) : s;
}

TEST_P(BaseDirectories, FollowTheEnvironmentElseTheAccount)
{
    const DirsCase& c = GetParam();
    // Without an account home the ~ cases would compare against relative paths, so the test stops
    // here.
    ASSERT_FALSE(AccountHome().empty());
    ScopedEnv home("HOME", c.home), config("XDG_CONFIG_HOME", c.xdgConfig),
        data("XDG_DATA_HOME", c.xdgData), named("WINPLAT_CONFIG", nullptr);
    EXPECT_EQ(winplat::ConfigHome(), Expand(c.config));
    EXPECT_EQ(winplat::DataHome(), Expand(c.data));
    EXPECT_EQ(winplat::PlatformConfig::Path(), Expand(c.config) + "/winplat/config.ini");
}

// Relative or empty XDG values are ignored in favour of HOME; a missing, empty or relative HOME
// falls back to the account's home; absolute XDG values win even without HOME.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseDirectories,
    ::testing::Values(
        DirsCase{"HomeOnly", "/h", nullptr, nullptr, "/h/.config", "/h/.local/share"},
        DirsCase{"XdgSet", "/h", "/x/conf", "/x/data", "/x/conf", "/x/data"},
        DirsCase{"XdgRelativeIgnored", "/h", "conf", "data", "/h/.config", "/h/.local/share"},
        DirsCase{"XdgEmptyIgnored", "/h", "", "", "/h/.config", "/h/.local/share"},
        DirsCase{"NoHome", nullptr, nullptr, nullptr, "~/.config", "~/.local/share"},
        DirsCase{"EmptyHome", "", nullptr, nullptr, "~/.config", "~/.local/share"},
        DirsCase{"RelativeHome", "somewhere", nullptr, nullptr, "~/.config", "~/.local/share"},
        DirsCase{"NoHomeButXdg", nullptr, "/x/conf", "/x/data", "/x/conf", "/x/data"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformConfigPath, NamedFileComesFirst)
{
    // HOME is removed to show that a named file needs no home directory at all.
    ScopedEnv named("WINPLAT_CONFIG", "/etc/some.ini"), home("HOME", nullptr);
    EXPECT_EQ(winplat::PlatformConfig::Path(), "/etc/some.ini");
}

TEST(XdgFolders, CurrentReadsTheEnvironment)
{
    ScopedEnv home("HOME", "/h"), config("XDG_CONFIG_HOME", "relative"),
        data("XDG_DATA_HOME", "/x/data"), configDirs("XDG_CONFIG_DIRS", "/c1:/c2"),
        dataDirs("XDG_DATA_DIRS", nullptr);
    const winplat::XdgFolders folders = winplat::XdgFolders::Current();
    // The relative XDG_CONFIG_HOME is ignored, so the value comes from HOME.
    EXPECT_EQ(folders.configHome, "/h/.config");
    EXPECT_EQ(folders.dataHome, "/x/data");
    // XDG_CONFIG_DIRS is split at each colon, keeping its order.
    EXPECT_EQ(folders.configDirs, (std::vector<std::string>{"/c1", "/c2"}));
    // An unset XDG_DATA_DIRS gives these two defaults.
    EXPECT_EQ(folders.dataDirs, (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
}

} // namespace
