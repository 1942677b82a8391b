// The installed program: `cmake --install` into a scratch prefix gives exactly the program, its
// desktop entry, its icon and its manual page, each of them sound; the Debian package holds the
// same files and depends on the libraries the program links.
#include "platform/win/Resources.h"
#include "res/resource.h"
#include "tests/util/ProcessRunner.h"
#include "tests/util/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using qmtest::ProcessOptions;
using qmtest::ProcessResult;
using qmtest::ReadWholeFile;
using qmtest::RunProcess;
using qmtest::TempDir;

constexpr std::chrono::seconds kToolTimeout{180};

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Relative to the prefix: every file an installation holds, and nothing else.
const std::set<std::string> kInstalledFiles = {
    "bin/quillmere",
    "lib/winplat/windows/winhlp32.exe",
    "share/applications/quillmere.desktop",
    "share/icons/hicolor/16x16/apps/quillmere.png",
    "share/icons/hicolor/256x256/apps/quillmere.png",
    "share/man/man1/quillmere.1",
};

std::set<std::string> FilesUnder(const fs::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.insert(fs::relative(entry.path(), root).string());
    return files;
}

std::string Utf8(std::u16string_view s)
{
    std::string out;
    for (char16_t c : s)
        out += static_cast<char>(c); // the version strings are ASCII
    return out;
}

std::string VersionString(std::u16string_view key)
{
    const winplat::ResourceTable* table = winplat::Resources();
    if (table == nullptr)
        return {};
    for (const auto& [k, v] : table->version.strings)
        if (k == key)
            return Utf8(v);
    return {};
}

