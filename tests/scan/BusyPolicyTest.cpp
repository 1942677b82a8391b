// The scan's answer to a busy server: how many calls it lets into flight, when it tries again
// and when it gives up.
#include "scan/BusyPolicy.h"
#include "scan/StopFlag.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{

class BusyPolicy : public testing::Test
{
protected:
    void SetUp() override { g_nStopScan = 0; }
    void TearDown() override { g_nStopScan = 0; }
};

} // namespace

// A busy spell shrinks the window once, however many calls of that round were answered busy;
// answers grow it back by about one call per window's worth, never past the limit.
TEST_F(BusyPolicy, WindowShrinksOncePerRoundAndGrowsBackSlowly)
{
    CBusyPolicy policy(16, 1000);
    EXPECT_EQ(policy.Window(), 16);

    std::vector<unsigned> tickets;
    for (int i = 0; i < 16; ++i)
        tickets.push_back(policy.Enter());
    for (unsigned t : tickets)
    {
        policy.Leave();
        policy.Busy(t);
    }
    EXPECT_EQ(policy.Window(), 12); // three quarters, once

    // A call started after the shrink may shrink it again.
    const unsigned t = policy.Enter();
    policy.Leave();
    policy.Busy(t);
    EXPECT_EQ(policy.Window(), 9);

    int answers = 0;
    while (policy.Window() < 10)
    {
        policy.Enter();
        policy.Leave();
        policy.Answered();
        ++answers;
    }
    EXPECT_GE(answers, 9); // about one window's worth for one more call
    EXPECT_LE(answers, 11);
    for (int i = 0; i < 1000; ++i)
        policy.Answered();
    EXPECT_EQ(policy.Window(), 16);
}

// The window never closes: one call always stays in flight.
TEST_F(BusyPolicy, WindowNeverDropsBelowOne)
{
    CBusyPolicy policy(4, 1000);
    for (int i = 0; i < 20; ++i)
    {
        const unsigned t = policy.Enter();
        policy.Leave();
        policy.Busy(t);
    }
    EXPECT_EQ(policy.Window(), 1);
}

// No more calls in flight than the window allows, from many threads at once.
TEST_F(BusyPolicy, EnterHoldsCallsBeyondTheWindow)
{
    CBusyPolicy policy(8, 1000);
    for (int i = 0; i < 3; ++i) // 8 → 6 → 4 → 3
    {
        const unsigned t = policy.Enter();
        policy.Leave();
        policy.Busy(t);
    }
    ASSERT_EQ(policy.Window(), 3);
    std::atomic<int> inFlight{0}, peak{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back(
            [&]
            {
                for (int k = 0; k < 50; ++k)
                {
                    policy.Enter();
                    const int now = ++inFlight;
                    int seen = peak.load();
                    while (now > seen && !peak.compare_exchange_weak(seen, now))
                    {
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    --inFlight;
                    policy.Leave();
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_LE(peak.load(), 3);
    EXPECT_GE(peak.load(), 2);
}

struct RetryCase
{
    const char* name;
    int busyAnswers; // before the call answers S_OK; -1: never
    HRESULT expected;
    int expectedCalls;
};

class CallRetry : public BusyPolicy, public testing::WithParamInterface<RetryCase>
{
};

TEST_P(CallRetry, BusyIsRetriedUntilAnsweredOrGivenUp)
{
    const RetryCase& c = GetParam();
    CBusyPolicy policy(4, 300);
    int calls = 0;
    const auto start = std::chrono::steady_clock::now();
    const HRESULT hr = CallUntilAnswered(policy,
                                         [&]
                                         {
                                             ++calls;
                                             return c.busyAnswers < 0 || calls <= c.busyAnswers
                                                        ? MAPI_E_BUSY
                                                        : S_OK;
                                         });
    EXPECT_EQ(hr, c.expected);
    if (c.expectedCalls > 0)
        EXPECT_EQ(calls, c.expectedCalls);
    else
    {
        // Given up only once the give-up time had passed, after retries that grew apart.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
        EXPECT_GE(calls, 3);
        EXPECT_LE(calls, 12);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CallRetry,
                         testing::Values(RetryCase{"answered_at_once", 0, S_OK, 1},
                                         RetryCase{"busy_twice", 2, S_OK, 3},
                                         RetryCase{"busy_for_good", -1, MAPI_E_BUSY, 0}),
                         [](const testing::TestParamInfo<RetryCase>& i) { return i.param.name; });

// A server that has answered nothing but busy for the give-up time gets one try per call.
TEST_F(BusyPolicy, ServerBusyForTooLongGivesEveryLaterCallUpAtOnce)
{
    CBusyPolicy policy(4, 200);
    EXPECT_EQ(CallUntilAnswered(policy, [] { return MAPI_E_BUSY; }), MAPI_E_BUSY);
    int calls = 0;
    {
        CBusySlot slot(policy);
        EXPECT_EQ(slot.Call(
                      [&]
                      {
                          ++calls;
                          return MAPI_E_BUSY;
                      }),
                  MAPI_E_BUSY);
        EXPECT_FALSE(slot.Stopped());
    }
    EXPECT_EQ(calls, 1);

    // One answer and the server gets its full time again.
    policy.Answered();
    calls = 0;
    EXPECT_EQ(CallUntilAnswered(policy, [&] { return ++calls < 3 ? MAPI_E_BUSY : S_OK; }), S_OK);
    EXPECT_EQ(calls, 3);
}

// A probe's busy call is tried again on its own: the calls before it are not made again.
TEST_F(BusyPolicy, ProbeGoesOnFromTheStepAnsweredBusy)
{
    CBusyPolicy policy(2, 1000);
    std::vector<int> made;
    CBusySlot slot(policy);
    for (int step = 0; step < 3; ++step)
    {
        int tries = 0;
        EXPECT_EQ(slot.Call(
                      [&]
                      {
                          made.push_back(step);
                          return step == 1 && ++tries < 3 ? MAPI_E_BUSY : S_OK;
                      }),
                  S_OK);
    }
    EXPECT_EQ(made, (std::vector<int>{0, 1, 1, 1, 2}));
}

// Stop ends a wait for the next try within a slice of it.
TEST_F(BusyPolicy, StopEndsTheWaitForTheNextTry)
{
    CBusyPolicy policy(1, CBusyPolicy::DEFAULT_GIVE_UP_MS);
    std::thread stopper(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            InterlockedExchange(&g_nStopScan, 1);
        });
    const auto start = std::chrono::steady_clock::now();
    CBusySlot slot(policy);
    EXPECT_EQ(slot.Call([] { return MAPI_E_BUSY; }), MAPI_E_BUSY);
    EXPECT_TRUE(slot.Stopped());
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}
