#include "cli/ReportFiles.h"

#include "platform/base/CodePage.h"
#include "res/ProductInfo.h"
#include "results/ReportWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

struct ReportName
{
    const char* file;
    LPCTSTR heading;
};
// Headings as the result lists' columns read.
const ReportName kReports[] = {{"ost.csv", QM_HEADING_MAILBOX},
                               {"non-ost.csv", QM_HEADING_MAILBOX},
                               {"errors.csv", QM_HEADING_ERROR}};

// One result list under its heading, an entry per line.
class CListSource : public CReportSource
{
public:
    CListSource(LPCTSTR lpszHeading, const CStringArray& arrItems)
        : m_lpszHeading(lpszHeading), m_arrItems(arrItems)
    {
    }

    void GetHeadings(CStringArray& arrHeadings) override { arrHeadings.Add(m_lpszHeading); }
    int GetRowCount() override { return static_cast<int>(m_arrItems.GetSize()); }
    void GetRowCells(int nRow, CStringArray& arrCells) override { arrCells.Add(m_arrItems[nRow]); }

private:
    LPCTSTR m_lpszHeading;
    const CStringArray& m_arrItems;
};

CString PathText(const std::string& path)
{
    return CString(winplat::AnsiToWide(path, CP_UTF8).c_str());
}

// Twelve letters or digits nobody can guess: a name planted in advance in a folder that others
// may write cannot be the one this run takes.
std::string RandomSuffix()
{
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[12] = {};
    size_t have = 0;
    while (have < sizeof bytes)
    {
        const ssize_t n = ::getrandom(bytes + have, sizeof bytes - have, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += static_cast<size_t>(n);
    }
    std::string suffix;
    for (unsigned char b : bytes)
        suffix += kAlphabet[b % (sizeof kAlphabet - 1)];
    return suffix;
}

} // namespace

BOOL WriteListFile(const CString& strPath, LPCTSTR lpszHeading, const CStringArray& arrItems,
                   CString& strError, ULONGLONG* pnUnrepresentable, int* pnOsError)
{
    CMakeCsvFile file;
    CListSource source(lpszHeading, arrItems);
    bool bFailed = false;
    // The first failure is the one to tell; the close that follows a failed line may fail too.
    const auto keepFirst = [&](CMakeCsvFile& csv)
    {
        if (bFailed)
            return;
        bFailed = true;
        strError = csv.GetErrorMessage();
        if (pnOsError != nullptr)
            *pnOsError = csv.GetOsError();
    };
    if (!WriteReport(file, strPath, source, keepFirst))
        return FALSE;
    if (pnUnrepresentable != nullptr)
        *pnUnrepresentable = file.GetUnrepresentableCount();
    return TRUE;
}

CReportFiles::CReportFiles(std::string strDir) : m_strDir(std::move(strDir))
{
    while (m_strDir.size() > 1 && m_strDir.back() == '/')
        m_strDir.pop_back();
    for (const ReportName& r : kReports)
    {
        Report report;
        report.strName = r.file;
        report.strFinal = m_strDir + "/" + r.file;
        m_reports.push_back(report);
    }
}

CReportFiles::~CReportFiles()
{
    Discard();
}

std::string CReportFiles::CheckFolder(const std::string& strDir)
{
    struct stat st = {};
    if (::stat(strDir.c_str(), &st) != 0)
        return "the report folder " + strDir + " cannot be used: " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return "the report folder " + strDir + " is not a folder";
    if (::access(strDir.c_str(), W_OK | X_OK) != 0)
        return "the report folder " + strDir + " cannot be written: " + std::strerror(errno);
    return {};
}

