// The unattended front end of the scan: quillmere --report DIR --server NAME --user DOMAIN\account.
// It runs what Generate runs (the credential check, then the scanner) with no display, and
// leaves the three lists as reports in DIR.
#pragma once

// True when the command line asks for this front end rather than the dialog: its first
// argument is one of the front end's own options. Anything else (the toolkit's -platform,
// -style, -reverse) is the dialog's.
bool IsReportCommandLine(int argc, char** argv);

// Runs the report and returns the process's exit status (ReportExit).
int RunReportCommandLine(int argc, char** argv);
