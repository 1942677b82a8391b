// The installed program: `cmake --install` into a scratch prefix gives exactly the program, its
// desktop entry, its icon, its manual page, its copyright file and changelog, each of them sound;
// the Debian package holds the same files, depends on the libraries the program links and passes
// lintian without errors.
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

#include <unistd.h>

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
    "share/doc/quillmere/changelog.Debian.gz",
    "share/doc/quillmere/copyright",
    "share/icons/hicolor/16x16/apps/quillmere.png",
    "share/icons/hicolor/256x256/apps/quillmere.png",
    "share/man/man1/quillmere.1.gz",
};

#ifdef QM_INSTRUMENTED_BUILD
constexpr bool kPackagedBuild = false;
#else
constexpr bool kPackagedBuild = true;
#endif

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

// What in a gzip file's header (RFC 1952: ID1 ID2 CM FLG MTIME XFL OS) keeps it from being
// Debian's `gzip -9n` output, which is the same bytes for the same text on every build; empty
// when nothing does.
std::string GzipHeaderFault(const std::string& bytes)
{
    if (bytes.size() < 18 || bytes.compare(0, 3, "\x1f\x8b\x08") != 0)
        return "not a gzip file";
    const auto flags = static_cast<unsigned char>(bytes[3]);
    if ((flags & 0x08) != 0)
        return "the header names the file";
    if (bytes.compare(4, 4, std::string(4, '\0')) != 0)
        return "the header holds a time";
    if (bytes[8] != 2)
        return "not compressed at the highest level";
    return {};
}

// The paragraphs of a file in Debian's control syntax (a copyright file, dpkg-parsechangelog's
// output): field name to value, continuation lines kept after a newline with their leading blank
// removed.
std::vector<std::map<std::string, std::string>> Paragraphs(const std::string& text)
{
    std::vector<std::map<std::string, std::string>> paragraphs;
    std::istringstream in(text);
    std::string line;
    std::string* last = nullptr;
    bool blank = true;
    while (std::getline(in, line))
    {
        if (line.find_first_not_of(" \t") == std::string::npos)
        {
            blank = true;
            last = nullptr;
            continue;
        }
        if (blank)
            paragraphs.emplace_back();
        blank = false;
        if ((line[0] == ' ' || line[0] == '\t') && last != nullptr)
            *last += "\n" + line.substr(1);
        else if (const auto colon = line.find(':'); colon != std::string::npos)
        {
            const size_t value = line.find_first_not_of(' ', colon + 1);
            last = &paragraphs.back()[line.substr(0, colon)];
            *last = value == std::string::npos ? "" : line.substr(value);
        }
    }
    return paragraphs;
}

std::string Field(const std::map<std::string, std::string>& paragraph, const std::string& name)
{
    const auto it = paragraph.find(name);
    return it != paragraph.end() ? it->second : "";
}