bool CReportFiles::CreateWorkFolder(std::string& strError)
{
    // mkdir creates or fails, and never through a link: under a name nobody can guess, a
    // folder only this account can enter, where nothing can be planted.
    for (int attempt = 0; attempt < 100 && m_strWork.empty(); ++attempt)
    {
        const std::string strName = m_strDir + "/.quillmere." + RandomSuffix() + ".tmp";
        if (::mkdir(strName.c_str(), 0700) == 0)
            m_strWork = strName;
        else if (errno != EEXIST)
            break;
    }
    if (m_strWork.empty())
    {
        strError = "cannot create a temporary folder in " + m_strDir + ": " + std::strerror(errno);
        return false;
    }
    m_nWorkFd = ::open(m_strWork.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st = {};
    if (m_nWorkFd < 0 || ::fstat(m_nWorkFd, &st) != 0 || st.st_uid != ::geteuid())
    {
        strError = "cannot use the temporary folder " + m_strWork + ": " +
                   std::strerror(m_nWorkFd < 0 ? errno : EPERM);
        if (m_nWorkFd >= 0)
            ::close(m_nWorkFd);
        m_nWorkFd = -1;
        m_strWork.clear(); // not known to be the one created: left alone
        return false;
    }
    m_nWorkDevice = st.st_dev;
    m_nWorkInode = st.st_ino;
    return true;
}

std::string CReportFiles::InWork(const std::string& strName) const
{
    return "/proc/self/fd/" + std::to_string(m_nWorkFd) + "/" + strName;
}

bool CReportFiles::Write(const CStringArray& arrOst, const CStringArray& arrNonOst,
                         const CStringArray& arrErrors, std::string& strError)
{
    if (!CreateWorkFolder(strError))
        return false;
    const CStringArray* lists[] = {&arrOst, &arrNonOst, &arrErrors};
    for (size_t i = 0; i < m_reports.size(); ++i)
    {
        Report& report = m_reports[i];
        const std::string strShown = m_strWork + "/" + report.strName;
        report.bWritten = true; // from here on the file may exist
        CString strMessage;
        ULONGLONG nUnrepresentable = 0;
        int nOsError = 0;
        bool bWritten = WriteListFile(PathText(InWork(report.strName)), kReports[i].heading,
                                      *lists[i], strMessage, &nUnrepresentable, &nOsError) != FALSE;
        if (bWritten)
        {
            // On disk before a name in the report folder points at it.
            const int fd =
                ::openat(m_nWorkFd, report.strName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st = {};
            if (fd < 0 || ::fstat(fd, &st) != 0 || ::fsync(fd) != 0)
            {
                bWritten = false;
                nOsError = errno;
            }
            report.nDevice = st.st_dev;
            report.nInode = st.st_ino;
            if (fd >= 0)
                ::close(fd);
        }
        if (!bWritten)
        {
            strError =
                winplat::ToUtf8(std::u16string(strMessage.GetString())) + " (" + strShown + ")";
            if (strMessage.IsEmpty())
                strError = "cannot write " + strShown + " to disk";
            // The dialog's message names the step; the log needs the system's reason too.
            if (nOsError > 0)
                strError += ": " + std::string(std::strerror(nOsError));
            Discard();
            return false;
        }
        if (nUnrepresentable > 0)
            m_warnings.push_back(std::to_string(nUnrepresentable) + " characters in " +
                                 report.strFinal +
                                 " have no byte of their own in the report's one-byte "
                                 "encoding and were written as ?");
    }
    return true;
}

bool CReportFiles::Commit(std::string& strError)
{
    // A name taken by something other than a report: found before anything is touched.
    for (const Report& report : m_reports)
    {
        struct stat st = {};
        if (::lstat(report.strFinal.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        {
            strError = report.strFinal + " is not a file; no report was replaced";
            Discard();
            return false;
        }
    }
    if (!KeepPrevious(strError))
    {
        Discard();
        return false;
    }
    for (size_t i = 0; i < m_reports.size(); ++i)
    {
        Report& report = m_reports[i];
        if (const int err = MoveFile(report.strName, report.strFinal); err != 0)
        {
            strError = "cannot move " + m_strWork + "/" + report.strName + " to " +
                       report.strFinal + ": " + std::strerror(err) +
                       "; the previous reports were kept";
            PutBack(i, strError);
            Discard();
            return false;
        }
        report.bWritten = false;
    }
    // Only a set that is on disk counts as replaced.
    if (const int err = SyncFolder(); err != 0)
    {
        strError = "cannot write the folder " + m_strDir + " to disk: " + std::strerror(err) +
                   "; the previous reports were put back";
        PutBack(m_reports.size(), strError);
        Discard();
        return false;
    }
    DropKept();
    Discard();
    return true;
}

int CReportFiles::MoveFile(const std::string& strName, const std::string& strTo)
{
    return ::renameat(m_nWorkFd, strName.c_str(), AT_FDCWD, strTo.c_str()) == 0 ? 0 : errno;
}

int CReportFiles::SyncFolder()
{
    const int fd = ::open(m_strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

bool CReportFiles::KeepPrevious(std::string& strError)
{
    for (Report& report : m_reports)
    {
        if (::access(report.strFinal.c_str(), F_OK) != 0)
            continue; // none yet
        const std::string strKept = report.strName + ".old";
        // A second link leaves the report where readers find it; where the file system has
        // none, it steps aside until the new one takes its name.
        if (::linkat(AT_FDCWD, report.strFinal.c_str(), m_nWorkFd, strKept.c_str(), 0) == 0 ||
            ::renameat(AT_FDCWD, report.strFinal.c_str(), m_nWorkFd, strKept.c_str()) == 0)
            report.bKept = true;
        else
        {
            strError = "cannot keep " + report.strFinal +
                       " until the new reports are in place: " + std::strerror(errno) +
                       "; no report was replaced";
            PutBack(0, strError);
            return false;
        }
    }
    return true;
}

void CReportFiles::PutBack(size_t nMoved, std::string& strError)
{
    for (size_t i = 0; i < m_reports.size(); ++i)
    {
        Report& report = m_reports[i];
        if (i >= nMoved && ::access(report.strFinal.c_str(), F_OK) == 0)
            continue; // still in place; its second name goes below
        const std::string strKept = report.strName + ".old";
        if (report.bKept)
        {
            if (::renameat(m_nWorkFd, strKept.c_str(), AT_FDCWD, report.strFinal.c_str()) != 0)
                // Left where it is, and the private folder with it.
                strError += "; the previous " + report.strFinal + " could not be put back (" +
                            std::strerror(errno) + "), it is " + m_strWork + "/" + strKept;
            report.bKept = false;
        }
        else if (i < nMoved)
        {
            // The new report had no predecessor: the name goes back to nobody.
            struct stat st = {};
            if (::lstat(report.strFinal.c_str(), &st) == 0 && st.st_dev == report.nDevice &&
                st.st_ino == report.nInode)
                ::unlink(report.strFinal.c_str());
        }
    }
    DropKept();
}

void CReportFiles::DropKept()
{
    for (Report& report : m_reports)
    {
        if (report.bKept)
            ::unlinkat(m_nWorkFd, (report.strName + ".old").c_str(), 0);
        report.bKept = false;
    }
}

void CReportFiles::Discard()
{
    if (m_nWorkFd < 0)
        return;
    for (Report& report : m_reports)
    {
        if (report.bWritten)
            ::unlinkat(m_nWorkFd, report.strName.c_str(), 0);
        report.bWritten = false;
    }
    RemoveWorkFolder();
}

void CReportFiles::RemoveWorkFolder()
{
    // Only the folder this run created, and only when empty: a previous report that could not
    // be put back keeps it.
    struct stat st = {};
    if (::lstat(m_strWork.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == m_nWorkDevice &&
        st.st_ino == m_nWorkInode)
        ::rmdir(m_strWork.c_str());
    ::close(m_nWorkFd);
    m_nWorkFd = -1;
    m_strWork.clear();
}
