#include "cli/StopSignals.h"

#include "scan/StopFlag.h"

#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace
{

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // A closed ssh session or terminal, and Ctrl+\: ending the run at once would leave the
    // temporary profile behind, which blocks the next run; a core dump is no use to a
    // scheduled run.
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGQUIT);
    return set;
}

const char* NameOf(int signal)
{
    switch (signal)
    {
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    case SIGQUIT:
        return "SIGQUIT";
    default:
        return "SIGTERM";
    }
}

} // namespace

void CStopSignals::BlockInProcess()
{
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A log reader that went away must not end the run before its teardown.
    std::signal(SIGPIPE, SIG_IGN);
}

CStopSignals::CStopSignals(CConsoleOutput& output) : m_output(output)
{
    const sigset_t set = StopSet();
    m_signalFd = ::signalfd(-1, &set, SFD_CLOEXEC);
    m_endFd = ::eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { Loop(); });
}

CStopSignals::~CStopSignals()
{
    m_bEnd = true;
    const uint64_t one = 1;
    if (m_endFd >= 0 && ::write(m_endFd, &one, sizeof one) != sizeof one)
    {
        // Seen at the wait's bound instead.
    }
    m_thread.join();
    if (m_signalFd >= 0)
        ::close(m_signalFd);
    if (m_endFd >= 0)
        ::close(m_endFd);
}

int CStopSignals::NextSignal()
{
    if (m_signalFd < 0)
    {
        // Without a signal descriptor: the signals are taken in turns of a tenth of a second.
        const sigset_t set = StopSet();
        const timespec tick = {0, 100 * 1000 * 1000};
        return sigtimedwait(&set, nullptr, &tick);
    }
    pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {m_endFd, POLLIN, 0}};
    // Bounded, so that the end is seen even if its event could not be sent.
    if (::poll(fds, 2, 1000) <= 0 || (fds[1].revents & POLLIN) != 0)
        return 0;
    signalfd_siginfo info = {};
    if (::read(m_signalFd, &info, sizeof info) != sizeof info)
        return 0;
    return static_cast<int>(info.ssi_signo);
}

bool CStopSignals::BeginCommit()
{
    std::lock_guard lock(m_mutex);
    if (m_nSignal.load() != 0 || IsStopRequested())
        return false;
    m_bCommitting = true;
    return true;
}

void CStopSignals::Loop()
{
    while (!m_bEnd)
    {
        const int signal = NextSignal();
        if (signal <= 0)
            continue;
        std::lock_guard lock(m_mutex);
        int expected = 0;
        if (m_bCommitting)
            m_output.WriteLine(std::string("information: ") + NameOf(signal) +
                               ": the scan is complete and its reports are being put in place; "
                               "finishing that");
        else if (m_nSignal.compare_exchange_strong(expected, signal))
        {
            InterlockedExchange(&g_nStopScan, 1);
            m_output.WriteLine(std::string("information: ") + NameOf(signal) +
                               ": stopping the scan; the temporary profile is removed, no "
                               "report is replaced");
        }
        else
            m_output.WriteLine(std::string("information: ") + NameOf(signal) +
                               ": already stopping; waiting for the temporary profile to be "
                               "removed");
    }
}
