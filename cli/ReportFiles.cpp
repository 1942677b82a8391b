#include "cli/ReportFiles.h"

#include "platform/base/CodePage.h"
#include "res/ProductInfo.h"
#include "results/MakeCsvFile.h"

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
const ReportName kReports[] = {{"ost.csv", _T("ExchangeDN")},
                               {"non-ost.csv", _T("ExchangeDN")},
                               {"errors.csv", _T("ExchangeDN -Error")}};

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
                   CString& strError, ULONGLONG* pnUnrepresentable, int* pnOsError, bool* pbCreated)
{
    CMakeCsvFile file;
    const auto fail = [&]
    {
        strError = file.GetErrorMessage();
        if (pnOsError != nullptr)
            *pnOsError = file.GetOsError();
        return FALSE;
    };
    if (pbCreated != nullptr)
        *pbCreated = false;
    if (!file.Create(strPath, TRUE))
        return fail();
    if (pbCreated != nullptr)
        *pbCreated = true;
    // The local time of writing, as the Save button puts it in line 2.
    BOOL bOk = file.WriteHeader(CString(QM_COMPANY_NAME),
                                CTime::GetCurrentTime().Format(_T("%d/%m/%Y %H:%M:%S")));
    if (bOk)
    {
        CStringArray headings;
        headings.Add(lpszHeading);
        bOk = file.WriteHeadings(headings);
    }
    CStringArray cells;
    for (INT_PTR i = 0; bOk && i < arrItems.GetSize(); ++i)
    {
        cells.RemoveAll();
        cells.Add(arrItems[i]);
        bOk = file.WriteRow(cells);
    }
    if (!bOk)
    {
        const BOOL bResult = fail();
        file.Close();
        return bResult;
    }
    if (!file.Close())
        return fail();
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

bool CReportFiles::Write(const CStringArray& arrOst, const CStringArray& arrNonOst,
                         const CStringArray& arrErrors, std::string& strError)
{
    const CStringArray* lists[] = {&arrOst, &arrNonOst, &arrErrors};
    for (size_t i = 0; i < m_reports.size(); ++i)
    {
        Report& report = m_reports[i];
        // A new file under a name nobody can have planted; another name if it was taken.
        CString strMessage;
        ULONGLONG nUnrepresentable = 0;
        int nOsError = 0;
        bool bCreated = false;
        bool bWritten = false;
        std::string strPath;
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            strPath = m_strDir + "/." + kReports[i].file + "." + RandomSuffix() + ".tmp";
            bWritten = WriteListFile(PathText(strPath), kReports[i].heading, *lists[i], strMessage,
                                     &nUnrepresentable, &nOsError, &bCreated);
            if (bWritten || bCreated || nOsError != EEXIST)
                break;
        }
        if (bCreated)
        {
            // What was written reaches the disk before a name points at it; and from here the
            // file is known by its identity, not only by its name.
            const int fd = ::open(strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st = {};
            if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            {
                report.strTemporary = strPath;
                report.nDevice = st.st_dev;
                report.nInode = st.st_ino;
            }
            if (bWritten && (fd < 0 || ::fsync(fd) != 0))
            {
                bWritten = false;
                nOsError = errno;
            }
            if (fd >= 0)
                ::close(fd);
        }
        if (!bWritten)
        {
            strError =
                winplat::ToUtf8(std::u16string(strMessage.GetString())) + " (" + strPath + ")";
            if (strMessage.IsEmpty())
                strError = "cannot write " + strPath + " to disk";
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
        if (report.strTemporary.empty() || !IsOurs(report))
        {
            strError = "the temporary file " + report.strTemporary +
                       " was replaced by another; no report was replaced";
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
        if (const int err = MoveFile(report.strTemporary, report.strFinal); err != 0)
        {
            strError = "cannot move " + report.strTemporary + " to " + report.strFinal + ": " +
                       std::strerror(err) + "; the previous reports were kept";
            PutBack(i, strError);
            Discard();
            return false;
        }
    }
    // Only a set that is on disk counts as replaced.
    if (const int err = SyncFolder(); err != 0)
    {
        strError = "cannot write the folder " + m_strDir + " to disk: " + std::strerror(err) +
                   "; the previous reports were put back";
        PutBack(m_reports.size(), strError);
        return false;
    }
    for (Report& report : m_reports)
        report.strTemporary.clear();
    DropKept();
    return true;
}

int CReportFiles::MoveFile(const std::string& strFrom, const std::string& strTo)
{
    return ::rename(strFrom.c_str(), strTo.c_str()) == 0 ? 0 : errno;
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
        for (int attempt = 0; attempt < 100 && report.strKept.empty(); ++attempt)
        {
            const std::string strName = report.strFinal.substr(0, report.strFinal.rfind('/') + 1) +
                                        "." +
                                        report.strFinal.substr(report.strFinal.rfind('/') + 1) +
                                        "." + RandomSuffix() + ".old";
            // A second link leaves the report where readers find it; where the file system
            // has none, it steps aside until the new one takes its name.
            if (::link(report.strFinal.c_str(), strName.c_str()) == 0 ||
                (errno != EEXIST && ::rename(report.strFinal.c_str(), strName.c_str()) == 0))
                report.strKept = strName;
            else if (errno != EEXIST)
                break;
        }
        if (report.strKept.empty())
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
        if (i < nMoved || ::access(report.strFinal.c_str(), F_OK) != 0)
        {
            if (!report.strKept.empty())
            {
                if (::rename(report.strKept.c_str(), report.strFinal.c_str()) != 0)
                    strError += "; the previous " + report.strFinal + " is left as " +
                                report.strKept + ": " + std::strerror(errno);
                report.strKept.clear();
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
        if (i < nMoved)
            report.strTemporary.clear();
    }
    DropKept();
}

void CReportFiles::DropKept()
{
    for (Report& report : m_reports)
    {
        if (!report.strKept.empty())
            ::unlink(report.strKept.c_str());
        report.strKept.clear();
    }
}

bool CReportFiles::IsOurs(const Report& report)
{
    struct stat st = {};
    return ::lstat(report.strTemporary.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_dev == report.nDevice && st.st_ino == report.nInode;
}

void CReportFiles::Discard()
{
    for (Report& report : m_reports)
    {
        // Only the file this run created: a name taken over by someone else stays theirs.
        if (!report.strTemporary.empty() && IsOurs(report))
            ::unlink(report.strTemporary.c_str());
        report.strTemporary.clear();
    }
}
