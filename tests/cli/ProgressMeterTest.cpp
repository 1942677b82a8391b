// The progress of a report run as a scheduler's log shows it.
#include "cli/ProgressMeter.h"
#include "cli/ConsoleOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <unistd.h>

namespace
{

// A scan whose probes are all done before the meter's first look: the rate is that of the
// probes, over the time they took, not nothing.
TEST(ProgressMeter, RateOfProbesDoneBeforeTheFirstLook)
{
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    volatile LONG nFound = 120;
    volatile LONG nProbed = 120;
    {
        CConsoleOutput output(fds[1]);
        CProgressMeter meter(output, &nFound, &nProbed);
        meter.Start();
        meter.Stop();
    }
    ::close(fds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);

    const std::regex line(R"(probed 120 of 120 mailboxes \(100%\), ([0-9.]+) per second)");
    int lines = 0;
    for (auto it = std::sregex_iterator(said.begin(), said.end(), line);
         it != std::sregex_iterator(); ++it, ++lines)
        EXPECT_GT(std::stod((*it)[1]), 0.0) << said;
    EXPECT_GE(lines, 1) << said;
}

} // namespace
