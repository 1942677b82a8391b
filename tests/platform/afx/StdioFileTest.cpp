// The text file of the framework: bytes, line ends, the exclusive claim and file exceptions.
#include "platform/afx/Afx.h"
#include "tests/util/FileHolder.h"
#include "tests/util/ProcessRunner.h"
#include "tests/util/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using qmtest::FileHolder;
using qmtest::ReadWholeFile;

// Every open in these tests creates or truncates the file and allows both reading and writing.
constexpr UINT kReportMode = CFile::modeCreate | CFile::modeReadWrite;

class StdioFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.Valid()) << m_dir.Error(); }
    std::string Path(const char* name) const { return m_dir.Path() + "/" + name; }
    static CString W(const std::string& s) { return CString(winplat::FromUtf8(s)); }
    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    qmtest::TempDir m_dir{"qm-stdio-"};
};

TEST_F(StdioFileTest, TextModeWritesCrLfAndOneBytePerCharacter)
{
    const std::string path = Path("t.csv");
    CStdioFile file;
    ASSERT_TRUE(file.Open(W(path), kReportMode));
    // Each \n becomes CR LF, and each character up to U+00FF is written as the single byte of the
    // same value.
    file.WriteString(u"a,b\n\u00e9\u00ff\u0001\n");
    // Beyond Latin-1: a BMP character, a surrogate pair (one character) and a lone surrogate.
    file.WriteString(u"x\u0100y\U0001F600z\xD800\n");
    // Writing an empty string adds nothing.
    file.WriteString(u"");
    file.Close();
    // Each character beyond Latin-1 becomes one '?': U+0100, the surrogate pair for U+1F600 taken
    // as one character, and the lone surrogate. That makes the three counted as unrepresentable.
    EXPECT_EQ(ReadWholeFile(path), std::string("a,b\r\n\xe9\xff\x01\r\nx?y?z?\r\n"));
    EXPECT_EQ(file.GetUnrepresentableCount(), 3u);
    // Close sets the handle back to hFileNull.
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
}

TEST_F(StdioFileTest, ManyLinesAcrossTheBufferArriveWholeAndInOrder)
{
    const std::string path = Path("big.csv");
    std::string expected;
    CStdioFile file;
    ASSERT_TRUE(file.Open(W(path), kReportMode));
    // 5000 lines run past the write buffer many times. Seeking to the end before each write must
    // neither drop nor reorder text still in the buffer.
    for (int i = 0; i < 5000; ++i)
    {
        const std::string line = "/o=Org/cn=Recipients/cn=user" + std::to_string(i);
        file.SeekToEnd();
        file.WriteString(W(line + "\n"));
        expected += line + "\r\n";
    }
    // Position and length count bytes on disk, so each line adds its own length plus 2 for CR LF.
    EXPECT_EQ(file.GetPosition(), expected.size());
    EXPECT_EQ(file.GetLength(), expected.size());
    file.Close();
    EXPECT_EQ(ReadWholeFile(path), expected);
}

TEST_F(StdioFileTest, CreateEmptiesAFileNobodyElseHolds)
{
    const std::string path = Path("old.csv");
    // Opening with modeCreate truncates the 10000 old bytes when no other program holds the file.
    WriteBytes(path, std::string(10000, 'x'));
    CStdioFile file(W(path), kReportMode);
    file.WriteString(u"new\n");
    file.Close();
    EXPECT_EQ(ReadWholeFile(path), "new\r\n");
}

TEST_F(StdioFileTest, AFileHeldByAnotherProgramIsNeitherOpenedNorTruncated)
{
    const std::string path = Path("held.csv");
    // In each of the three ways another program can hold the file, the open fails with
    // sharingViolation and names the file. The handle stays null and the old content is untouched,
    // so the check for a holder comes before any truncation.
    for (const auto mode :
         {FileHolder::Mode::ReadWrite, FileHolder::Mode::ReadOnly, FileHolder::Mode::Flock})
    {
        WriteBytes(path, "the other program's data\r\n");
        FileHolder holder(path, mode);
        ASSERT_TRUE(holder.Holding());
        CStdioFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(W(path), kReportMode, &error)) << static_cast<int>(mode);
        EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
        EXPECT_EQ(error.m_strFileName, W(path));
        EXPECT_EQ(file.m_hFile, CFile::hFileNull);
        EXPECT_EQ(ReadWholeFile(path), "the other program's data\r\n");
    }
    // Once the other program has let go, the file can be replaced.
    CStdioFile file;
    // Each FileHolder ended with its loop pass, so nothing holds the file any more.
    EXPECT_TRUE(file.Open(W(path), kReportMode));
}

