// The program's one application object, and its entry.
#include "app/KorvathApp.h"
#include "cli/ReportRun.h"

CKorvathApp theApp;

int main(int argc, char** argv)
{
    // An option on the command line: the unattended report, with no display. None: the dialog.
    if (IsReportCommandLine(argc, argv))
        return RunReportCommandLine(argc, argv);

    return AfxWinMain(argc, argv);
}