// Year and holder of the About box's notice ("Copyright (C) 2010 Maker All rights reserved.").
std::string AboutBoxCopyright()
{
    const winplat::DialogTemplate* about = winplat::FindDialogTemplate(IDD_ABOUT);
    if (about == nullptr)
        return {};
    for (const winplat::DialogItemTemplate& item : about->items)
    {
        std::smatch m;
        const std::string text = Utf8(item.text);
        if (item.id == IDC_NOTICE_TEXT &&
            std::regex_match(
                text, m, std::regex(R"(Copyright \(C\) ([0-9]{4}) (.+) All rights reserved\.)")))
            return m[1].str() + " " + m[2].str();
    }
    return {};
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

TEST_F(Installation, HoldsTheProgramAndWhatGoesWithItOnly)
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

TEST_F(Installation, CompressedFilesAreMadeByGzip9WithoutNameOrTime)
{
    for (const char* file :
         {"share/man/man1/quillmere.1.gz", "share/doc/quillmere/changelog.Debian.gz"})
    {
        const std::string bytes = ReadWholeFile((Prefix() / file).string());
        EXPECT_EQ(GzipHeaderFault(bytes), "") << file;
        const ProcessResult check = RunTool({"gzip", "--test", (Prefix() / file).string()});
        EXPECT_EQ(check.err, "") << file;
    }
}

TEST_F(Installation, ManualPageIsCleanAndNamesEveryOption)
{
    const fs::path page = Prefix() / "share/man/man1/quillmere.1.gz";
    const std::string source = RunTool({"gzip", "-dc", page.string()}).out;
    ASSERT_FALSE(source.empty());
    // Warnings of every kind, no output.
    ProcessOptions groffOptions;
    groffOptions.input = source;
    const ProcessResult groff = RunTool({"groff", "-man", "-ww", "-z"}, groffOptions);
    EXPECT_EQ(groff.err, "");
    // The NAME line that whatis and apropos index, read from the compressed page as man-db does.
    const ProcessResult whatis = RunTool({"lexgrog", page.string()});
    EXPECT_NE(whatis.out.find("\"quillmere - report which Exchange mailbox users"),
              std::string::npos)
        << whatis.out;

    const std::string text = ManualText(source);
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

TEST_F(Installation, CopyrightFileIsMachineReadableAndNamesTheAboutBoxsHolder)
{
    const auto paragraphs =
        Paragraphs(ReadWholeFile((Prefix() / "share/doc/quillmere/copyright").string()));
    ASSERT_GE(paragraphs.size(), 2u);
    const auto& header = paragraphs[0];
    EXPECT_EQ(Field(header, "Format"),
              "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
    EXPECT_EQ(Field(header, "Upstream-Name"), "Quillmere");

    const auto all = std::find_if(paragraphs.begin() + 1, paragraphs.end(),
                                  [](const auto& p) { return Field(p, "Files") == "*"; });
    ASSERT_NE(all, paragraphs.end()) << "no Files: * paragraph";
    const std::string holder = AboutBoxCopyright();
    ASSERT_NE(holder, "");
    EXPECT_EQ(Field(*all, "Copyright"), holder);
    // A short name, and the text either under it or in a License paragraph of its own.
    const std::string license = Field(*all, "License");
    const std::string name = license.substr(0, license.find('\n'));
    ASSERT_NE(name, "");
    const bool textHere = license.find('\n') != std::string::npos;
    const bool textApart =
        std::any_of(paragraphs.begin() + 1, paragraphs.end(),
                    [&](const auto& p)
                    { return !p.count("Files") && Field(p, "License").starts_with(name + "\n"); });
    EXPECT_TRUE(textHere || textApart) << "no text for the licence " << name;
}

TEST_F(Installation, ChangelogIsDebiansForThisVersion)
{
    const fs::path changelog = Prefix() / "share/doc/quillmere/changelog.Debian.gz";
    const ProcessResult parsed = RunTool({"dpkg-parsechangelog", "-l", changelog.string()});
    const auto paragraphs = Paragraphs(parsed.out);
    ASSERT_EQ(paragraphs.size(), 1u) << parsed.out;
    const auto& entry = paragraphs[0];
    EXPECT_EQ(Field(entry, "Source"), "quillmere");
    // The program's version and a Debian revision: a package of a release, whose changelog
    // Debian names changelog.Debian (a version without revision would want changelog.gz).
    const std::string version = Field(entry, "Version");
    const std::string release = VersionString(u"ProductVersion") + "-";
    ASSERT_TRUE(version.starts_with(release)) << version;
    EXPECT_TRUE(
        std::regex_match(version.substr(release.size()), std::regex("[0-9][A-Za-z0-9.+~]*")))
        << version;
    EXPECT_TRUE(
        std::regex_match(Field(entry, "Maintainer"), std::regex(R"([^<>]+ <[^<>@ ]+@[^<>@ ]+>)")))
        << Field(entry, "Maintainer");
    EXPECT_NE(Field(entry, "Timestamp"), "");
}

// One package made from the build for all the checks.
class DebianPackage : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!kPackagedBuild)
            return;
        s_work = std::make_unique<TempDir>("qm-deb-");
        if (!s_work->Valid())
        {
            s_error = s_work->Error();
            return;
        }
        const fs::path config = fs::path(Env("QM_BINARY_DIR")) / "CPackConfig.cmake";
        ProcessOptions options;
        options.timeout = kToolTimeout;
        // Packed by someone whose umask lets the group write: the package's modes are Debian's
        // all the same.
        const ProcessResult r =
            RunProcess({"sh", "-c", "umask 002 && exec \"$@\"", "sh", Env("QM_CPACK"), "-G", "DEB",
                        "--config", config.string(), "-B", s_work->Path()},
                       options);
        if (!r.Succeeded())
        {
            s_error = "cpack: " + r.Describe();
            return;
        }
        std::vector<fs::path> debs;
        for (const auto& entry : fs::directory_iterator(s_work->Path()))
            if (entry.path().extension() == ".deb")
                debs.push_back(entry.path());
        if (debs.size() != 1)
            s_error = "cpack made " + std::to_string(debs.size()) + " packages";
        else
            s_deb = debs[0];
    }
    static void TearDownTestSuite()
    {
        s_deb.clear();
        s_work.reset();
    }

    void SetUp() override
    {
        if (!kPackagedBuild)
            GTEST_SKIP()
                << "packages are made from plain builds, not from sanitizer or debug builds";
        ASSERT_EQ(s_error, "");
    }

    static fs::path Deb() { return s_deb; }
    static fs::path Work() { return s_work->Path(); }

    // The control fields of the package.
    static std::map<std::string, std::string> Control()
    {
        const auto paragraphs = Paragraphs(RunTool({"dpkg-deb", "--field", Deb().string()}).out);
        return paragraphs.size() == 1 ? paragraphs[0] : std::map<std::string, std::string>{};
    }

private:
    static std::unique_ptr<TempDir> s_work;
    static fs::path s_deb;
    static std::string s_error;
};
std::unique_ptr<TempDir> DebianPackage::s_work;
fs::path DebianPackage::s_deb;
std::string DebianPackage::s_error;

