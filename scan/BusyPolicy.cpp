#include "scan/BusyPolicy.h"

#include "scan/StopFlag.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace
{

// The first retry comes soon (a passing spike), later ones ever later, never more than two
// seconds apart so that a server that recovers is used again soon.
const DWORD FIRST_RETRY_MS = 25;
const DWORD LONGEST_RETRY_MS = 2000;
// Waits are cut into slices so that Stop is seen within one.
const DWORD STOP_LOOK_MS = 50;
// A busy answer keeps three quarters of the window: a server that sheds load keeps most of
// the scan going.
const double DECREASE = 0.75;

DWORD Jittered(DWORD dwMs)
{
    // Half fixed, half random: probes that met the same busy spell do not come back together.
    thread_local std::minstd_rand random(static_cast<unsigned>(GetCurrentThreadId()));
    std::uniform_int_distribution<DWORD> half(0, dwMs / 2);
    return dwMs - dwMs / 2 + half(random);
}

} // namespace

CBusyPolicy::CBusyPolicy(int nLimit, DWORD dwGiveUpMs)
{
    Reset(nLimit, dwGiveUpMs);
}

void CBusyPolicy::Reset(int nLimit, DWORD dwGiveUpMs)
{
    std::lock_guard lock(m_mutex);
    m_nLimit = std::max(1, nLimit);
    m_dwGiveUpMs = dwGiveUpMs;
    m_dWindow = m_nLimit;
    m_nAllowed.store(m_nLimit);
    m_nInFlight.store(0);
    m_nRound.store(0);
    m_ullBusySince.store(0);
}

unsigned CBusyPolicy::Enter()
{
    for (;;)
    {
        int nInFlight = m_nInFlight.load();
        if (nInFlight < m_nAllowed.load())
        {
            if (m_nInFlight.compare_exchange_weak(nInFlight, nInFlight + 1))
                return m_nRound.load();
            continue;
        }
        // The stop flag is a safe point: look at it with no lock held, so that a paused probe
        // never holds up the others on this mutex.
        if (IsStopRequested())
        {
            m_nInFlight.fetch_add(1);
            return m_nRound.load();
        }
        std::unique_lock lock(m_mutex);
        m_room.wait_for(lock, std::chrono::milliseconds(STOP_LOOK_MS),
                        [this] { return m_nInFlight.load() < m_nAllowed.load(); });
    }
}

void CBusyPolicy::Leave()
{
    m_nInFlight.fetch_sub(1);
    if (m_nAllowed.load() < m_nLimit)
    {
        std::lock_guard lock(m_mutex);
        m_room.notify_one();
    }
}

void CBusyPolicy::Answered()
{
    if (m_ullBusySince.load(std::memory_order_relaxed) != 0)
        m_ullBusySince.store(0);
    if (m_nAllowed.load() >= m_nLimit)
        return;
    std::lock_guard lock(m_mutex);
    // One more call in flight for every window's worth of answers.
    SetWindow(std::min<double>(m_nLimit, m_dWindow + 1.0 / m_dWindow));
    m_room.notify_all();
}

void CBusyPolicy::Busy(unsigned nTicket)
{
    ULONGLONG ullNone = 0;
    m_ullBusySince.compare_exchange_strong(ullNone, GetTickCount64());
    std::lock_guard lock(m_mutex);
    if (nTicket != m_nRound.load())
        return; // started before the last shrink, which already counted this spell
    m_nRound.fetch_add(1);
    SetWindow(std::max(1.0, m_dWindow * DECREASE));
}

RetryDecision CBusyPolicy::WaitToRetry(int nAttempt, ULONGLONG ullFirstBusy)
{
    const ULONGLONG ullNow = GetTickCount64();
    const ULONGLONG ullServerBusySince = m_ullBusySince.load();
    const bool bCallTooLong = ullNow - ullFirstBusy >= m_dwGiveUpMs;
    const bool bServerTooLong =
        ullServerBusySince != 0 && ullNow - ullServerBusySince >= m_dwGiveUpMs;
    if (bCallTooLong || bServerTooLong)
        return RetryDecision::GiveUp;

    const int nDoublings = std::min(nAttempt, 16);
    const DWORD dwBackoff = static_cast<DWORD>(
        std::min<ULONGLONG>(ULONGLONG{FIRST_RETRY_MS} << nDoublings, LONGEST_RETRY_MS));
    DWORD dwLeft = Jittered(dwBackoff);
    while (dwLeft > 0)
    {
        if (IsStopRequested())
            return RetryDecision::Stop;
        const DWORD dwSlice = std::min(dwLeft, STOP_LOOK_MS);
        Sleep(dwSlice);
        dwLeft -= dwSlice;
    }
    return IsStopRequested() ? RetryDecision::Stop : RetryDecision::Retry;
}

int CBusyPolicy::Window() const
{
    return m_nAllowed.load();
}

void CBusyPolicy::SetWindow(double dWindow)
{
    m_dWindow = dWindow;
    m_nAllowed.store(std::max(1, static_cast<int>(dWindow)));
}
