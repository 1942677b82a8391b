// Version information: the running program's own file gives its registered version resource
// through VerQueryValueW; any other file has none.
#include "platform/base/CString.h"
#include "platform/win/Module.h"
#include "platform/win/Resources.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

const winplat::ResourceTable kTable{
    {},
    {},
    {},
    {},
    {},
    {
        {3, 7, 0, 12},
        {4, 1, 2, 3},
        {
            {u"CompanyName", u"Example Ltd."},
            {u"ProductName", u"Sample"},
            {u"ProductVersion", u"4.01"},
            {u"Comments", u""},
        },
    },
};

// The table is registered for each test and unregistered after it. The last test shows that
// without it the program's own file has no block either.
class VersionInfo : public ::testing::Test
{
protected:
    void SetUp() override { winplat::RegisterResources(&kTable); }
    void TearDown() override { winplat::RegisterResources(nullptr); }

    // The block for a file, empty when it has none.
    static std::vector<DWORD> BlockOf(const std::u16string& file)
    {
        // Seeded with a nonzero value so that the check below proves the call wrote zero.
        DWORD handle = 99;
        const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
        EXPECT_EQ(handle, 0u);
        if (size == 0)
            return {};
        // Rounds the byte size up to whole DWORDs, for example 10 bytes to 3 DWORDs (12 bytes), so
        // the block is DWORD-aligned and never short.
        std::vector<DWORD> block((size + 3) / 4);
        EXPECT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, block.data()));
        return block;
    }

    static std::u16string Query(const std::vector<DWORD>& block, const char16_t* path)
    {
        LPVOID value = nullptr;
        UINT length = 0;
        // A failed lookup gives a marker, so a missing name can be told apart from a value that is
        // the empty string.
        if (!VerQueryValueW(block.data(), path, &value, &length))
            return u"<none>";
        std::u16string text(static_cast<const char16_t*>(value));
        // The reported length counts the terminating null: "4.01" gives 5, and the empty Comments
        // gives 1.
        EXPECT_EQ(length, text.size() + 1) << winplat::ToUtf8(path);
        return text;
    }
};

TEST_F(VersionInfo, FixedBlockCarriesTheFileAndProductVersions)
{
    const auto block = BlockOf(winplat::ModulePath());
    ASSERT_FALSE(block.empty());
    LPVOID value = nullptr;
    UINT length = 0;
    // The root path "\" yields the fixed-size block.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed->dwFileVersionMS, (3u << 16) | 7u);
    EXPECT_EQ(fixed->dwFileVersionLS, 12u);
    EXPECT_EQ(fixed->dwProductVersionMS, (4u << 16) | 1u);
    EXPECT_EQ(fixed->dwProductVersionLS, (2u << 16) | 3u);
    EXPECT_EQ(fixed->dwFileType, VFT_APP);

    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, sizeof(DWORD));
    // The low word is the language and the high word the code page; 0x0409 and 1200 (0x04b0)
    // together form the "040904b0" key used for the string lookups.
    const DWORD translation = *static_cast<const DWORD*>(value);
    EXPECT_EQ(translation & 0xFFFF, 0x0409u); // language
    EXPECT_EQ(translation >> 16, 1200u);      // code page
}

TEST_F(VersionInfo, StringsByNameInAnyLetterCase)
{
    const auto block = BlockOf(winplat::ModulePath());
    ASSERT_FALSE(block.empty());
    // Lookups succeed whatever the letter case of the group, the hex key or the name. Each miss
    // gives the marker, including a group path or a near match of a name.
    const struct
    {
        const char16_t* path;
        std::u16string expected;
    } cases[] = {
        {u"\\StringFileInfo\\040904b0\\ProductName", u"Sample"},
        {u"\\StringFileInfo\\040904B0\\ProductVersion", u"4.01"},
        {u"\\stringfileinfo\\040904b0\\companyname", u"Example Ltd."},
        {u"\\StringFileInfo\\040904b0\\Comments", u""},
        {u"\\StringFileInfo\\040904b0\\FileVersion", u"<none>"},    // not in the table
        {u"\\StringFileInfo\\040704b0\\ProductName", u"<none>"},    // another language
        {u"\\StringFileInfo\\040904b0", u"<none>"},                 // a group, not a value
        {u"\\StringFileInfo\\040904b0\\ProductName\\x", u"<none>"}, // below a value
        {u"\\StringFileInfo\\040904b0\\Product", u"<none>"},        // a prefix of a name
        {u"\\StringFileInfo\\040904b0\\ProductNameX", u"<none>"},   // longer than a name
    };
    for (const auto& c : cases)
        EXPECT_EQ(Query(block, c.path), c.expected) << winplat::ToUtf8(c.path);
}

TEST_F(VersionInfo, TheProgramByAnotherPathIsStillItself)
{
    const std::filesystem::path link =
        std::filesystem::temp_directory_path() / ("qm-version-link-" + std::to_string(::getpid()));
    // Clears a link left by an earlier run, because create_symlink throws if the path exists.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(winplat::ToUtf8(winplat::ModulePath()), link);
    const auto block = BlockOf(winplat::FromUtf8(link.string()));
    // Removed before the assertion, so a failing check does not leave the link behind.
    std::filesystem::remove(link);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(Query(block, u"\\StringFileInfo\\040904b0\\ProductName"), u"Sample");
}

TEST_F(VersionInfo, OtherFilesAndNoFileHaveNone)
{
    // A real file without the registered resource, a path that does not exist, and an empty path.
    for (const std::u16string file : {u"/bin/sh", u"/nonexistent/program", u""})
        EXPECT_TRUE(BlockOf(file).empty()) << winplat::ToUtf8(file);
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeW(nullptr, &handle), 0u);
}

TEST_F(VersionInfo, ShortBufferAndForeignBlockAreRefused)
{
    const std::u16string self = winplat::ModulePath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(self.c_str(), &handle);
    ASSERT_GT(size, sizeof(VS_FIXEDFILEINFO));
    // Filled with a pattern so that any write into the buffer would show.
    std::vector<DWORD> block((size + 3) / 4, 0xABABABAB);
    // One byte short of the reported size, and then no buffer at all.
    EXPECT_FALSE(GetFileVersionInfoW(self.c_str(), 0, size - 1, block.data()));
    EXPECT_FALSE(GetFileVersionInfoW(self.c_str(), 0, size, nullptr));
    // Nothing was written into a buffer that was too short.
    EXPECT_EQ(block[0], 0xABABABABu);

    LPVOID value = nullptr;
    UINT length = 0;
    // The buffer still holds only the pattern, which is not a version block, so the query is
    // refused.
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\", &value, &length));
    EXPECT_FALSE(VerQueryValueW(nullptr, u"\\", &value, &length));
}

TEST_F(VersionInfo, WithoutAVersionResourceThereIsNone)
{
    // Unregistering inside the test takes away the running program's own version resource.
    winplat::RegisterResources(nullptr);
    EXPECT_TRUE(BlockOf(winplat::ModulePath()).empty());
}

} // namespace