TEST_F(StdioFileTest, WhileOpenNoOtherOpenerGetsIt)
{
    const std::string path = Path("mine.csv");
    CStdioFile file(W(path), kReportMode);
    file.WriteString(u"first\n");
    // The flush puts the first line on disk before outside programs look at the file.
    file.Flush();

    CStdioFile second;
    CFileException error;
    EXPECT_FALSE(second.Open(W(path), kReportMode, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    // A program that locks before it writes is kept out too.
    const auto locker = qmtest::RunProcess({"flock", "-n", "-x", path, "true"});
    EXPECT_EQ(locker.exitCode, 1) << locker.Describe();
    EXPECT_EQ(ReadWholeFile(path), "first\r\n");

    file.Close();
    // Once the first object has closed, the second can open the file, and it holds the lock in its
    // turn.
    EXPECT_TRUE(second.Open(W(path), kReportMode));
    EXPECT_EQ(qmtest::RunProcess({"flock", "-n", "-x", path, "true"}).exitCode, 1);
}

TEST_F(StdioFileTest, FailuresAreFileExceptions)
{
    struct Case
    {
        std::string path;
        int cause;
    };
    ASSERT_EQ(mkdir(Path("dir").c_str(), 0755), 0);
    // A missing parent directory gives fileNotFound, a directory gives accessDenied, and an empty
    // path gives fileNotFound.
    for (const Case& c :
         {Case{Path("missing/x.csv"), CFileException::fileNotFound},
          Case{Path("dir"), CFileException::accessDenied}, Case{"", CFileException::fileNotFound}})
    {
        try
        {
            // The constructor that opens throws a CFileException pointer instead of returning a
            // result; whoever catches it releases it with Delete.
            CStdioFile file(W(c.path), kReportMode);
            ADD_FAILURE() << "opened " << c.path;
        }
        catch (CFileException* e)
        {
            EXPECT_EQ(e->m_cause, c.cause) << c.path;
            WCHAR text[256];
            // GetErrorMessage must fill in a message that is not empty for every cause.
            EXPECT_TRUE(e->GetErrorMessage(text, 256));
            EXPECT_NE(text[0], 0);
            e->Delete();
        }
    }
}

TEST_F(StdioFileTest, AFullDiskThrowsOnceAndLosesOnlyWhatDidNotFit)
{
    // /dev/full takes nothing: every write-out fails with "no space".
    const std::string path = Path("full.csv");
    // Opening through the link succeeds, but every write to the device fails for lack of space.
    ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
    CStdioFile file(W(path), kReportMode);
    file.WriteString(u"short\n"); // buffered, not yet written
    int thrown = 0;
    try
    {
        // The first write-out that fails throws diskFull and ends the loop, so exactly one
        // exception is caught.
        for (int i = 0; i < 1000; ++i)
            file.WriteString(u"a line that will not fit anywhere\n");
    }
    catch (CFileException* e)
    {
        EXPECT_EQ(e->m_cause, CFileException::diskFull);
        e->Delete();
        ++thrown;
    }
    EXPECT_EQ(thrown, 1);
    // What could not be written was dropped with that failure: closing has nothing left.
    EXPECT_NO_THROW(file.Close());
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    struct stat st
    {
    };
    ASSERT_EQ(stat("/dev/full", &st), 0);
    // Through the symbolic link, create mode must not have replaced or truncated the device with a
    // regular file.
    EXPECT_TRUE(S_ISCHR(st.st_mode)); // a device is never truncated or replaced
}

TEST_F(StdioFileTest, CloseThrowsWhenTheLastWriteOutFails)
{
    const std::string path = Path("full.csv");
    ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
    CStdioFile file(W(path), kReportMode);
    // This short text stays buffered, so the write-out happens in Close. Close throws, yet still
    // clears the handle.
    file.WriteString(u"short\n");
    bool thrown = false;
    try
    {
        file.Close();
    }
    catch (CFileException* e)
    {
        EXPECT_EQ(e->m_cause, CFileException::diskFull);
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
}

TEST(Time, FormatsLocalTime)
{
    // 2010-12-09 18:35:07 in the local zone, whatever it is.
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so 110 and 11 mean 2010 and December. With
    // tm_isdst at -1, mktime decides whether daylight time applies.
    tm.tm_year = 110;
    tm.tm_mon = 11;
    tm.tm_mday = 9;
    tm.tm_hour = 18;
    tm.tm_min = 35;
    tm.tm_sec = 7;
    tm.tm_isdst = -1;
    const CTime t(std::mktime(&tm));
    EXPECT_EQ(t.Format(_T("%d/%m/%Y %H:%M:%S")), _T("09/12/2010 18:35:07"));
    EXPECT_EQ(CTime(0).Format(_T("")), _T(""));
}

} // namespace
