/*
 * Provides Win32-style thread handles on top of std::thread. CreateThread makes a ThreadObject,
 * registers it in a handle table and starts a detached thread running Run. Run first waits at the
 * object's SuspendGate, then calls the start routine and publishes the exit code under the
 * object's mutex. SuspendThread and ResumeThread step that gate, and WaitForSingleObject waits for
 * the ended flag, serving UI requests meanwhile when called on the UI thread. CloseHandle only
 * drops the table's reference. A thread started from a layer thread chains its gate to its
 * starter's, so suspending the starter also holds it.
 */
#include "platform/win/Threads.h"

#include "platform/base/Diagnostics.h"
#include "platform/base/SafePoint.h"
#include "platform/win/Handles.h"
#include "platform/win/UiThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace winplat
{

namespace
{

struct ThreadObject : std::enable_shared_from_this<ThreadObject>
{
    // A thread started by another thread of the layer is suspended with it.
    explicit ThreadObject(std::shared_ptr<ThreadObject> startedBy)
        : starter(std::move(startedBy)), gate(starter ? &starter->gate : nullptr)
    {
    }

    const std::shared_ptr<ThreadObject> starter; // keeps the outer gate alive
    SuspendGate gate;
    std::mutex mutex;
    std::condition_variable endedCv;
    bool ended = false;
    // Stays STILL_ACTIVE until Run stores the routine's result, so GetExitCodeThread on a running
    // thread reports STILL_ACTIVE.
    DWORD exitCode = STILL_ACTIVE;
};

// Allocated once and never destroyed, so lookups stay valid even from threads still running during
// static destruction.
HandleTable<ThreadObject>& Threads()
{
    // Kernel handles count from a value of their own, apart from window handles.
    static auto* table = new HandleTable<ThreadObject>(0x40000000);
    return *table;
}

// Counts from 1, so 0 in CurrentId can mean that no id has been given yet.
std::atomic<DWORD> g_nextThreadId{1};

DWORD& CurrentId()
{
    thread_local DWORD id = 0;
    return id;
}

ThreadObject*& CurrentThread()
{
    thread_local ThreadObject* current = nullptr;
    return current;
}

void Run(const std::shared_ptr<ThreadObject>& t, LPTHREAD_START_ROUTINE start, LPVOID param)
{
    // These thread-locals are set before the gate is passed, so the routine and any thread it
    // creates see this object as their starter.
    CurrentThread() = t.get();
    SetCurrentThreadGate(&t->gate);
    t->gate.Pass(); // created suspended: wait for the first resume
    DWORD rc = 0;
    try
    {
        rc = start(param);
    }
    catch (...)
    {
        Diagnose("CreateThread", "", "thread ended with an exception");
    }
    SetCurrentThreadGate(nullptr);
    CurrentThread() = nullptr;
    {
        std::lock_guard lock(t->mutex);
        t->ended = true;
        t->exitCode = rc;
    }
    // Notified after the lock is released. Kick wakes a UI thread sitting in WaitServing, which
    // polls ended rather than sleeping on endedCv.
    t->endedCv.notify_all();
    UiThread::Kick();
}

} // namespace

bool IsThreadParked(HANDLE hThread) noexcept
{
    const auto t = Threads().Find(hThread);
    return t != nullptr && t->gate.IsParked();
}

int ParkedThreads(HANDLE hThread) noexcept
{
    try
    {
        const auto t = Threads().Find(hThread);
        return t != nullptr ? t->gate.ParkedThreads() : 0;
    }
    catch (...)
    {
        return 0;
    }
}

} // namespace winplat

