// A buffered stream over a file. In text mode (the default) each "\n" written becomes CR LF.
// Text is written one byte per character: U+0001 to U+00FF as the byte of the same value
// (ISO 8859-1), any other character as "?".
#pragma once

#include "platform/afx/CFile.h"

#include <string>

class CStdioFile : public CFile
{
    DECLARE_DYNAMIC(CStdioFile)

public:
    CStdioFile();
    // Opens at once; throws CFileException* on failure.
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    // Writes out what is buffered and closes, ignoring failures.
    ~CStdioFile() override;

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    // Writes out what is buffered, then closes; a failure of either throws, and the file is
    // closed all the same.
    void Close() override;
    void Abort() override;

    // The text up to its terminating zero. Written to the file when the buffer fills, on Flush,
    // Seek and Close; a failure to write throws then, and the bytes that could not be written
    // are dropped.
    virtual void WriteString(LPCTSTR lpsz);
    void Write(const void* lpBuf, UINT nCount) override;
    // Binary mode only: in text mode it throws (not supported).
    UINT Read(void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void Flush() override;

    // How many characters WriteString has written as "?" since the file was opened (a pair of
    // UTF-16 surrogates counts as one character).
    ULONGLONG GetUnrepresentableCount() const noexcept { return m_nUnrepresentable; }

private:
    void Append(const char* p, size_t n);
    void FlushBuffer();

    std::string m_buffer;
    bool m_bText = true;
    // The file's end is where the next byte goes: no other opener can move it, so moving to
    // the end needs no write-out.
    bool m_bAtEnd = false;
    ULONGLONG m_nWritten = 0; // the position of the buffer's first byte in the file
    ULONGLONG m_nUnrepresentable = 0;
};
