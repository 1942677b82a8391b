/*
 * Buffers output in m_buffer and writes it to the descriptor once 4096 bytes gather, or on Flush,
 * Seek, Read, Close or Abort. m_nWritten is the file offset of the buffer's first byte, so the
 * position is m_nWritten plus the buffer's size without asking the system. In text mode
 * WriteString and Write turn each "\n" into CR LF.
 */
#include "platform/afx/CStdioFile.h"

#include "platform/base/Diagnostics.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace
{
// As large as the C library's stream buffer: a failing disk shows up within a few lines.
constexpr size_t kBufferSize = 4096;
} // namespace

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CStdioFile::~CStdioFile()
{
    Abort();
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Any file still open is closed first, its pending bytes written and failures ignored.
    Abort();
    m_buffer.clear();
    m_nUnrepresentable = 0;
    m_bText = !(nOpenFlags & typeBinary);
    // Text and binary mode are handled here, so the base opens without those bits.
    if (!CFile::Open(lpszFileName, nOpenFlags & ~(typeText | typeBinary), pError))
        return FALSE;
    m_buffer.reserve(kBufferSize);
    const off_t end = ::lseek(Descriptor(), 0, SEEK_END);
    // Going to the end and back gives the length; m_bAtEnd starts true only for an exclusive open
    // of an empty file, and a failed lseek (-1) leaves it false.
    const off_t start = ::lseek(Descriptor(), 0, SEEK_SET);
    m_nWritten = 0;
    m_bAtEnd = m_bExclusive && start == 0 && end == 0;
    return TRUE;
}

void CStdioFile::FlushBuffer()
{
    if (m_buffer.empty())
        return;
    std::string pending;
    pending.swap(m_buffer);
    m_buffer.reserve(kBufferSize);
    // Bytes that cannot be written are dropped: the failure is reported once, here.
    const ULONGLONG before = m_nWritten;
    // Advanced before writing; if the write throws, it is reset to where the descriptor really
    // stands, e.g. 1000 plus 2048 of 4096 bytes gives 3048, or kept at 1000 if that cannot be
    // asked.
    m_nWritten += pending.size();
    try
    {
        WriteAll(pending.data(), pending.size());
    }
    catch (...)
    {
        const off_t pos = ::lseek(Descriptor(), 0, SEEK_CUR);
        m_nWritten = pos >= 0 ? static_cast<ULONGLONG>(pos) : before;
        throw;
    }
}

void CStdioFile::Append(const char* p, size_t n)
{
    m_buffer.append(p, n);
    if (m_buffer.size() >= kBufferSize)
        FlushBuffer();
}

void CStdioFile::WriteString(LPCTSTR lpsz)
{
    if (m_hFile == hFileNull)
        ThrowOsError(EBADF);
    if (lpsz == nullptr)
        AfxThrowFileException(CFileException::genericException, EINVAL, m_strFileName);
    char chunk[512];
    size_t n = 0;
    for (LPCTSTR p = lpsz; *p != 0; ++p)
    {
        // Keeps room for two bytes, as a newline takes CR and LF: with 511 bytes in the chunk it
        // is handed on first.
        if (n + 2 > sizeof chunk)
        {
            Append(chunk, n);
            n = 0;
        }
        // Every character has at least the terminator after it, so looking at p[1] for a high
        // surrogate reads at most that zero.
        const WCHAR c = *p;
        if (c == u'\n' && m_bText)
        {
            chunk[n++] = '\r';
            chunk[n++] = '\n';
        }
        else if (c <= 0xFF)
        {
            chunk[n++] = static_cast<char>(c);
        }
        else
        {
            // A surrogate pair is one character, and so one "?".
            if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
                ++p;
            chunk[n++] = '?';
            ++m_nUnrepresentable;
        }
    }
    Append(chunk, n);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    if (m_hFile == hFileNull)
        ThrowOsError(EBADF);
    const char* p = static_cast<const char*>(lpBuf);
    if (!m_bText)
    {
        Append(p, nCount);
        return;
    }
    const char* const end = p + nCount;
    while (p < end)
    {
        const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (nl == nullptr)
        {
            Append(p, static_cast<size_t>(end - p));
            break;
        }
        Append(p, static_cast<size_t>(nl - p));
        Append("\r\n", 2);
        p = nl + 1;
    }
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    if (m_bText)
    {
        // Reading text back (CR LF to "\n") is not needed by anything here yet.
        winplat::DiagnoseF("CStdioFile::Read", nullptr, "reading in text mode is not supported");
        AfxThrowFileException(CFileException::genericException, ENOTSUP, m_strFileName);
    }
    // Pending bytes go out first so the read sees them; afterwards the buffer begins where the
    // read stopped.
    FlushBuffer();
    m_bAtEnd = false;
    const UINT n = CFile::Read(lpBuf, nCount);
    m_nWritten = CFile::GetPosition();
    return n;
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (m_hFile == hFileNull)
        ThrowOsError(EBADF);
    // Asking for the end while already there costs no write-out: the answer is the buffered end.
    if (m_bAtEnd && nFrom == end && lOff == 0)
        return m_nWritten + m_buffer.size();
    FlushBuffer();
    const ULONGLONG pos = CFile::Seek(lOff, nFrom);
    m_nWritten = pos;
    m_bAtEnd = m_bExclusive && pos == CFile::GetLength();
    return pos;
}

ULONGLONG CStdioFile::GetPosition() const
{
    if (m_hFile == hFileNull)
        ThrowOsError(EBADF);
    return m_nWritten + m_buffer.size();
}

ULONGLONG CStdioFile::GetLength() const
{
    // The larger of the two: with 100 bytes on disk and 20 buffered after them the length is 120,
    // but 20 buffered from offset 10 overwrite and leave it 100.
    const ULONGLONG onDisk = CFile::GetLength();
    const ULONGLONG reached = m_nWritten + m_buffer.size();
    return reached > onDisk ? reached : onDisk;
}

void CStdioFile::Flush()
{
    if (m_hFile == hFileNull)
        ThrowOsError(EBADF);
    FlushBuffer();
}

void CStdioFile::Close()
{
    if (m_hFile == hFileNull)
        return;
    try
    {
        FlushBuffer();
    }
    catch (...)
    {
        CloseDescriptor();
        throw;
    }
    CFile::Close();
}

void CStdioFile::Abort()
{
    if (m_hFile == hFileNull)
        return;
    try
    {
        FlushBuffer();
    }
    catch (CException* e)
    {
        // A CException arrives as a pointer that the catcher owns, so it is deleted here; anything
        // else is dropped.
        e->Delete();
    }
    catch (...)
    {
    }
    CFile::Abort();
}
