#include "platform/afx/FileSharing.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winplat
{

namespace
{

// Calls f(pid, fdNumber, path) for every descriptor in /proc that can be read, until f
// returns true.
template <class F> void ForEachDescriptor(F&& f)
{
    bool stop = false;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return;
    while (const dirent* p = stop ? nullptr : ::readdir(proc))
    {
        char* endp = nullptr;
        const long pid = std::strtol(p->d_name, &endp, 10);
        if (endp == p->d_name || *endp != '\0')
            continue;
        const std::string dir = std::string("/proc/") + p->d_name + "/fd";
        DIR* fds = ::opendir(dir.c_str());
        if (fds == nullptr)
            continue; // another user's process, or one that has just ended
        while (const dirent* d = ::readdir(fds))
        {
            const long n = std::strtol(d->d_name, &endp, 10);
            if (endp == d->d_name || *endp != '\0')
                continue;
            stop = f(pid, static_cast<int>(n), dir + "/" + d->d_name);
            if (stop)
                break;
        }
        ::closedir(fds);
    }
    ::closedir(proc);
}

} // namespace

bool FileOpenElsewhere(int fd) noexcept
{
    struct stat mine
    {
    };
    if (::fstat(fd, &mine) != 0)
        return false;
    const long self = static_cast<long>(::getpid());
    bool found = false;
    try
    {
        ForEachDescriptor(
            [&](long pid, int n, const std::string& path)
            {
                if (pid == self && n == fd)
                    return false;
                struct stat other
                {
                };
                // stat() follows the descriptor's link to the open file itself.
                if (::stat(path.c_str(), &other) == 0 && other.st_dev == mine.st_dev &&
                    other.st_ino == mine.st_ino)
                    found = true;
                return found;
            });
    }
    catch (...)
    {
        // Out of memory while looking: what was seen so far stands.
    }
    return found;
}

int ClaimFileExclusively(int fd, bool forWriting) noexcept
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? EAGAIN : errno;
    struct flock whole
    {
    };
    whole.l_type = forWriting ? F_WRLCK : F_RDLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &whole) != 0)
    {
        const int err = errno;
        if (err == EACCES || err == EAGAIN)
            return EAGAIN;
        // A file system without record locks still has the flock claim.
        if (err != EINVAL && err != ENOLCK && err != EOPNOTSUPP)
            return err;
    }
    struct stat st
    {
    };
    // Devices and pipes are shared by nature (every terminal holds /dev/null open).
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && FileOpenElsewhere(fd))
        return EAGAIN;
    return 0;
}

} // namespace winplat
