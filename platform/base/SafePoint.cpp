#include "platform/base/SafePoint.h"

namespace winplat
{

namespace
{
thread_local SuspendGate* t_gate = nullptr;
} // namespace

DWORD SuspendGate::Suspend()
{
    std::lock_guard lock(m_mutex);
    return m_count.fetch_add(1, std::memory_order_relaxed);
}

DWORD SuspendGate::Resume()
{
    std::lock_guard lock(m_mutex);
    const DWORD before = m_count.load(std::memory_order_relaxed);
    if (before > 0)
    {
        m_count.store(before - 1, std::memory_order_relaxed);
        if (before == 1)
            m_resumed.notify_all();
    }
    return before;
}

bool SuspendGate::IsOpen() const noexcept
{
    for (const SuspendGate* g = this; g != nullptr; g = g->m_outer)
    {
        if (g->m_count.load(std::memory_order_relaxed) != 0)
            return false;
    }
    return true;
}

void SuspendGate::Pass()
{
    // The unlocked look keeps the common case, every gate open, free of the mutexes.
    if (IsOpen())
        return;
    // An outer gate may close again while this thread waits at another: go round until one
    // whole pass found every gate open.
    for (bool held = true; held;)
    {
        held = false;
        for (SuspendGate* g = m_outer; g != nullptr; g = g->m_outer)
            held = g->Hold(false) || held;
        held = Hold(true) || held;
    }
}

bool SuspendGate::Hold(bool owner)
{
    if (m_count.load(std::memory_order_relaxed) == 0)
        return false;
    std::unique_lock lock(m_mutex);
    if (m_count.load(std::memory_order_relaxed) == 0)
        return false;
    if (owner)
        m_parked = true;
    else
        ++m_parkedInside;
    m_resumed.wait(lock, [this] { return m_count.load(std::memory_order_relaxed) == 0; });
    if (owner)
        m_parked = false;
    else
        --m_parkedInside;
    return true;
}

bool SuspendGate::IsParked() const
{
    std::lock_guard lock(m_mutex);
    return m_parked;
}

int SuspendGate::ParkedThreads() const
{
    std::lock_guard lock(m_mutex);
    return m_parkedInside + (m_parked ? 1 : 0);
}

void SetCurrentThreadGate(SuspendGate* gate) noexcept
{
    t_gate = gate;
}

namespace detail
{
SuspendGate* CurrentThreadGate() noexcept
{
    return t_gate;
}

void PassGate(SuspendGate* gate) noexcept
{
    try
    {
        gate->Pass();
    }
    catch (...)
    {
        // A failed wait lets the thread run on rather than end the process.
    }
}
} // namespace detail

} // namespace winplat
