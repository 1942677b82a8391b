// The report folder as others may share it: what is planted there, and what a run leaves.
#include "cli/ReportFiles.h"
#include "tests/util/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qmtest;

namespace
{

const char* const kNames[] = {"ost.csv", "non-ost.csv", "errors.csv"};
const std::string kOld = "the previous run's report\r\n";

std::vector<std::string> FilesIn(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path.c_str()))
    {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

CStringArray List(const char16_t* entry)
{
    CStringArray list;
    list.Add(CString(entry));
    return list;
}

class ReportFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Valid()) << m_dir.Error();
        ASSERT_TRUE(m_outside.Valid()) << m_outside.Error();
    }
    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
    void WriteOld() const
    {
        for (const char* name : kNames)
            std::ofstream(Path(name), std::ios::binary) << kOld;
    }
    bool Write(CReportFiles& reports, std::string& error) const
    {
        return reports.Write(List(u"/o=Corp/cn=ost"), List(u"/o=Corp/cn=non-ost"),
                             List(u"/o=Corp/cn=error -Login failed."), error);
    }
    // The new set: three regular files, each with its own entry.
    void ExpectNewSet() const
    {
        const char* entries[] = {"/o=Corp/cn=ost\r\n", "/o=Corp/cn=non-ost\r\n",
                                 "/o=Corp/cn=error -Login failed.\r\n"};
        for (int i = 0; i < 3; ++i)
        {
            struct stat st = {};
            ASSERT_EQ(::lstat(Path(kNames[i]).c_str(), &st), 0) << kNames[i];
            EXPECT_TRUE(S_ISREG(st.st_mode)) << kNames[i];
            const std::string text = ReadWholeFile(Path(kNames[i]));
            EXPECT_EQ(text.substr(text.size() - std::strlen(entries[i])), entries[i]);
        }
    }
    void ExpectOldSet() const
    {
        EXPECT_EQ(FilesIn(m_dir.Path()),
                  (std::vector<std::string>{"errors.csv", "non-ost.csv", "ost.csv"}));
        for (const char* name : kNames)
            EXPECT_EQ(ReadWholeFile(Path(name)), kOld) << name;
    }

    TempDir m_dir{"report-files"};
    TempDir m_outside{"report-files-victim"};
};

// Links planted under every name a run could once be predicted to take lead nowhere: the
// reports are written in a new folder of the run's own, and they are files, not links.
TEST_F(ReportFilesTest, PlantedLinksAreNeitherFollowedNorInstalled)
{
    const std::string victim = m_outside.Path() + "/victim";
    std::ofstream(victim) << "not the run's to change";
    const std::string pid = std::to_string(::getpid());
    for (const char* name : kNames)
        ASSERT_EQ(
            ::symlink(victim.c_str(), Path("." + std::string(name) + "." + pid + ".tmp").c_str()),
            0);

    {
        CReportFiles reports(m_dir.Path());
        std::string error;
        ASSERT_TRUE(Write(reports, error)) << error;
        const std::regex work(R"(\.quillmere\.[A-Za-z0-9]{12}\.tmp)");
        int created = 0;
        for (const std::string& name : FilesIn(m_dir.Path()))
            if (std::regex_match(name, work))
            {
                struct stat st = {};
                ASSERT_EQ(::lstat(Path(name).c_str(), &st), 0);
                EXPECT_TRUE(S_ISDIR(st.st_mode)) << name;
                EXPECT_EQ(st.st_mode & 07777, 0700u) << name;
                EXPECT_EQ(FilesIn(Path(name)),
                          (std::vector<std::string>{"errors.csv", "non-ost.csv", "ost.csv"}));
                ++created;
            }
        EXPECT_EQ(created, 1);
        ASSERT_TRUE(reports.Commit(error)) << error;
    }
    EXPECT_EQ(ReadWholeFile(victim), "not the run's to change");
    ExpectNewSet();
    // The planted links are someone else's: left where they were.
    for (const char* name : kNames)
    {
        struct stat st = {};
        EXPECT_EQ(::lstat(Path("." + std::string(name) + "." + pid + ".tmp").c_str(), &st), 0);
    }
}