// Width and height from a PNG's header; 0 x 0 when it is not a PNG.
std::pair<unsigned, unsigned> PngSize(const std::string& bytes)
{
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto be32 = [&](size_t at)
    {
        unsigned v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// Key=value lines of a desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> DesktopEntry(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line))
    {
        if (!line.empty() && line[0] == '[')
            inGroup = line == "[Desktop Entry]";
        else if (const auto eq = line.find('='); inGroup && eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// The manual page's source with the escapes of the words it names undone: "\-" is "-", "\e" is
// a backslash.
std::string ManualText(const std::string& source)
{
    std::string text = std::regex_replace(source, std::regex(R"(\\-)"), "-");
    return std::regex_replace(text, std::regex(R"(\\e)"), "\\");
}

// Output of a tool's run, failing the test when the tool did not succeed.
ProcessResult RunTool(const std::vector<std::string>& argv, ProcessOptions options = {})
{
    options.timeout = kToolTimeout;
    ProcessResult r = RunProcess(argv, options);
    EXPECT_TRUE(r.Succeeded()) << argv[0] << ": " << r.Describe();
    return r;
}

// Options for the program as a user without a display starts it.
ProcessOptions WithoutDisplay()
{
    ProcessOptions options;
    options.environment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    return options;
}

class Installation : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_prefix = std::make_unique<TempDir>("qm-install-");
        ASSERT_TRUE(s_prefix->Valid()) << s_prefix->Error();
        // Stripped, as the package installs it.
        ProcessOptions options;
        options.timeout = kToolTimeout;
        const ProcessResult r = RunProcess({Env("QM_CMAKE"), "--install", Env("QM_BINARY_DIR"),
                                            "--prefix", s_prefix->Path(), "--strip"},
                                           options);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
    }
    static void TearDownTestSuite() { s_prefix.reset(); }

    static fs::path Prefix() { return s_prefix->Path(); }

    static std::unique_ptr<TempDir> s_prefix;
};
std::unique_ptr<TempDir> Installation::s_prefix;

TEST_F(Installation, HoldsTheProgramItsDesktopEntryIconAndManualPageOnly)
{
    EXPECT_EQ(FilesUnder(Prefix()), kInstalledFiles);
    const fs::perms perms = fs::status(Prefix() / "bin/quillmere").permissions();
    EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none);
}

TEST_F(Installation, ProgramPrintsTheVersionOfItsVersionResourceWithoutADisplay)
{
    const std::string expected =
        VersionString(u"ProductName") + " " + VersionString(u"ProductVersion") + "\n";
    ASSERT_NE(VersionString(u"ProductVersion"), "");
    const ProcessResult r =
        RunTool({(Prefix() / "bin/quillmere").string(), "--version"}, WithoutDisplay());
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
}

TEST_F(Installation, VersionIntoAFullDeviceIsAFailure)
{
    ProcessOptions options = WithoutDisplay();
    options.timeout = kToolTimeout;
    const ProcessResult r = RunProcess(
        {"sh", "-c", "exec \"$0\" --version >/dev/full", (Prefix() / "bin/quillmere").string()},
        options);
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    EXPECT_NE(r.err.find("Could not write the version"), std::string::npos) << r.err;
}

TEST_F(Installation, ProgramLooksNowhereIntoTheBuild)
{
    const fs::path program = Prefix() / "bin/quillmere";
    const ProcessResult dynamic = RunTool({"readelf", "--dynamic", program.string()});
    EXPECT_EQ(dynamic.out.find("RPATH"), std::string::npos) << dynamic.out;
    EXPECT_EQ(dynamic.out.find("RUNPATH"), std::string::npos) << dynamic.out;
#ifdef QM_INSTRUMENTED_BUILD
    GTEST_SKIP() << "sanitizer and debug builds name their source files in the program";
#else
    const std::string bytes = ReadWholeFile(program.string());
    ASSERT_FALSE(bytes.empty());
    for (const std::string& dir : {Env("QM_SOURCE_DIR"), Env("QM_BINARY_DIR")})
    {
        ASSERT_FALSE(dir.empty());
        EXPECT_EQ(bytes.find(dir), std::string::npos) << "the program names " << dir;
    }
#endif
}

TEST_F(Installation, DesktopEntryIsValidAndStartsTheInstalledProgram)
{
    const fs::path entry = Prefix() / "share/applications/quillmere.desktop";
    const ProcessResult r = RunTool({"desktop-file-validate", entry.string()});
    EXPECT_EQ(r.out + r.err, "") << "desktop-file-validate has remarks";

    const auto keys = DesktopEntry(ReadWholeFile(entry.string()));
    EXPECT_EQ(keys.count("Type") ? keys.at("Type") : "", "Application");
    EXPECT_EQ(keys.count("Name") ? keys.at("Name") : "", "Quillmere");
    EXPECT_FALSE(keys.count("Comment") ? keys.at("Comment").empty() : true);
    EXPECT_EQ(keys.count("Categories") ? keys.at("Categories") : "", "System;");
    // Exec names the program on the PATH; Icon the theme icon installed beside it.
    ASSERT_TRUE(keys.count("Exec"));
    EXPECT_TRUE(fs::exists(Prefix() / "bin" / keys.at("Exec"))) << keys.at("Exec");
    ASSERT_TRUE(keys.count("Icon"));
    EXPECT_TRUE(
        fs::exists(Prefix() / "share/icons/hicolor/256x256/apps" / (keys.at("Icon") + ".png")));
}

TEST_F(Installation, ThemeIconsAreTheImagesOfTheProgramsOwnIcon)
{
    const winplat::IconResource* icon = winplat::FindIcon(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    ASSERT_FALSE(icon->images.empty());
    std::set<std::string> expected;
    for (const winplat::ImageData& image : icon->images)
    {
        const std::string bytes(reinterpret_cast<const char*>(image.data), image.size);
        const auto [width, height] = PngSize(bytes);
        ASSERT_GT(width, 0u);
        EXPECT_EQ(width, height);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string file = "share/icons/hicolor/" + size + "/apps/quillmere.png";
        expected.insert(file);
        EXPECT_EQ(ReadWholeFile((Prefix() / file).string()), bytes) << file;
    }
    std::set<std::string> installed;
    for (const std::string& file : FilesUnder(Prefix()))
        if (file.starts_with("share/icons/"))
            installed.insert(file);
    EXPECT_EQ(installed, expected);
}

TEST_F(Installation, ManualPageIsCleanAndNamesEveryOption)
{
    const fs::path page = Prefix() / "share/man/man1/quillmere.1";
    // Warnings of every kind, no output.
    const ProcessResult groff = RunTool({"groff", "-man", "-ww", "-z", page.string()});
    EXPECT_EQ(groff.err, "");
    // The NAME line that whatis and apropos index.
    const ProcessResult whatis = RunTool({"lexgrog", page.string()});
    EXPECT_NE(whatis.out.find("\"quillmere - report which Exchange mailbox users"),
              std::string::npos)
        << whatis.out;

    const std::string text = ManualText(ReadWholeFile(page.string()));
    EXPECT_EQ(text.find("@QM_"), std::string::npos) << "a placeholder was left";
    EXPECT_NE(text.find("Quillmere " + VersionString(u"ProductVersion")), std::string::npos);
    std::vector<std::string> words = {"--report",
                                      "--server",
                                      "--user",
                                      "DOMAIN",
                                      "--profile",
                                      "--password-file",
                                      "--help",
                                      "--version",
                                      "QUILLMERE_PASSWORD",
                                      "ost.csv",
                                      "non-ost.csv",
                                      "errors.csv",
                                      ".config/winplat/config.ini",
                                      ".local/share/winplat/profiles.db",
                                      "WINPLAT_CONFIG"};
    // Whatever else the program's own help names must be here too.
    const ProcessResult help =
        RunProcess({(Prefix() / "bin/quillmere").string(), "--help"}, WithoutDisplay());
    if (help.Succeeded())
    {
        const std::regex option(R"(--[a-z][a-z-]*)");
        for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option);
             it != std::sregex_iterator(); ++it)
            words.push_back(it->str());
    }
    for (const std::string& word : words)
        EXPECT_NE(text.find(word), std::string::npos) << "the manual page does not name " << word;
    ASSERT_NE(text.find(".SH EXIT STATUS"), std::string::npos);
    const std::string exits = text.substr(text.find(".SH EXIT STATUS"));
    for (const char* status : {"\n.B 0\n", "\n.B 1\n", "\n.B 2\n", "\n.B 3\n"})
        EXPECT_NE(exits.find(std::string(".TP") + status), std::string::npos)
            << "exit status" << status;
}

