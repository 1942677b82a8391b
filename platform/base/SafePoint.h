// Suspending a thread from outside at a point where it holds nothing.
//
// A thread cannot be stopped safely wherever it happens to be (it may hold the heap's lock or
// one of the layer's own). Threads started by the layer therefore carry a gate: suspending such
// a thread closes its gate, and the thread stops at its next safe point, which every call into
// the layer passes before it takes any lock. Other threads pass safe points at no cost.
//
// A thread started by a thread of the layer works on its starter's behalf: its gate lies inside
// the starter's, so suspending the starter holds the threads it started too, each at its own
// next safe point.
#pragma once

#include "platform/base/WinTypes.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace winplat
{

class SuspendGate final
{
public:
    SuspendGate() = default;
    // The outer gate must outlive this one.
    explicit SuspendGate(SuspendGate* outer) noexcept : m_outer(outer) {}
    SuspendGate(const SuspendGate&) = delete;
    SuspendGate& operator=(const SuspendGate&) = delete;

    // Both return the suspend count from before the call, as SuspendThread and ResumeThread do.
    DWORD Suspend();
    // A count of 0 stays 0.
    DWORD Resume();
    // Blocks the calling thread while this gate, or any gate it lies inside, is closed.
    void Pass();
    // True while the owning thread is stopped in Pass.
    bool IsParked() const;
    // Threads stopped at this gate: its owner and those started inside it.
    int ParkedThreads() const;

private:
    bool IsOpen() const noexcept;
    // Waits while this gate is closed; true when it had to wait.
    bool Hold(bool owner);

    SuspendGate* const m_outer = nullptr;
    std::atomic<DWORD> m_count{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_resumed;
    bool m_parked = false;
    int m_parkedInside = 0;
};

// Sets the gate the calling thread passes at its safe points; nullptr for none.
void SetCurrentThreadGate(SuspendGate* gate) noexcept;

namespace detail
{
SuspendGate* CurrentThreadGate() noexcept;
void PassGate(SuspendGate* gate) noexcept;
} // namespace detail

// Every entry into the layer that a suspendable thread may make calls this first.
inline void SafePoint() noexcept
{
    if (SuspendGate* gate = detail::CurrentThreadGate())
        detail::PassGate(gate);
}

} // namespace winplat