using winplat::ThreadObject;
using winplat::Threads;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) noexcept
{
    winplat::SafePoint();
    if (lpStartAddress == nullptr)
        return nullptr;
    try
    {
        ThreadObject* starter = winplat::CurrentThread();
        // shared_from_this is valid because every ThreadObject is created by make_shared right
        // here. Threads not started through CreateThread have no current object, so their children
        // get a null starter.
        auto t = std::make_shared<ThreadObject>(starter ? starter->shared_from_this() : nullptr);
        if ((dwCreationFlags & CREATE_SUSPENDED) != 0)
            t->gate.Suspend();
        const DWORD id = winplat::g_nextThreadId.fetch_add(1);
        const HANDLE h = Threads().Add<HANDLE>(t);
        try
        {
            // The thread holds its object, so it runs on whether or not its handle is closed.
            std::thread(
                [t, lpStartAddress, lpParameter, id]
                {
                    winplat::CurrentId() = id;
                    winplat::Run(t, lpStartAddress, lpParameter);
                })
                .detach();
        }
        catch (...)
        {
            // If the thread cannot be started, the handle is withdrawn again and null is returned;
            // the id drawn above is not reused.
            Threads().Remove(h);
            return nullptr;
        }
        if (lpThreadId != nullptr)
            *lpThreadId = id;
        return h;
    }
    catch (...)
    {
        return nullptr;
    }
}

namespace
{

// Suspends or resumes a thread of the layer: the gate's count before, -1 for a bad handle.
DWORD CallGate(HANDLE hThread, DWORD (winplat::SuspendGate::*step)())
{
    winplat::SafePoint();
    const auto t = Threads().Find(hThread);
    if (t == nullptr)
        return static_cast<DWORD>(-1);
    try
    {
        return (t->gate.*step)();
    }
    catch (...)
    {
        return static_cast<DWORD>(-1);
    }
}

} // namespace

DWORD SuspendThread(HANDLE hThread) noexcept
{
    return CallGate(hThread, &winplat::SuspendGate::Suspend);
}

DWORD ResumeThread(HANDLE hThread) noexcept
{
    return CallGate(hThread, &winplat::SuspendGate::Resume);
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) noexcept
{
    winplat::SafePoint();
    const auto t = Threads().Find(hHandle);
    if (t == nullptr)
        return WAIT_FAILED;
    try
    {
        // INFINITE becomes time_point::max, so the wait has no deadline. A value of 0 checks ended
        // once and returns WAIT_TIMEOUT if the thread is still running.
        const auto deadline =
            dwMilliseconds == INFINITE
                ? std::chrono::steady_clock::time_point::max()
                : std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
        auto ended = [&]
        {
            std::lock_guard lock(t->mutex);
            return t->ended;
        };
        if (winplat::UiThread::IsUiThread())
        {
            // Serving the other threads' window requests meanwhile: the awaited thread may be
            // one of them.
            return winplat::UiThread::WaitServing(ended, deadline) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
        }
        std::unique_lock lock(t->mutex);
        const bool done = t->endedCv.wait_until(lock, deadline, [&] { return t->ended; });
        return done ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    catch (...)
    {
        return WAIT_FAILED;
    }
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) noexcept
{
    winplat::SafePoint();
    const auto t = Threads().Find(hThread);
    if (t == nullptr || lpExitCode == nullptr)
        return FALSE;
    std::lock_guard lock(t->mutex);
    *lpExitCode = t->exitCode;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE hThread, int) noexcept
{
    // Priorities are left to the system's scheduler.
    return Threads().Find(hThread) != nullptr ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE hObject) noexcept
{
    winplat::SafePoint();
    // Only thread handles live in this table; any other handle gives FALSE. Removing the entry
    // does not stop the thread.
    return Threads().Remove(hObject) ? TRUE : FALSE;
}

DWORD GetCurrentThreadId() noexcept
{
    DWORD& id = winplat::CurrentId();
    // Threads not made by CreateThread get an id lazily from the same counter, so ids never
    // collide between the two kinds.
    if (id == 0)
        id = winplat::g_nextThreadId.fetch_add(1);
    return id;
}

void Sleep(DWORD dwMilliseconds) noexcept
{
    winplat::SafePoint();
    if (dwMilliseconds == INFINITE)
    {
        // An INFINITE sleep never returns, and it makes no further safe-point calls after the
        // first.
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

ULONGLONG GetTickCount64() noexcept
{
    // The steady clock never goes back when the wall clock is set.
    return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count());
}
