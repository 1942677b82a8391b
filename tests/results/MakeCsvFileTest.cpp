// The report writer through the real file layer.
#include "results/MakeCsvFile.h"
#include "tests/util/FileHolder.h"
#include "tests/util/TempDir.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using qmtest::ReadWholeFile;

CString W(const std::string& s)
{
    return CString(winplat::FromUtf8(s));
}

CStringArray Cells(std::initializer_list<const char16_t*> cells)
{
    CStringArray a;
    for (const char16_t* c : cells)
        a.Add(c);
    return a;
}

class MakeCsvFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.Valid()) << m_dir.Error(); }
    std::string Path(const char* name) const { return m_dir.Path() + "/" + name; }
    qmtest::TempDir m_dir{"qm-csv-"};
};

TEST_F(MakeCsvFileTest, WritesTheReportByteForByte)
{
    const std::string path = Path("ost.csv");
    CMakeCsvFile csv;
    ASSERT_TRUE(csv.Create(W(path)));
    EXPECT_TRUE(csv.WriteHeader(_T("Vandrel Software Pvt. Ltd."), _T("09/12/2010 18:35:07")));
    EXPECT_TRUE(csv.WriteHeadings(Cells({u"ExchangeDN"})));
    EXPECT_TRUE(csv.WriteRow(Cells({u"/o=Example/ou=Site1/cn=Recipients/cn=jsmith"})));
    // A comma or a quotation mark is written as it is; a data line holds the first cell only.
    EXPECT_TRUE(csv.WriteRow(Cells({u"/o=Ex,\"ample\"/cn=m\u00e9lee", u"second cell"})));
    EXPECT_TRUE(csv.WriteRow(Cells({})));
    EXPECT_TRUE(csv.Close());
    EXPECT_EQ(csv.GetErrorMessage(), _T(""));
    EXPECT_EQ(ReadWholeFile(path), "SOFTWARE    :Vandrel Software Pvt. Ltd.\r\n"
                                   "Creation Date\\Time   :09/12/2010 18:35:07\r\n"
                                   "ExchangeDN\r\n"
                                   "/o=Example/ou=Site1/cn=Recipients/cn=jsmith\r\n"
                                   "/o=Ex,\"ample\"/cn=m\xe9lee\r\n"
                                   "\r\n");
}

TEST_F(MakeCsvFileTest, HeadingLineHoldsEveryHeadingAndNoneWritesNothing)
{
    const std::string path = Path("h.csv");
    CMakeCsvFile csv;
    ASSERT_TRUE(csv.Create(W(path)));
    EXPECT_TRUE(csv.WriteHeadings(Cells({})));
    EXPECT_TRUE(csv.WriteHeadings(Cells({u"ExchangeDN", u"Server", u"Size"})));
    EXPECT_TRUE(csv.Close());
    EXPECT_EQ(ReadWholeFile(path), "ExchangeDN,Server,Size\r\n");
}

TEST_F(MakeCsvFileTest, CountsCharactersWrittenAsQuestionMarks)
{
    const std::string path = Path("names.csv");
    CMakeCsvFile csv;
    ASSERT_TRUE(csv.Create(W(path)));
    EXPECT_TRUE(csv.WriteRow(Cells({u"/cn=\u0141ukasz \u5f20\u4f1f"})));
    EXPECT_TRUE(csv.WriteRow(Cells({u"/cn=J\u00fcrgen"})));
    EXPECT_TRUE(csv.Close());
    EXPECT_EQ(csv.GetUnrepresentableCount(), 3u);
    EXPECT_EQ(ReadWholeFile(path), "/cn=?ukasz ??\r\n/cn=J\xfcrgen\r\n");
}

TEST_F(MakeCsvFileTest, ReplacesAnEarlierReportCompletely)
{
    const std::string path = Path("twice.csv");
    for (const char16_t* row : {u"a much longer first report line", u"short"})
    {
        CMakeCsvFile csv;
        ASSERT_TRUE(csv.Create(W(path)));
        EXPECT_TRUE(csv.WriteRow(Cells({row})));
        EXPECT_TRUE(csv.Close());
    }
    EXPECT_EQ(ReadWholeFile(path), "short\r\n");
}

