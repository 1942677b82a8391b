#include "tests/util/FileHolder.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qmtest
{

FileHolder::FileHolder(const std::string& path, Mode mode)
{
    const char* script = nullptr;
    switch (mode)
    {
    case Mode::ReadWrite:
        script = "exec 3<>\"$0\" || exit 1; echo held; read _";
        break;
    case Mode::ReadOnly:
        script = "exec 3<\"$0\" || exit 1; echo held; read _";
        break;
    case Mode::Flock:
        script = "exec 3<>\"$0\" || exit 1; flock -x 3 || exit 1; echo held; read _";
        break;
    }
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0)
    {
        close(in[0]);
        close(in[1]);
        return;
    }
    m_pid = fork();
    if (m_pid == 0)
    {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execlp("sh", "sh", "-c", script, path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_toChild = in[1];
    if (m_pid > 0)
    {
        char line[5] = {};
        size_t got = 0;
        while (got < 5)
        {
            const ssize_t n = read(out[0], line + got, 5 - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        m_holding = got == 5 && std::string(line, 5) == "held\n";
    }
    close(out[0]);
}

FileHolder::~FileHolder()
{
    if (m_toChild >= 0)
        close(m_toChild); // the shell's read ends and it exits, closing the file
    if (m_pid > 0)
    {
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

} // namespace qmtest
