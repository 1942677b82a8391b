#include "tests/cli/CliChild.h"

#include "tests/util/ProcessRunner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clitest
{

namespace
{

using Clock = std::chrono::steady_clock;

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

CliChild::~CliChild()
{
    if (m_pid > 0)
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    CloseFd(m_outFd);
    CloseFd(m_errFd);
}

bool CliChild::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     ErrorOutput errorOutput)
{
    int outPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return false;
    int errRead = -1, errWrite = -1;
    if (errorOutput == ErrorOutput::Pipe)
    {
        int errPipe[2];
        if (::pipe2(errPipe, O_CLOEXEC) != 0)
            return false;
        errRead = errPipe[0];
        errWrite = errPipe[1];
    }
    else
    {
        struct winsize ws = {};
        ws.ws_col = 100;
        ws.ws_row = 30;
        if (::openpty(&errRead, &errWrite, nullptr, nullptr, &ws) != 0)
            return false;
        ::fcntl(errRead, F_SETFD, FD_CLOEXEC);
        ::fcntl(errWrite, F_SETFD, FD_CLOEXEC);
    }

    std::vector<char*> args = qmtest::ExecPointers(argv);
    std::vector<char*> envp = qmtest::ExecPointers(env);
    const bool terminal = errorOutput == ErrorOutput::Terminal;

    m_start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // Only async-signal-safe calls from here to exec.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (terminal)
        {
            ::setsid();
            ::ioctl(errWrite, TIOCSCTTY, 0);
        }
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errWrite, 2);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errWrite);
    if (pid < 0)
    {
        ::close(outPipe[0]);
        ::close(errRead);
        return false;
    }
    m_pid = pid;
    m_outFd = outPipe[0];
    m_errFd = errRead;
    return true;
}

bool CliChild::ReadSome(int timeoutMs)
{
    pollfd fds[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
    if (m_outFd < 0 && m_errFd < 0)
        return false;
    if (::poll(fds, 2, timeoutMs) <= 0)
        return true;
    int* fdOf[2] = {&m_outFd, &m_errFd};
    std::string* textOf[2] = {&m_out, &m_err};
    for (int i = 0; i < 2; ++i)
    {
        if (*fdOf[i] < 0 || fds[i].revents == 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(*fdOf[i], buffer, sizeof buffer);
        if (n > 0)
            textOf[i]->append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) // a terminal whose other side closed gives EIO
        {
            CloseFd(*fdOf[i]);
            m_seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
        }
    }
    return true;
}

bool CliChild::WaitForError(const std::string& text, std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (m_err.find(text) == std::string::npos)
    {
        if (Clock::now() >= deadline || !ReadSome(50))
            return m_err.find(text) != std::string::npos;
    }
    return true;
}

void CliChild::Signal(int signal)
{
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

int CliChild::Wait(std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline && ReadSome(50))
    {
    }
    if (m_pid <= 0)
        return -1;
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(m_pid, &status, WNOHANG)) == 0 && Clock::now() < deadline)
        ::usleep(10000);
    if (done != m_pid)
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        return -1;
    }
    m_pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CliResult RunCli(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    CliChild child;
    CliResult result;
    if (!child.Start(argv, env))
        return result;
    result.status = child.Wait();
    result.out = child.Out();
    result.err = child.Err();
    return result;
}

} // namespace clitest
