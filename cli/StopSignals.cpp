#include "cli/StopSignals.h"

#include "scan/StopFlag.h"

#include <csignal>
#include <ctime>

namespace
{

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

const char* NameOf(int signal)
{
    return signal == SIGINT ? "SIGINT" : "SIGTERM";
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
    m_thread = std::thread([this] { Loop(); });
}

CStopSignals::~CStopSignals()
{
    m_bEnd = true;
    m_thread.join();
}

void CStopSignals::Loop()
{
    const sigset_t set = StopSet();
    const timespec tick = {0, 100 * 1000 * 1000};
    while (!m_bEnd)
    {
        const int signal = sigtimedwait(&set, nullptr, &tick);
        if (signal <= 0)
            continue;
        int expected = 0;
        if (m_nSignal.compare_exchange_strong(expected, signal))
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
