// The three reports of a run in their folder: written in a private folder of the run's own
// inside it and renamed into place only when all three are complete, so that a reader never
// sees half a report and a failed or stopped run leaves the previous reports as they were.
#pragma once

#include "platform/base/CStringArray.h"

#include <string>
#include <sys/types.h>
#include <vector>

class CReportFiles
{
public:
    explicit CReportFiles(std::string strDir);
    // Removes what it wrote that was not renamed into place, and its private folder.
    virtual ~CReportFiles();
    CReportFiles(const CReportFiles&) = delete;
    CReportFiles& operator=(const CReportFiles&) = delete;

    // Empty when the folder can take the reports, else why not.
    static std::string CheckFolder(const std::string& strDir);

    // Writes the three lists in the run's private folder, in the Save button's format. False,
    // with the message in strError, when one could not be written; nothing is replaced then.
    bool Write(const CStringArray& arrOst, const CStringArray& arrNonOst,
               const CStringArray& arrErrors, std::string& strError);
    // Moves the written reports into place, all three or none: the previous ones are kept
    // aside until the new set is in place and on disk, and put back when a step fails. False
    // with the message then.
    bool Commit(std::string& strError);
    // Removes what was written, and the private folder.
    void Discard();

    // What the writing noticed but did not stop for (characters the encoding lacks).
    [[nodiscard]] const std::vector<std::string>& Warnings() const { return m_warnings; }

protected:
    // The file system's steps of Commit: 0, or the system's error number. strName is a file
    // of the private folder.
    virtual int MoveFile(const std::string& strName, const std::string& strTo);
    virtual int SyncFolder();

private:
    struct Report
    {
        std::string strName;  // in the private folder
        std::string strFinal; // in the report folder
        bool bWritten = false;
        // The new report, so that a name someone else put in its place is never taken for it.
        dev_t nDevice = 0;
        ino_t nInode = 0;
        bool bKept = false; // the previous report is in the private folder as strName + ".old"
    };
    // Creates the private folder and holds it open. False with the message.
    bool CreateWorkFolder(std::string& strError);
    // A file of the private folder as a path that leads there through the held descriptor,
    // whatever becomes of the folder's name.
    [[nodiscard]] std::string InWork(const std::string& strName) const;
    // Gives each existing report a second name in the private folder. False with the message.
    bool KeepPrevious(std::string& strError);
    // Puts the first nMoved previous reports back (removing new ones that had none) and drops
    // the other second names; what could not be put back is added to strError.
    void PutBack(size_t nMoved, std::string& strError);
    void DropKept();
    void RemoveWorkFolder();

    std::string m_strDir;
    std::string m_strWork; // the private folder's name, empty while there is none
    int m_nWorkFd = -1;
    dev_t m_nWorkDevice = 0;
    ino_t m_nWorkInode = 0;
    std::vector<Report> m_reports;
    std::vector<std::string> m_warnings;
};

// Writes one list as a report: the two header lines of the Save button (maker, time of
// writing), the heading line and one line per entry. FALSE with the writer's message (and in
// pnOsError the system's error number behind it, 0 when unknown); on success the number of
// characters written as "?" for want of a byte of their own.
BOOL WriteListFile(const CString& strPath, LPCTSTR lpszHeading, const CStringArray& arrItems,
                   CString& strError, ULONGLONG* pnUnrepresentable = nullptr,
                   int* pnOsError = nullptr);