TEST(DebianPackage, HoldsTheInstalledFilesAndDependsOnTheLinkedLibraries)
{
#ifdef QM_INSTRUMENTED_BUILD
    GTEST_SKIP() << "packages are made from plain builds, not from sanitizer or debug builds";
#endif
    TempDir work("qm-deb-");
    ASSERT_TRUE(work.Valid()) << work.Error();
    const fs::path config = fs::path(Env("QM_BINARY_DIR")) / "CPackConfig.cmake";
    RunTool({Env("QM_CPACK"), "-G", "DEB", "--config", config.string(), "-B", work.Path()});
    std::vector<fs::path> debs;
    for (const auto& entry : fs::directory_iterator(work.Path()))
        if (entry.path().extension() == ".deb")
            debs.push_back(entry.path());
    ASSERT_EQ(debs.size(), 1u);
    const std::string deb = debs[0].string();
    EXPECT_TRUE(debs[0].filename().string().starts_with("quillmere_" +
                                                        VersionString(u"ProductVersion") + "_"))
        << deb;

    const ProcessResult fields =
        RunTool({"dpkg-deb", "--field", deb, "Package", "Version", "Section", "Depends"});
    EXPECT_NE(fields.out.find("Package: quillmere\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Version: " + VersionString(u"ProductVersion") + "\n"),
              std::string::npos)
        << fields.out;
    // dpkg-shlibdeps found the libraries the program links, and only those.
    for (const char* lib : {"libqt6widgets6 ", "libqt6gui6 ", "libqt6core6 ", "libldap-",
                            "libsqlite3-0 ", "libc6 ", "libstdc++6 "})
        EXPECT_NE(fields.out.find(lib), std::string::npos) << lib << " missing: " << fields.out;
    for (const char* lib : {"gtest", "gmock", "benchmark"})
        EXPECT_EQ(fields.out.find(lib), std::string::npos) << fields.out;

    // The same files as an installation into /usr.
    const fs::path root = fs::path(work.Path()) / "root";
    RunTool({"dpkg-deb", "--extract", deb, root.string()});
    std::set<std::string> expected;
    for (const std::string& file : kInstalledFiles)
        expected.insert("usr/" + file);
    EXPECT_EQ(FilesUnder(root), expected);
    const ProcessResult sections =
        RunTool({"readelf", "--sections", (root / "usr/bin/quillmere").string()});
    EXPECT_EQ(sections.out.find(".debug_info"), std::string::npos) << "the program is not stripped";
    const ProcessResult version =
        RunTool({(root / "usr/bin/quillmere").string(), "--version"}, WithoutDisplay());
    EXPECT_EQ(version.out, "Quillmere " + VersionString(u"ProductVersion") + "\n");
}

} // namespace