// Runs in a child with a mount namespace of its own, where the folder is a 16 KiB tmpfs that
// the first report fills. Exit codes: 0 as expected, 77 the machine does not allow the mount,
// others name the step.
int WriteToAFullDisk(const std::string& dir)
{
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") != 0)
        return 77;
    CStringArray many;
    for (int i = 0; i < 5000; ++i)
        many.Add(CString(_T("/o=Org/ou=Site/cn=Recipients/cn=a-rather-long-mailbox-name")));
    CReportFiles reports(dir);
    std::string error;
    if (reports.Write(many, many, many, error))
        return 10;
    // The writer's own words, where, and the system's reason.
    if (error.rfind("Unable to write to .csv file (" + dir + "/.quillmere.", 0) != 0)
        return 11;
    if (error.find(std::string("): ") + std::strerror(ENOSPC)) == std::string::npos)
        return 12;
    return FilesIn(dir).empty() ? 0 : 13;
}

TEST_F(ReportFilesTest, AFullDiskSaysWhyOnStandardError)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(WriteToAFullDisk(m_dir.Path()));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private tmpfs on this machine";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The file system's steps made to fail where a test says.
class CFaultyReportFiles final : public CReportFiles
{
public:
    CFaultyReportFiles(const std::string& strDir, int nFailingMove, int nSyncError)
        : CReportFiles(strDir), m_nFailingMove(nFailingMove), m_nSyncError(nSyncError)
    {
    }

protected:
    int MoveFile(const std::string& strFrom, const std::string& strTo) override
    {
        return m_nMoves++ == m_nFailingMove ? EXDEV : CReportFiles::MoveFile(strFrom, strTo);
    }
    int SyncFolder() override
    {
        return m_nSyncError != 0 ? m_nSyncError : CReportFiles::SyncFolder();
    }

private:
    int m_nFailingMove;
    int m_nSyncError;
    int m_nMoves = 0;
};

struct SwitchCase
{
    std::string name;
    bool bPrevious;      // a previous set is in the folder
    int nFailingMove;    // -1: none fails
    int nSyncError;      // of the folder's sync, 0: none
    std::string message; // found in the message; empty: the switch succeeds
};

std::ostream& operator<<(std::ostream& os, const SwitchCase& c)
{
    return os << c.name;
}

class ReportSwitch : public ReportFilesTest, public testing::WithParamInterface<SwitchCase>
{
};

// The folder holds the previous set or the new one, never a mix, and nothing else.
TEST_P(ReportSwitch, AllOrNothing)
{
    const SwitchCase& c = GetParam();
    if (c.bPrevious)
        WriteOld();
    std::string error;
    bool committed = false;
    {
        CFaultyReportFiles reports(m_dir.Path(), c.nFailingMove, c.nSyncError);
        ASSERT_TRUE(Write(reports, error)) << error;
        committed = reports.Commit(error);
    }
    if (c.message.empty())
    {
        EXPECT_TRUE(committed) << error;
        EXPECT_EQ(FilesIn(m_dir.Path()),
                  (std::vector<std::string>{"errors.csv", "non-ost.csv", "ost.csv"}));
        ExpectNewSet();
        return;
    }
    EXPECT_FALSE(committed);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    if (c.bPrevious)
        ExpectOldSet();
    else
        EXPECT_EQ(FilesIn(m_dir.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportSwitch,
    testing::Values(SwitchCase{"second_move_fails", true, 1, 0, std::strerror(EXDEV)},
                    SwitchCase{"third_move_fails", true, 2, 0, std::strerror(EXDEV)},
                    SwitchCase{"second_move_fails_first_run", false, 1, 0, std::strerror(EXDEV)},
                    SwitchCase{"folder_sync_fails", true, -1, EIO,
                               std::string("to disk: ") + std::strerror(EIO)},
                    SwitchCase{"folder_sync_fails_first_run", false, -1, EIO, std::strerror(EIO)},
                    SwitchCase{"replaces_previous", true, -1, 0, ""},
                    SwitchCase{"first_run", false, -1, 0, ""}),
    [](const auto& info) { return info.param.name; });

} // namespace
