// The one exception guard and the diagnostics sink: which result each kind of exception gives,
// the line it leaves, and WINPLAT_QUIET read at every line.
#include "platform/base/Guarded.h"
#include "tests/util/StderrCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace
{

// The out-of-memory result, the result for other exceptions, and the prefix of each diagnostic
// line, in the order the cases below rely on.
constexpr winplat::GuardResults<HRESULT> kResults{E_OUTOFMEMORY, E_UNEXPECTED, "area"};

struct GuardCase
{
    const char* name;
    std::function<HRESULT()> body;
    HRESULT result;
    const char* line;
};

class GuardedTest : public testing::TestWithParam<GuardCase>
{
protected:
    // Cleared so the expected lines are printed; a set WINPLAT_QUIET would silence them.
    void SetUp() override { unsetenv("WINPLAT_QUIET"); }
};

TEST_P(GuardedTest, TurnsTheExceptionIntoTheResult)
{
    const GuardCase& c = GetParam();
    qmtest::StderrCapture capture;
    EXPECT_EQ(winplat::Guarded("ICall::Method", c.body, kResults), c.result);
    EXPECT_EQ(capture.Text(), c.line);
}

// A returned value passes through silently, bad_alloc maps to the first result with no line, and
// both std::length_error and a thrown int map to the second result with one line that carries
// what() when there is one.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GuardedTest,
    testing::Values(
        GuardCase{"Value", [] { return HRESULT{S_FALSE}; }, S_FALSE, ""},
        GuardCase{"OutOfMemory", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY, ""},
        GuardCase{"StdException", []() -> HRESULT { throw std::length_error("too long"); },
                  E_UNEXPECTED, "area: ICall::Method: too long\n"},
        GuardCase{"Other", []() -> HRESULT { throw 42; }, E_UNEXPECTED,
                  "area: ICall::Method: ended with an exception\n"}),
    [](const testing::TestParamInfo<GuardCase>& info) { return info.param.name; });

TEST(Guarded, KeepsAWin32StatusType)
{
    // The guard returns the type of its results, here DWORD instead of HRESULT.
    const winplat::GuardResults<DWORD> results{8, 1355, "area"};
    EXPECT_EQ(winplat::Guarded(
                  "NetCall", []() -> DWORD { throw std::bad_alloc(); }, results),
              DWORD{8});
    EXPECT_EQ(winplat::Guarded(
                  "NetCall", [] { return DWORD{0}; }, results),
              DWORD{0});
}

TEST(Diagnostics, QuietIsReadAtEveryLine)
{
    setenv("WINPLAT_QUIET", "1", 1);
    {
        qmtest::StderrCapture capture;
        winplat::Diagnose("area", "call", "silenced");
        EXPECT_EQ(capture.Text(), "");
    }
    // Unsetting takes effect at the very next line, with no restart or reload.
    unsetenv("WINPLAT_QUIET");
    qmtest::StderrCapture capture;
    winplat::Diagnose("area", "call", "heard");
    // A null call name drops that segment, leaving only the area and the message.
    winplat::DiagnoseF("area", nullptr, "%d %s", 7, "without a call");
    EXPECT_EQ(capture.Text(), "area: call: heard\narea: 7 without a call\n");
}

} // namespace
