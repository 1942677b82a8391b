#include "cli/ReportRun.h"

#include "cli/ConsoleOutput.h"
#include "cli/ProcessIdentity.h"
#include "cli/ProgressMeter.h"
#include "cli/ReportFiles.h"
#include "cli/ReportOptions.h"
#include "cli/StopSignals.h"
#include "platform/win/Unattended.h"
#include "platform/win/WinUser.h"
#include "res/ProductInfo.h"
#include "res/resource.h"
#include "scan/CredentialCheck.h"
#include "scan/MailboxScanner.h"
#include "scan/StopFlag.h"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace
{

std::string Utf8(const CString& s)
{
    return winplat::ToUtf8(std::u16string(s.GetString()));
}

std::string ProgramName(int argc, char** argv)
{
    std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "quillmere";
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// What a message box of the scan was, by its icon.
enum class PromptKind
{
    Error,
    Information,
    Warning,
};

PromptKind KindOf(unsigned type)
{
    switch (type & MB_ICONMASK)
    {
    case MB_ICONERROR:
        return PromptKind::Error;
    case MB_ICONINFORMATION:
        return PromptKind::Information;
    default: // the exclamation icon, and a box that names none
        return PromptKind::Warning;
    }
}

const char* NameOf(PromptKind kind)
{
    switch (kind)
    {
    case PromptKind::Error:
        return "error";
    case PromptKind::Information:
        return "information";
    case PromptKind::Warning:
        break;
    }
    return "warning";
}

// Every prompt of the scan as one line on standard error; counts the errors among them.
class CPromptLog
{
public:
    CPromptLog(CConsoleOutput& output, const CString& strProfile)
        : m_output(output), m_strProfile(strProfile)
    {
        winplat::SetUnattended([this](const winplat::UnattendedPrompt& p) { Report(p); });
    }
    ~CPromptLog() { winplat::SetUnattended({}); }
    CPromptLog(const CPromptLog&) = delete;
    CPromptLog& operator=(const CPromptLog&) = delete;

    [[nodiscard]] int Errors() const noexcept { return m_nErrors.load(); }

private:
    void Report(const winplat::UnattendedPrompt& p)
    {
        std::string line;
        switch (p.kind)
        {
        case winplat::UnattendedPrompt::Kind::Message:
        {
            const PromptKind kind = KindOf(p.type);
            if (kind == PromptKind::Error)
                ++m_nErrors;
            std::string text = winplat::ToUtf8(p.text);
            // One line each, whatever the text holds.
            for (char& c : text)
                if (c == '\n' || c == '\r')
                    c = ' ';
            line = std::string(NameOf(kind)) + ": " + text;
            break;
        }
        case winplat::UnattendedPrompt::Kind::Dialog:
            ++m_nErrors;
            if (p.templateId == IDD_NEW_PROFILE)
                line = "error: a messaging profile named " + Utf8(m_strProfile) +
                       " exists already (a run that was cut off may have left it); answered "
                       "Cancel: pass --profile NAME to use another name";
            else
                line = "error: the scan asked a question (dialog " + std::to_string(p.templateId) +
                       "); answered Cancel";
            break;
        case winplat::UnattendedPrompt::Kind::FileDialog:
            line = "warning: the scan asked for a file (" + winplat::ToUtf8(p.text) +
                   "); answered Cancel";
            break;
        }
        m_output.WriteLine(line);
    }

    CConsoleOutput& m_output;
    CString m_strProfile;
    std::atomic<int> m_nErrors{0};
};

int Usage(CConsoleOutput& output, const std::string& program, const std::string& message)
{
    output.WriteLine("error: " + message);
    output.WriteLine("Try '" + program + " --help' for more information.");
    return REPORT_EXIT_USAGE;
}

int Stopped(CConsoleOutput& output)
{
    output.WriteLine("stopped: the scan was ended and taken down; the reports were not replaced");
    return REPORT_EXIT_STOPPED;
}

std::string Summary(const CStringArray& ost, const CStringArray& nonOst, const CStringArray& errors)
{
    return std::to_string(ost.GetSize()) + " OST users, " + std::to_string(nonOst.GetSize()) +
           " non-OST users, " + std::to_string(errors.GetSize()) + " errors";
}

} // namespace

bool IsReportCommandLine(int argc, char** argv)
{
    return argc > 1 && argv[1] != nullptr && IsReportOption(argv[1]);
}

int RunReportCommandLine(int argc, char** argv)
{
    // Before any thread starts, so that every thread leaves the stop signals to CStopSignals.
    CStopSignals::BlockInProcess();
    std::setlocale(LC_ALL, "");
    CConsoleOutput output(STDERR_FILENO);
    const std::string program = ProgramName(argc, argv);

    CReportOptions options;
    if (std::string problem = ParseReportOptions(argc, argv, options); !problem.empty())
        return Usage(output, program, problem);
    if (options.bHelp)
    {
        const std::string help = ReportHelpText(program);
        std::fwrite(help.data(), 1, help.size(), stdout);
        return std::fflush(stdout) == 0 ? REPORT_EXIT_COMPLETE : REPORT_EXIT_FAILED;
    }
    if (std::string problem = CReportFiles::CheckFolder(options.strReportDir); !problem.empty())
        return Usage(output, program, problem);

    CStopSignals signals(output);
    const CString strProfile =
        options.strProfile.IsEmpty() ? CString(QM_DEFAULT_PROFILE) : options.strProfile;
    CPromptLog prompts(output, strProfile);

    // What Generate runs: the credential check first. With Kerberos the credentials must
    // also be those of the account named, which the temporary profile logs on as.
    if (options.bKerberos)
    {
        if (std::string problem = CheckProcessIdentity(options.strUser); !problem.empty())
        {
            output.WriteLine("error: " + problem);
            return REPORT_EXIT_FAILED;
        }
    }
    const BOOL bAccepted = options.bKerberos
                               ? CheckProcessCredentials(options.strUser)
                               : CheckCredentials(options.strUser, options.strPassword);
    if (IsStopRequested())
        return Stopped(output);
    if (!bAccepted)
        return REPORT_EXIT_FAILED;

    CReportFiles reports(options.strReportDir);
    bool bComplete = false;
    std::string strWriteError;
    std::string strSummary;
    {
        // Its teardown (logoff, removal of the profile) comes before the reports take their
        // place, so that a signal during the teardown still keeps them out.
        auto scanner = std::make_unique<CMailboxScanner>();
        scanner->SetCredentials(options.strServer, options.strUser, options.strPassword);
        scanner->m_bProcessCredentials = options.bKerberos ? TRUE : FALSE;
        if (!options.strProfile.IsEmpty())
            scanner->m_strProfile = options.strProfile;
        scanner->m_nParallel = options.nParallel;

        CProgressMeter meter(output, &scanner->m_nFound, &scanner->m_nProbed);
        meter.Start();
        scanner->Run();
        meter.Stop();

        // Complete: not stopped, the directory listed, the store open, every mailbox probed,
        // and no error shown on the way.
        const LONG nFound = InterlockedCompareExchange(&scanner->m_nFound, 0, 0);
        bComplete = !IsStopRequested() && nFound >= 0 && scanner->m_bReachedProbes &&
                    InterlockedCompareExchange(&scanner->m_nProbed, 0, 0) == nFound &&
                    prompts.Errors() == 0;
        if (bComplete && !reports.Write(scanner->m_arrOst, scanner->m_arrNonOst,
                                        scanner->m_arrErrors, strWriteError))
            bComplete = false;
        strSummary = Summary(scanner->m_arrOst, scanner->m_arrNonOst, scanner->m_arrErrors);
        scanner.reset();
    }

    if (IsStopRequested())
    {
        reports.Discard();
        return Stopped(output);
    }
    if (!strWriteError.empty())
    {
        output.WriteLine("error: " + strWriteError);
        output.WriteLine("error: the reports were not replaced");
        return REPORT_EXIT_FAILED;
    }
    if (!bComplete)
    {
        output.WriteLine("error: the scan did not complete; the reports were not replaced");
        return REPORT_EXIT_FAILED;
    }
    // From here a signal no longer stops the run: what it says and what is done agree.
    if (!signals.BeginCommit())
    {
        reports.Discard();
        return Stopped(output);
    }
    std::string strCommitError;
    if (!reports.Commit(strCommitError))
    {
        output.WriteLine("error: " + strCommitError);
        return REPORT_EXIT_FAILED;
    }
    for (const std::string& warning : reports.Warnings())
        output.WriteLine("warning: " + warning);
    output.WriteLine("complete: " + strSummary + "; reports written to " + options.strReportDir);
    return REPORT_EXIT_COMPLETE;
}