TEST_F(DebianPackage, HoldsTheInstalledFilesAndDependsOnTheLinkedLibraries)
{
    const auto control = Control();
    EXPECT_EQ(Field(control, "Package"), "quillmere");
    EXPECT_TRUE(Field(control, "Version").starts_with(VersionString(u"ProductVersion") + "-"))
        << Field(control, "Version");
    EXPECT_EQ(Deb().filename().string(), "quillmere_" + Field(control, "Version") + "_" +
                                             Field(control, "Architecture") + ".deb");
    EXPECT_EQ(Field(control, "Section"), "admin");
    EXPECT_EQ(Field(control, "Priority"), "optional");
    // dpkg-shlibdeps found the libraries the program links, and no test library.
    const std::string depends = Field(control, "Depends");
    for (const char* lib : {"libqt6widgets6 ", "libqt6gui6 ", "libqt6core6 ", "libldap-",
                            "libsqlite3-0 ", "libc6 ", "libstdc++6 "})
        EXPECT_NE(depends.find(lib), std::string::npos) << lib << " missing: " << depends;
    for (const char* lib : {"gtest", "gmock", "benchmark"})
        EXPECT_EQ(depends.find(lib), std::string::npos) << depends;
    // The dialog font the templates are measured for.
    EXPECT_NE(depends.find("fonts-cantarell | fonts-dejavu-extra"), std::string::npos) << depends;

    // Owned by root, directories 0755, the program 0755 and every other file 0644.
    std::istringstream contents(RunTool({"dpkg-deb", "--contents", Deb().string()}).out);
    for (std::string line; std::getline(contents, line);)
    {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        fields >> mode >> owner >> size >> date >> time >> path;
        const std::string expectedMode = mode.starts_with("d")           ? "drwxr-xr-x"
                                         : path == "./usr/bin/quillmere" ? "-rwxr-xr-x"
                                                                         : "-rw-r--r--";
        EXPECT_EQ(mode, expectedMode) << line;
        EXPECT_EQ(owner, "root/root") << line;
    }

    // The same files as an installation into /usr.
    const fs::path root = Work() / "root";
    RunTool({"dpkg-deb", "--extract", Deb().string(), root.string()});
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

TEST_F(DebianPackage, VersionAndMaintainerAreThoseOfItsChangelog)
{
    const fs::path root = Work() / "changelog";
    RunTool({"dpkg-deb", "--extract", Deb().string(), root.string()});
    const ProcessResult parsed =
        RunTool({"dpkg-parsechangelog", "-l",
                 (root / "usr/share/doc/quillmere/changelog.Debian.gz").string()});
    const auto entry = Paragraphs(parsed.out);
    ASSERT_EQ(entry.size(), 1u) << parsed.out;
    const auto control = Control();
    EXPECT_EQ(Field(control, "Version"), Field(entry[0], "Version"));
    EXPECT_EQ(Field(control, "Maintainer"), Field(entry[0], "Maintainer"));
}

// Whether a program of that name is on the PATH.
bool OnPath(const std::string& name)
{
    std::istringstream path(Env("PATH"));
    std::string dir;
    while (std::getline(path, dir, ':'))
        if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0)
            return true;
    return false;
}

TEST_F(DebianPackage, LintianFindsNoErrors)
{
    if (!OnPath("lintian"))
        GTEST_SKIP() << "lintian is not installed (tools/setup-debian installs it)";
    ProcessOptions options;
    options.timeout = kToolTimeout;
    const ProcessResult r = RunProcess({"lintian", "--fail-on", "error", Deb().string()}, options);
    std::vector<std::string> errors;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("E: "))
            errors.push_back(line);
    EXPECT_TRUE(errors.empty()) << r.out;
    // No errors and yet a failure is lintian itself failing: a package it could not check.
    EXPECT_TRUE(r.Succeeded()) << r.Describe() << "\n" << r.err;
}

} // namespace
