// The program's one application object, and the process entry.
#include "app/KorvathApp.h"
#include "app/VersionLine.h"
#include "cli/ReportRun.h"

#include <cstring>

CKorvathApp theApp;

int main(int argc, char** argv)
{
    // Answered before the framework starts, so that no display is needed for it.
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0)
        return PrintVersion();
    // The report's own options: the unattended report, with no display. Anything else (none,
    // or the toolkit's own such as -platform offscreen): the dialog.
    if (IsReportCommandLine(argc, argv))
        return RunReportCommandLine(argc, argv);

    return AfxWinMain(argc, argv);
}