TEST_F(MakeCsvFileTest, CreateFailsForAHeldFileAndLeavesItAsItWas)
{
    const std::string path = Path("open-in-other.csv");
    {
        CMakeCsvFile csv;
        ASSERT_TRUE(csv.Create(W(path)));
        EXPECT_TRUE(csv.WriteRow(Cells({u"kept"})));
        EXPECT_TRUE(csv.Close());
    }
    qmtest::FileHolder holder(path, qmtest::FileHolder::Mode::ReadOnly);
    ASSERT_TRUE(holder.Holding());
    CMakeCsvFile csv;
    EXPECT_FALSE(csv.Create(W(path)));
    EXPECT_EQ(csv.GetErrorMessage(), _T("Unable to create .csv file"));
    EXPECT_EQ(ReadWholeFile(path), "kept\r\n");
}

TEST_F(MakeCsvFileTest, CreateFailsWhereNoFileCanBe)
{
    for (const std::string& path : {Path("no/such/folder.csv"), m_dir.Path(), std::string()})
    {
        CMakeCsvFile csv;
        EXPECT_FALSE(csv.Create(W(path))) << path;
        EXPECT_EQ(csv.GetErrorMessage(), _T("Unable to create .csv file"));
        // The steps after a failed Create fail too, and nothing throws.
        EXPECT_FALSE(csv.WriteRow(Cells({u"x"})));
        EXPECT_EQ(csv.GetErrorMessage(), _T("Unable to write to .csv file"));
    }
}

TEST_F(MakeCsvFileTest, StepMessages)
{
    CMakeCsvFile csv;
    EXPECT_EQ(csv.GetErrorMessage(), _T(""));
    csv.SetError(1);
    EXPECT_EQ(csv.GetErrorMessage(), _T("Unable to write to .csv file"));
    csv.SetError(2);
    EXPECT_EQ(csv.GetErrorMessage(), _T("Unable to close .csv file"));
}

TEST_F(MakeCsvFileTest, TheWriterGoingAwayClosesTheFileWithWhatWasWritten)
{
    const std::string path = Path("dropped.csv");
    {
        CMakeCsvFile csv;
        ASSERT_TRUE(csv.Create(W(path)));
        EXPECT_TRUE(csv.WriteRow(Cells({u"buffered"})));
    }
    EXPECT_EQ(ReadWholeFile(path), "buffered\r\n");
    CMakeCsvFile again; // no longer held
    EXPECT_TRUE(again.Create(W(path)));
}

// Runs in a child with a private mount namespace: a 16 KiB tmpfs fills during the data lines.
// Exit codes: 0 as expected, 77 the machine does not allow the mount, others name the step.
int FillSmallDisk(const std::string& dir)
{
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") != 0)
        return 77;
    const std::string path = dir + "/report.csv";
    CMakeCsvFile csv;
    if (!csv.Create(W(path)))
        return 10;
    if (!csv.WriteHeader(_T("Vandrel Software Pvt. Ltd."), _T("01/01/2020 00:00:00")) ||
        !csv.WriteHeadings(Cells({u"ExchangeDN"})))
        return 11;
    int failedAt = -1;
    for (int i = 0; i < 5000 && failedAt < 0; ++i)
        if (!csv.WriteRow(Cells({u"/o=Org/ou=Site/cn=Recipients/cn=a-rather-long-mailbox-name"})))
            failedAt = i;
    if (failedAt < 100)
        return 12; // the disk should take a few hundred lines first
    if (csv.GetErrorMessage() != _T("Unable to write to .csv file"))
        return 13;
    csv.Close();
    const std::string content = ReadWholeFile(path);
    if (content.rfind("SOFTWARE    :Vandrel Software Pvt. Ltd.\r\n", 0) != 0)
        return 14; // the file keeps what was written before the failure
    if (content.size() < 8192 || content.size() > 16384)
        return 15;
    return 0;
}

TEST_F(MakeCsvFileTest, ADiskThatFillsStopsTheDataLinesWithTheWriteMessage)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(FillSmallDisk(m_dir.Path()));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private tmpfs on this machine";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
