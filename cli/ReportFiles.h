// The three reports of a run in their folder: each written under a temporary name beside its
// final one and renamed into place only when all three are complete, so that a reader never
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
    // Removes the temporary files that were not renamed into place.
    virtual ~CReportFiles();
    CReportFiles(const CReportFiles&) = delete;
    CReportFiles& operator=(const CReportFiles&) = delete;

    // Empty when the folder can take the reports, else why not.
    static std::string CheckFolder(const std::string& strDir);

    // Writes the three lists under their temporary names, in the Save button's format. False,
    // with the message in strError, when one could not be written; nothing is replaced then.
    bool Write(const CStringArray& arrOst, const CStringArray& arrNonOst,
               const CStringArray& arrErrors, std::string& strError);
    // Moves the written reports into place, all three or none: the previous ones are kept
    // aside until the new set is in place and on disk, and put back when a step fails. False
    // with the message then.
    bool Commit(std::string& strError);
    // Removes the temporary files.
    void Discard();

    // What the writing noticed but did not stop for (characters the encoding lacks).
    [[nodiscard]] const std::vector<std::string>& Warnings() const { return m_warnings; }

protected:
    // The file system's steps of Commit: 0, or the system's error number.
    virtual int MoveFile(const std::string& strFrom, const std::string& strTo);
    virtual int SyncFolder();

private:
    struct Report
    {
        std::string strFinal;
        std::string strTemporary; // empty until this run has created it
        // The file created, so that a name someone else put in its place is never taken for it.
        dev_t nDevice = 0;
        ino_t nInode = 0;
        std::string strKept; // the previous report while the new set goes in; empty: none
    };
    // Whether the temporary name still leads to the file this run created.
    static bool IsOurs(const Report& report);
    // Gives each existing report a second name of its own. False with the message.
    bool KeepPrevious(std::string& strError);
    // Puts the first nMoved previous reports back (removing new ones that had none) and drops
    // the other second names; what could not be put back is added to strError.
    void PutBack(size_t nMoved, std::string& strError);
    void DropKept();
    std::string m_strDir;
    std::vector<Report> m_reports;
    std::vector<std::string> m_warnings;
};

// Writes one list as a report, in a file it creates new (never an existing name, never through
// a link): the two header lines of the Save button (maker, time of writing), the heading line
// and one line per entry. FALSE with the writer's message, the system's error number behind it
// in pnOsError (0 when unknown) and in pbCreated whether the file was created; on success the
// number of characters written as "?" for want of a byte of their own.
BOOL WriteListFile(const CString& strPath, LPCTSTR lpszHeading, const CStringArray& arrItems,
                   CString& strError, ULONGLONG* pnUnrepresentable = nullptr,
                   int* pnOsError = nullptr, bool* pbCreated = nullptr);
