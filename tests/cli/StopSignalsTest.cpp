// The stop signals of a report run, sent to this process: what each does and what it says.
#include "cli/StopSignals.h"
#include "cli/ConsoleOutput.h"
#include "scan/StopFlag.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{

class StopSignalsTest : public testing::Test
{
protected:
    // Before this suite starts any thread: the signals then wait for CStopSignals.
    static void SetUpTestSuite() { CStopSignals::BlockInProcess(); }

    void SetUp() override
    {
        ASSERT_EQ(::pipe2(m_fds, O_CLOEXEC), 0);
        ASSERT_EQ(::fcntl(m_fds[0], F_SETFL, O_NONBLOCK), 0);
        InterlockedExchange(&g_nStopScan, 0);
    }
    void TearDown() override
    {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
        InterlockedExchange(&g_nStopScan, 0);
    }

    // What the run has said once it says text (everything, if it never does within the bound).
    std::string WaitFor(const std::string& text)
    {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_said.find(text) == std::string::npos && std::chrono::steady_clock::now() < bound)
        {
            pollfd fd = {m_fds[0], POLLIN, 0};
            if (::poll(&fd, 1, 100) > 0)
            {
                char buffer[512];
                const ssize_t n = ::read(m_fds[0], buffer, sizeof buffer);
                if (n > 0)
                    m_said.append(buffer, static_cast<size_t>(n));
            }
        }
        return m_said;
    }

    int m_fds[2] = {-1, -1};
    std::string m_said;
};

class StopSignal : public StopSignalsTest, public testing::WithParamInterface<int>
{
};

// Each stops the scan as Stop does, so the run's teardown still removes its profile.
TEST_P(StopSignal, StopsTheScanAndSaysWhich)
{
    CConsoleOutput output(m_fds[1]);
    CStopSignals signals(output);
    ASSERT_EQ(::kill(::getpid(), GetParam()), 0);
    const std::string said = WaitFor("stopping the scan");
    EXPECT_NE(said.find("SIG" + std::string(sigabbrev_np(GetParam())) + ": stopping the scan"),
              std::string::npos)
        << said;
    EXPECT_EQ(signals.Received(), GetParam());
    EXPECT_TRUE(IsStopRequested());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

struct DecisionCase
{
    std::string name;
    bool bSignalFirst; // the signal comes before the run decides to put its reports in place
    std::string said;  // what the signal's line says
};

std::ostream& operator<<(std::ostream& os, const DecisionCase& c)
{
    return os << c.name;
}

class CommitDecision : public StopSignalsTest, public testing::WithParamInterface<DecisionCase>
{
};

// A signal either stops the run before its reports are replaced or comes too late to, and its
// line says which of the two happens.
TEST_P(CommitDecision, TheSignalsLineMatchesWhatTheRunDoes)
{
    const DecisionCase& c = GetParam();
    CConsoleOutput output(m_fds[1]);
    CStopSignals signals(output);
    if (c.bSignalFirst)
    {
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        WaitFor(c.said);
    }
    const bool bCommit = signals.BeginCommit();
    if (!c.bSignalFirst)
    {
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        WaitFor(c.said);
    }
    EXPECT_EQ(bCommit, !c.bSignalFirst);
    EXPECT_NE(m_said.find("SIGTERM: " + c.said), std::string::npos) << m_said;
    EXPECT_EQ(m_said.find(bCommit ? "no report is replaced" : "being put in place"),
              std::string::npos)
        << m_said;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommitDecision,
    testing::Values(DecisionCase{"before", true, "stopping the scan"},
                    DecisionCase{"after", false, "the scan is complete and its reports are being"}),
    [](const auto& info) { return info.param.name; });

} // namespace
