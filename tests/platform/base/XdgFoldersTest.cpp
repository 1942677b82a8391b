// The XDG base directories from the variables' values: an unset or empty variable, or a
// relative path, stands for the default.
#include "platform/base/XdgFolders.h"

#include <gtest/gtest.h>

using winplat::XdgFolders;
using winplat::XdgVariables;

namespace
{

using Folders = std::vector<std::string>;

struct XdgCase
{
    const char* name;
    // Initialised in field order, as the "Set" case shows: config home, data home, config dirs,
    // data dirs, then the home folder (e.g. "/h").
    XdgVariables variables;
    std::string configHome;
    std::string dataHome;
    Folders configDirs;
    Folders dataDirs;
};

class XdgFoldersTest : public testing::TestWithParam<XdgCase>
{
};

TEST_P(XdgFoldersTest, Resolves)
{
    const XdgCase& c = GetParam();
    const XdgFolders folders = XdgFolders::Resolve(c.variables);
    EXPECT_EQ(folders.configHome, c.configHome);
    EXPECT_EQ(folders.dataHome, c.dataHome);
    EXPECT_EQ(folders.configDirs, c.configDirs);
    EXPECT_EQ(folders.dataDirs, c.dataDirs);
}

// These are the lists used when a dirs variable is empty or keeps no absolute entry once relative
// and empty entries are dropped.
const Folders kConfigDirs{"/etc/xdg"};
const Folders kDataDirs{"/usr/local/share", "/usr/share"};

// "Set" shows entries are kept as written, trailing '/' included. "rel:/c1::/c2:" keeps "/c1" and
// "/c2". ":::" and "rel:other" leave nothing, so the defaults apply. With no home folder, the
// homes are empty unless the variables give absolute paths, and the system lists still take their
// defaults.
INSTANTIATE_TEST_SUITE_P(
    Variables, XdgFoldersTest,
    testing::Values(XdgCase{"Unset",
                            {"", "", "", "", "/h"},
                            "/h/.config",
                            "/h/.local/share",
                            kConfigDirs,
                            kDataDirs},
                    XdgCase{"Set",
                            {"/c", "/d", "/c1:/c2", "/d1:/d2/", "/h"},
                            "/c",
                            "/d",
                            {"/c1", "/c2"},
                            {"/d1", "/d2/"}},
                    XdgCase{"RelativeHomesIgnored",
                            {"c", "./d", "", "", "/h"},
                            "/h/.config",
                            "/h/.local/share",
                            kConfigDirs,
                            kDataDirs},
                    XdgCase{"RelativeAndEmptyEntriesLeftOut",
                            {"", "", "rel:/c1::/c2:", ":/d1:d2", "/h"},
                            "/h/.config",
                            "/h/.local/share",
                            {"/c1", "/c2"},
                            {"/d1"}},
                    XdgCase{"ListsWithNothingLeftAreTheDefault",
                            {"", "", "rel:other", ":::", "/h"},
                            "/h/.config",
                            "/h/.local/share",
                            kConfigDirs,
                            kDataDirs},
                    XdgCase{"NoHome", {"", "", "", "", ""}, "", "", kConfigDirs, kDataDirs},
                    XdgCase{"NoHomeButAbsoluteHomes",
                            {"/c", "/d", "", "", ""},
                            "/c",
                            "/d",
                            kConfigDirs,
                            kDataDirs}),
    [](const testing::TestParamInfo<XdgCase>& i) { return i.param.name; });

TEST(XdgFolders, SearchPathsPutTheUsersFolderFirstWhenThereIsOne)
{
    // Each search path is the user's home folder followed by the system list. Here that is the
    // configured "/c1:/c2" for config and the default data list for data.
    XdgFolders folders = XdgFolders::Resolve({"", "", "/c1:/c2", "", "/h"});
    EXPECT_EQ(folders.ConfigSearchPath(), (Folders{"/h/.config", "/c1", "/c2"}));
    EXPECT_EQ(folders.DataSearchPath(),
              (Folders{"/h/.local/share", "/usr/local/share", "/usr/share"}));

    // With no home folder and no home variables, configHome and dataHome are empty. The search
    // paths then hold only the system lists, with no empty first entry.
    folders = XdgFolders::Resolve({"", "", "", "", ""});
    EXPECT_EQ(folders.ConfigSearchPath(), kConfigDirs);
    EXPECT_EQ(folders.DataSearchPath(), kDataDirs);
}

} // namespace
