// The report front end over a slow Exchange server, for the tests that need a scan to take a
// while: QM_TEST_PROBE_DELAY_MS slows every store open (one per mailbox),
// QM_TEST_TEARDOWN_DELAY_MS the removal of the temporary profile.
#include "cli/ReportRun.h"
#include "platform/mapi/MapiFaults.h"

#include <chrono>
#include <cstdlib>

namespace
{

void SlowFromEnvironment(const char* variable, const char* operation)
{
    if (const char* ms = std::getenv(variable); ms != nullptr && *ms != '\0')
        winplat::mapi::MapiFaults::Slow(operation, std::chrono::milliseconds(std::atoi(ms)));
}

} // namespace

int main(int argc, char** argv)
{
    SlowFromEnvironment("QM_TEST_PROBE_DELAY_MS", "IMAPISession::OpenMsgStore");
    SlowFromEnvironment("QM_TEST_TEARDOWN_DELAY_MS", "IProfAdmin::DeleteProfile");
    return RunReportCommandLine(argc, argv);
}
