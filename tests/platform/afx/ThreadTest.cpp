// Threads of the layer: suspend counts, suspension at safe points, waits on the user-interface
// thread that go on serving window requests, and framework threads kept past their end.
#include "platform/afx/Afx.h"
#include "platform/base/Interlocked.h"
#include "platform/win/UiThread.h"
#include "tests/util/GuiTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// Counts as fast as it can, each step a call into the layer, until asked to end.
struct Counter
{
    volatile LONG steps = 0;
    volatile LONG stop = 0;
};

DWORD CountUntilStopped(LPVOID p)
{
    auto* c = static_cast<Counter*>(p);
    while (InterlockedCompareExchange(&c->stop, 0, 0) == 0)
    {
        const LONG n = InterlockedCompareExchange(&c->steps, 0, 0);
        InterlockedExchange(&c->steps, n + 1);
    }
    return 7;
}

LONG Steps(Counter& c)
{
    return InterlockedCompareExchange(&c.steps, 0, 0);
}

} // namespace

TEST(Threads, SuspendCountsAndSafePoints)
{
    Counter c;
    DWORD id = 0;
    const HANDLE h = CreateThread(nullptr, 0, &CountUntilStopped, &c, CREATE_SUSPENDED, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);

    // Created suspended: nothing runs until the count is back at 0.
    EXPECT_EQ(SuspendThread(h), 1u);
    EXPECT_EQ(ResumeThread(h), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Steps(c), 0);
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(ResumeThread(h), 0u); // not suspended: stays at 0
    while (Steps(c) < 1000)
        std::this_thread::yield();

    // Suspended, it stops at its next call into the layer and stays there.
    EXPECT_EQ(SuspendThread(h), 0u);
    while (!winplat::IsThreadParked(h))
        std::this_thread::yield();
    const LONG parkedAt = Steps(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Steps(c), parkedAt);
    EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    EXPECT_EQ(ResumeThread(h), 1u);
    while (Steps(c) < parkedAt + 1000)
        std::this_thread::yield();
    InterlockedExchange(&c.stop, 1);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0); // an ended thread stays signalled
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 7u);

    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(SuspendThread(h), static_cast<DWORD>(-1));
    EXPECT_EQ(ResumeThread(h), static_cast<DWORD>(-1));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
}

namespace
{
std::atomic<int> g_served{0};

UINT AskTheUserInterfaceThread(LPVOID)
{
    for (int i = 0; i < 100; ++i)
        winplat::UiThread::Invoke([] { g_served.fetch_add(1); });
    return 3;
}
} // namespace

// The user-interface thread waiting for a worker still carries out the worker's requests;
// a framework thread that does not delete itself stays waitable after its end.
TEST(Threads, WaitOnTheUserInterfaceThreadServesTheAwaitedThread)
{
    g_served = 0;
    CWinThread* t = AfxBeginThread(&AskTheUserInterfaceThread, nullptr, THREAD_PRIORITY_NORMAL, 0,
                                   CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = FALSE;
    EXPECT_EQ(t->ResumeThread(), 1u);
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(g_served.load(), 100);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(*t, &code));
    EXPECT_EQ(code, 3u);
    delete t;
}

namespace
{
std::atomic<bool> g_ran{false};
UINT Mark(LPVOID)
{
    g_ran = true;
    return 0;
}
} // namespace

TEST(Threads, SelfDeletingFrameworkThreadRunsAtOnce)
{
    g_ran = false;
    ASSERT_NE(AfxBeginThread(&Mark, nullptr), nullptr);
    EXPECT_TRUE(guitest::WaitUntil([] { return g_ran.load(); }));
    EXPECT_EQ(AfxBeginThread(nullptr, nullptr), nullptr);
}

namespace
{

// A thread of the layer that starts helpers counting, counts itself, and waits for them.
struct Starter
{
    static constexpr int kHelpers = 3;
    Counter counters[kHelpers + 1];
    volatile LONG helpersStarted = 0;
};

DWORD StartHelpersAndCount(LPVOID p)
{
    auto* s = static_cast<Starter*>(p);
    HANDLE helpers[Starter::kHelpers] = {};
    for (int i = 0; i < Starter::kHelpers; ++i)
        helpers[i] = CreateThread(nullptr, 0, &CountUntilStopped, &s->counters[i + 1], 0, nullptr);
    InterlockedExchange(&s->helpersStarted, 1);
    CountUntilStopped(&s->counters[0]);
    for (HANDLE h : helpers)
    {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    return 0;
}

} // namespace

// Threads started by a thread work on its behalf: suspending it holds them too, each at its
// own next safe point, and resuming it lets them all go on.
TEST(Threads, SuspendingAStarterHoldsItsHelpers)
{
    Starter s;
    const HANDLE h = CreateThread(nullptr, 0, &StartHelpersAndCount, &s, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // On a failure every thread is ended first: they count on this frame's counters.
    auto endAll = [&]
    {
        ResumeThread(h);
        for (Counter& c : s.counters)
            InterlockedExchange(&c.stop, 1);
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    };
    const bool started = guitest::WaitUntil(
        [&]
        {
            if (InterlockedCompareExchange(&s.helpersStarted, 0, 0) == 0)
                return false;
            for (Counter& c : s.counters)
                if (Steps(c) < 100)
                    return false;
            return true;
        },
        std::chrono::seconds(30));
    if (!started)
    {
        endAll();
        FAIL() << "the helpers did not start counting";
    }

    EXPECT_EQ(SuspendThread(h), 0u);
    if (!guitest::WaitUntil([&] { return winplat::ParkedThreads(h) == Starter::kHelpers + 1; },
                            std::chrono::seconds(30)))
    {
        const int parked = winplat::ParkedThreads(h);
        endAll();
        FAIL() << "only " << parked << " of the threads stopped";
    }
    LONG parkedAt[Starter::kHelpers + 1] = {};
    for (int i = 0; i <= Starter::kHelpers; ++i)
        parkedAt[i] = Steps(s.counters[i]);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i <= Starter::kHelpers; ++i)
        EXPECT_EQ(Steps(s.counters[i]), parkedAt[i]) << "thread " << i;
    EXPECT_TRUE(winplat::IsThreadParked(h));

    EXPECT_EQ(ResumeThread(h), 1u);
    for (int i = 0; i <= Starter::kHelpers; ++i)
        while (Steps(s.counters[i]) < parkedAt[i] + 1000)
            std::this_thread::yield();
    EXPECT_EQ(winplat::ParkedThreads(h), 0);

    for (Counter& c : s.counters)
        InterlockedExchange(&c.stop, 1);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Threads, SleepWaitsAtLeastItsTimeOnAClockThatNeverGoesBack)
{
    const ULONGLONG before = GetTickCount64();
    const auto start = std::chrono::steady_clock::now();
    Sleep(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_GE(GetTickCount64() - before, 30u);
}
