#include "cli/ReportFiles.h"

#include "platform/base/CodePage.h"
#include "res/ProductInfo.h"
#include "results/MakeCsvFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

// What was written reaches the disk before the name points at it.
bool SyncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

BOOL WriteListFile(const CString& strPath, LPCTSTR lpszHeading, const CStringArray& arrItems,
                   CString& strError, ULONGLONG* pnUnrepresentable)
{
    CMakeCsvFile file;
    if (!file.Create(strPath))
    {
        strError = file.GetErrorMessage();
        return FALSE;
    }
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
        strError = file.GetErrorMessage();
        file.Close();
        return FALSE;
    }
    if (!file.Close())
    {
        strError = file.GetErrorMessage();
        return FALSE;
    }
    if (pnUnrepresentable != nullptr)
        *pnUnrepresentable = file.GetUnrepresentableCount();
    return TRUE;
}

CReportFiles::CReportFiles(std::string strDir) : m_strDir(std::move(strDir))
{
    while (m_strDir.size() > 1 && m_strDir.back() == '/')
        m_strDir.pop_back();
    const std::string pid = std::to_string(::getpid());
    for (const ReportName& r : kReports)
    {
        Report report;
        report.strFinal = m_strDir + "/" + r.file;
        // Hidden, and named for this process: no reader of *.csv and no other run takes it.
        report.strTemporary = m_strDir + "/." + r.file + "." + pid + ".tmp";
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
        report.bWritten = true; // from here on the temporary file may exist
        CString strMessage;
        ULONGLONG nUnrepresentable = 0;
        if (!WriteListFile(PathText(report.strTemporary), kReports[i].heading, *lists[i],
                           strMessage, &nUnrepresentable) ||
            !SyncPath(report.strTemporary, O_RDONLY))
        {
            strError = winplat::ToUtf8(std::u16string(strMessage.GetString())) + " (" +
                       report.strTemporary + ")";
            if (strMessage.IsEmpty())
                strError = "cannot write " + report.strTemporary + " to disk";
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
    // A name taken by something other than a report would stop the renames halfway: found
    // before any report is replaced.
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
    for (Report& report : m_reports)
    {
        if (::rename(report.strTemporary.c_str(), report.strFinal.c_str()) != 0)
        {
            strError = "cannot move " + report.strTemporary + " to " + report.strFinal + ": " +
                       std::strerror(errno);
            Discard();
            return false;
        }
        report.bWritten = false;
    }
    // The renames themselves reach the disk.
    SyncPath(m_strDir, O_RDONLY | O_DIRECTORY);
    return true;
}

void CReportFiles::Discard()
{
    for (Report& report : m_reports)
    {
        if (report.bWritten)
            ::unlink(report.strTemporary.c_str());
        report.bWritten = false;
    }
}
