// The options of an unattended report run and where its password comes from.
#pragma once

#include "platform/base/CString.h"

#include <string>

// The exit status of a report run, for the scheduler that started it.
enum ReportExit
{
    REPORT_EXIT_COMPLETE = 0, // the scan ran to its end and the three reports were replaced
    REPORT_EXIT_FAILED = 1,   // credentials, logon, directory or reports: see standard error
    REPORT_EXIT_USAGE = 2,    // the command line, the password or the report folder
    REPORT_EXIT_STOPPED = 3,  // SIGINT, SIGTERM, SIGHUP or SIGQUIT: stopped, nothing replaced
};

struct CReportOptions
{
    bool bHelp = false;
    std::string strReportDir; // as given, bytes of the file system
    CString strServer;
    CString strUser;
    CString strPassword;
    CString strProfile; // empty: the scanner's own default
    std::string strPasswordFile;
    // The directory is read with the process's Kerberos credentials: no password at all.
    bool bKerberos = false;
    // Mailboxes probed at once: within every default Exchange throttling budget.
    static constexpr int DEFAULT_PARALLEL = 8;
    int nParallel = DEFAULT_PARALLEL;
};

// Reads the arguments after the program's name and the password (from --password-file, else from
// QUILLMERE_PASSWORD; with --kerberos from nowhere). Returns an empty string when they can be used,
// else the message that says why not. The environment variable is taken out of the environment once
// read.
std::string ParseReportOptions(int argc, char** argv, CReportOptions& options);

// Whether arg is one of this front end's own options (--report, --report=DIR, -h, ...), which
// select it over the dialog; the toolkit's options (-platform, -style, -reverse) are not.
bool IsReportOption(const std::string& arg);

// The password from the first line of a file that only its owner may read. Empty on success,
// else the message that says why it was refused.
std::string ReadPasswordFile(const std::string& path, CString& strPassword);

// The text of --help.
std::string ReportHelpText(const std::string& program);
