// A file of the framework over the system's file descriptor. Failures throw CFileException*,
// except Open (which reports them) and Abort (which ignores them).
#pragma once

#include "platform/afx/CFileException.h"

class CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)

public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000, // the same as shareExclusive
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2
    };
    static const HANDLE hFileNull;

    CFile();
    // Opens at once; throws CFileException* on failure.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    // Closes a file still open, ignoring failures.
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Any share mode but shareDenyNone claims the file for this object alone: the open fails
    // with sharingViolation while another program (or another open file object) has it open,
    // and a file that is held elsewhere is never truncated. Other programs that take locks
    // (flock, fcntl) are kept out while it is open.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual void Close();
    virtual void Abort();
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void Flush();
    CString GetFilePath() const { return m_strFileName; }

    HANDLE m_hFile; // the descriptor as a handle; hFileNull while closed

protected:
    int Descriptor() const noexcept;
    // Throws the exception for the system error number err.
    [[noreturn]] void ThrowOsError(int err) const;
    // Writes all of the bytes or throws; partial writes are continued.
    void WriteAll(const char* p, size_t n);
    // Closes the descriptor; returns the system error number of a failed close, else 0.
    int CloseDescriptor() noexcept;

    CString m_strFileName;
    bool m_bExclusive = false;
};
