// Per-user numbers under the application's registry key, as the user set them in the platform
// configuration.
#include "platform/afx/Afx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

// Each case gives the line written under the Settings section and the value GetProfileInt must
// give when its default is 8.
struct ProfileIntCase
{
    const char* name;
    const char* line; // under the Settings key; null: nothing set
    UINT expected;
};

class ProfileInt : public testing::TestWithParam<ProfileIntCase>
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so each test works in a fresh directory of its
        // own.
        char dir[] = "/tmp/qm-profile-int-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        // The layer reads its configuration from the file this variable names; the config.ini
        // written by the tests is that file.
        setenv("WINPLAT_CONFIG", (m_dir + "/config.ini").c_str(), 1);
        setenv("WINPLAT_QUIET", "1", 1);
    }
    void TearDown() override
    {
        unsetenv("WINPLAT_CONFIG");
        unsetenv("WINPLAT_QUIET");
        // The file is removed before its directory, because removing a directory fails while it
        // still has entries.
        std::remove((m_dir + "/config.ini").c_str());
        std::remove(m_dir.c_str());
    }
    void Write(const std::string& text) const { std::ofstream(m_dir + "/config.ini") << text; }

    std::string m_dir;
};

} // namespace

TEST_P(ProfileInt, ReadsTheValueOrGivesTheDefault)
{
    const ProfileIntCase& c = GetParam();
    // With the application name and a registry key, the section looked up is
    // HKEY_CURRENT_USER\Software\<key>\<application>\Settings.
    CWinApp app(u"Tool");
    app.SetRegistryKey(u"Maker Inc");
    // The key's path is written in another case than the program asks for it.
    std::string text = "[machine]\ndns_domain = corp.example.test\n"
                       "[HKEY_CURRENT_USER\\SOFTWARE\\maker inc\\Tool\\Settings]\n";
    if (c.line != nullptr)
        text += std::string(c.line) + "\n";
    // A neighbouring program's section also holds Probes. It must not be picked up, so the section
    // has to match the whole path.
    text += "[HKEY_CURRENT_USER\\Software\\Maker Inc\\Other Tool\\Settings]\nProbes = 99\n";
    Write(text);
    EXPECT_EQ(app.GetProfileInt(u"Settings", u"Probes", 8), c.expected);
}

// The value name matches regardless of case. A 0x prefix reads as hexadecimal, and the dword: form
// is hexadecimal as well (0000000c is 12). Text, trailing words, an empty value and a number
// beyond the 32-bit UINT range all fall back to the default 8.
INSTANTIATE_TEST_SUITE_P(Values, ProfileInt,
                         testing::Values(ProfileIntCase{"not_set", nullptr, 8},
                                         ProfileIntCase{"decimal", "Probes = 16", 16},
                                         ProfileIntCase{"hexadecimal", "probes = 0x20", 32},
                                         ProfileIntCase{"reg_file_dword", "Probes = dword:0000000c",
                                                        12},
                                         ProfileIntCase{"not_a_number", "Probes = sixteen", 8},
                                         ProfileIntCase{"trailing_text", "Probes = 16 probes", 8},
                                         ProfileIntCase{"empty", "Probes =", 8},
                                         ProfileIntCase{"too_large", "Probes = 99999999999", 8}),
                         [](const testing::TestParamInfo<ProfileIntCase>& i)
                         { return i.param.name; });

// Without a registry key the program keeps no settings of its own.
TEST_F(ProfileInt, NoRegistryKeyGivesTheDefault)
{
    CWinApp app(u"Tool");
    // With no SetRegistryKey, even a section under Software\<application> is not read.
    Write("[HKEY_CURRENT_USER\\Software\\Tool\\Settings]\nProbes = 16\n");
    EXPECT_EQ(app.GetProfileInt(u"Settings", u"Probes", 8), 8u);
}
