#include "platform/afx/CFile.h"

#include "platform/afx/FileSharing.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

CFile::CFile() : m_hFile(hFileNull) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull)
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    if (m_hFile != hFileNull)
        CloseDescriptor();
}

int CFile::Descriptor() const noexcept
{
    return static_cast<int>(reinterpret_cast<intptr_t>(m_hFile));
}

void CFile::ThrowOsError(int err) const
{
    AfxThrowFileException(CFileException::OsErrorToException(err), err, m_strFileName);
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_hFile != hFileNull)
        Abort();
    m_strFileName = lpszFileName;
    auto fail = [&](int cause, int err)
    {
        if (pError != nullptr)
        {
            pError->m_cause = cause;
            pError->m_lOsError = err;
            pError->m_strFileName = m_strFileName;
        }
        return FALSE;
    };

    int flags = O_CLOEXEC | O_NOCTTY;
    switch (nOpenFlags & 0x3)
    {
    case modeRead:
        flags |= O_RDONLY;
        break;
    case modeWrite:
        flags |= O_WRONLY;
        break;
    default:
        flags |= O_RDWR;
        break;
    }
    if (nOpenFlags & modeCreate)
        flags |= O_CREAT;

    // Never truncated here: the file is cut only once it is ours alone.
    const std::string path = winplat::ToUtf8(m_strFileName);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
    {
        const int err = errno;
        return fail(CFileException::OsErrorToException(err), err);
    }

    m_bExclusive = (nOpenFlags & 0x70) != shareDenyNone;
    if (m_bExclusive)
    {
        const int err = winplat::ClaimFileExclusively(fd, (nOpenFlags & 0x3) != modeRead);
        if (err != 0)
        {
            ::close(fd);
            return fail(err == EAGAIN ? CFileException::sharingViolation
                                      : CFileException::OsErrorToException(err),
                        err);
        }
    }

    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (nOpenFlags & modeCreate) &&
        !(nOpenFlags & modeNoTruncate) && ::ftruncate(fd, 0) != 0)
    {
        const int err = errno;
        ::close(fd);
        return fail(CFileException::OsErrorToException(err), err);
    }

    m_hFile = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
    return TRUE;
}

int CFile::CloseDescriptor() noexcept
{
    const int fd = Descriptor();
    m_hFile = hFileNull;
    // The descriptor is gone after close() whatever it answers; it is never closed twice.
    return ::close(fd) == 0 ? 0 : errno;
}

void CFile::Close()
{
    if (m_hFile == hFileNull)
        return;
    if (const int err = CloseDescriptor(); err != 0 && err != EINTR)
        ThrowOsError(err);
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
        CloseDescriptor();
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (m_hFile == hFileNull)
        ThrowOsError(EBADF);
    for (;;)
    {
        const ssize_t n = ::read(Descriptor(), lpBuf, nCount);
        if (n >= 0)
            return static_cast<UINT>(n);
        if (errno != EINTR)
            ThrowOsError(errno);
    }
}

void CFile::WriteAll(const char* p, size_t n)
{
    if (m_hFile == hFileNull)
        ThrowOsError(EBADF);
    while (n > 0)
    {
        const ssize_t written = ::write(Descriptor(), p, n);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno);
        }
        if (written == 0)
            ThrowOsError(ENOSPC);
        p += written;
        n -= static_cast<size_t>(written);
    }
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    WriteAll(static_cast<const char*>(lpBuf), nCount);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (m_hFile == hFileNull)
        ThrowOsError(EBADF);
    const int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(Descriptor(), static_cast<off_t>(lOff), whence);
    if (pos < 0)
        ThrowOsError(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const
{
    if (m_hFile == hFileNull)
        ThrowOsError(EBADF);
    const off_t pos = ::lseek(Descriptor(), 0, SEEK_CUR);
    if (pos < 0)
        ThrowOsError(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    if (m_hFile == hFileNull)
        ThrowOsError(EBADF);
    struct stat st
    {
    };
    if (::fstat(Descriptor(), &st) != 0)
        ThrowOsError(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        ThrowOsError(EBADF);
}
