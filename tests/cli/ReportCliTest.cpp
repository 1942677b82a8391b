// quillmere --report as a scheduler runs it: its own process with cron's environment (HOME and
// PATH only: no display, the C locale), against a private slapd serving a generated
// organisation. The reports are compared in full with the lists the generator says a correct
// scan gives.
#include "platform/mapi/Mapi.h"
#include "scan/TempProfile.h"
#include "tests/cli/CliChild.h"
#include "tests/cli/ReportCheck.h"
#include "tests/util/DirectoryTestSupport.h"
#include "tests/util/TempDir.h"
#include "tools/orggen/OrgGenerator.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sys/stat.h>

using namespace qmtest;
using clitest::CliChild;
using clitest::CliResult;
using clitest::ErrorOutput;
using clitest::FilesIn;
using clitest::RunCli;

namespace
{

constexpr auto kBound = std::chrono::seconds(60);
const std::string kMachine = "[machine]\nnetbios_domain = CORP\ndns_domain = corp.example.test\n"
                             "domain_controllers = DC01\ndns_server = 127.0.0.1:1\n";
const std::string kOldReport = "the previous run's report\r\n";
const char* const kReports[] = {"ost.csv", "non-ost.csv", "errors.csv"};

// One generated organisation in its own slapd.
struct Organisation
{
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<orggen::OrgGenerator> generator;
    std::unique_ptr<SlapdServer> server;
    std::string store;

    std::string Start(const std::string& org, std::uint64_t mailboxes)
    {
        dir = std::make_unique<TempDir>("report-cli-org");
        orggen::OrgShape shape;
        shape.mailboxes = mailboxes;
        shape.contacts = 2;
        shape.org = org;
        generator = std::make_unique<orggen::OrgGenerator>(shape);
        const std::string ldif = dir->Path() + "/org.ldif";
        store = dir->Path() + "/org.sqlite";
        if (std::string err = generator->Write(ldif, store, dir->Path() + "/expected.txt");
            !err.empty())
            return err;
        server = std::make_unique<SlapdServer>();
        if (!server->Start({ReadWholeFile(ldif)}))
            return server->LastError();
        return {};
    }
    size_t Listed() const
    {
        const auto& e = generator->Expected();
        return e.ost.size() + e.nonOst.size() + e.errors.size();
    }
};

int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class ReportCli : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_org = new Organisation;
        s_error = s_org->Start("Corp", 120);
    }
    static void TearDownTestSuite()
    {
        delete s_org;
        s_org = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(s_error, "");
        UseOrganisation(*s_org);
        ASSERT_EQ(::mkdir(Reports().c_str(), 0755), 0);
    }

    // HOME with the platform configuration where a user's own would be; profiles in their
    // default place under HOME.
    void UseOrganisation(const Organisation& org)
    {
        const std::string config = m_home.Path() + "/.config/winplat";
        std::string cmd = "mkdir -p '" + config + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ofstream(config + "/config.ini")
            << kMachine << ConfigFor(*org.server, "[exchange EXCH01]\nstore = " + org.store + "\n");
    }

    std::string Reports() const { return m_home.Path() + "/reports"; }
    std::string ProfilesDb() const { return m_home.Path() + "/.local/share/winplat/profiles.db"; }

    // What cron gives a job: HOME, PATH, SHELL, LOGNAME; nothing else but the password and what
    // the sanitizers of this build need.
    std::vector<std::string> CronEnvironment(const std::string& password = "Secret1!") const
    {
        std::vector<std::string> env = {"HOME=" + m_home.Path(), "PATH=/usr/bin:/bin",
                                        "SHELL=/bin/sh", "LOGNAME=root"};
        if (!password.empty())
            env.push_back("QUILLMERE_PASSWORD=" + password);
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* v = std::getenv(name))
                env.push_back(std::string(name) + "=" + v);
        return env;
    }

    std::vector<std::string> Command(const char* program = QM_QUILLMERE) const
    {
        return {program,  "--report",           Reports(), "--server", "EXCH01",
                "--user", "CORP\\Administrator"};
    }

    void WriteOldReports() const
    {
        for (const char* name : kReports)
            std::ofstream(Reports() + "/" + name, std::ios::binary) << kOldReport;
    }
    void ExpectOldReportsOnly() const
    {
        EXPECT_EQ(FilesIn(Reports()),
                  (std::vector<std::string>{"errors.csv", "non-ost.csv", "ost.csv"}));
        for (const char* name : kReports)
            EXPECT_EQ(ReadWholeFile(Reports() + "/" + name), kOldReport) << name;
    }

    // The three reports, compared in full with the organisation's expected lists.
    void ExpectReportsOf(const Organisation& org) const
    {
        clitest::ExpectReports(Reports(), org.generator->Expected());
    }

    // Whether the profile database under HOME holds a profile of this name.
    bool ProfileExists(const char16_t* name, bool create = false) const
    {
        ConfigFile cfg("[messaging]\nprofiles = " + ProfilesDb() + "\n");
        LPPROFADMIN admin = nullptr;
        if (FAILED(MAPIInitialize(nullptr)))
            return false;
        bool exists = false;
        if (MAPIAdminProfiles(0, &admin) == S_OK && admin != nullptr)
        {
            if (create)
            {
                CW2A ansi(reinterpret_cast<LPCWSTR>(name), CP_UTF8);
                admin->CreateProfile(ansi, nullptr, 0, 0);
            }
            exists = FindProfile(admin, reinterpret_cast<LPCWSTR>(name)) == S_OK;
            admin->Release();
        }
        MAPIUninitialize();
        return exists;
    }

    static Organisation* s_org;
    static std::string s_error;
    TempDir m_home{"report-cli-home"};
};

Organisation* ReportCli::s_org = nullptr;
std::string ReportCli::s_error;

// ---- The options ----

struct OptionsCase
{
    std::string name;
    std::vector<std::string> args; // after the program; REPORTS stands for the report folder
    std::string envPassword;       // QUILLMERE_PASSWORD, empty: not set
    int passwordFileMode = 0;      // a password file with the right password and this mode
    int status = 0;
    std::string err; // a part of standard error (or of standard output for --help)
};

std::ostream& operator<<(std::ostream& os, const OptionsCase& c)
{
    return os << c.name;
}

const std::vector<std::string> kRequired = {"--report", "REPORTS", "--server",
                                            "EXCH01",   "--user",  "CORP\\Administrator"};

std::vector<std::string> Without(const std::string& option)
{
    std::vector<std::string> args;
    for (size_t i = 0; i < kRequired.size(); i += 2)
        if (kRequired[i] != option)
        {
            args.push_back(kRequired[i]);
            args.push_back(kRequired[i + 1]);
        }
    return args;
}

// The slow probes of the progress tests take their time one after another, so that the bar
// is redrawn several times.
std::vector<std::string> OneByOne(std::vector<std::string> argv)
{
    argv.insert(argv.end(), {"--parallel", "1"});
    return argv;
}

std::vector<std::string> With(std::vector<std::string> more)
{
    std::vector<std::string> args = kRequired;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class ReportOptions : public ReportCli, public testing::WithParamInterface<OptionsCase>
{
};

TEST_P(ReportOptions, ExitStatusAndMessage)
{
    const OptionsCase& c = GetParam();
    std::vector<std::string> argv = {QM_QUILLMERE};
    for (std::string a : c.args)
    {
        if (const size_t at = a.find("REPORTS"); at != std::string::npos)
            a.replace(at, 7, Reports());
        argv.push_back(a);
    }
    if (c.passwordFileMode != 0)
    {
        const std::string file = m_home.Path() + "/password";
        std::ofstream(file) << "Secret1!\n";
        ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(c.passwordFileMode)), 0);
        argv.push_back("--password-file");
        argv.push_back(file);
    }
    const CliResult r = RunCli(argv, CronEnvironment(c.envPassword));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE((r.err + r.out).find(c.err), std::string::npos) << r.err << r.out;
    if (c.status == 2)
    {
        EXPECT_EQ(FilesIn(Reports()), std::vector<std::string>{});
    }
    else if (c.name != "help")
        ExpectReportsOf(*s_org);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportOptions,
    testing::Values(
        OptionsCase{"help", {"--help"}, "", 0, 0, "Exit status:"},
        OptionsCase{"missing_report", Without("--report"), "Secret1!", 0, 2,
                    "error: --report DIR is missing"},
        OptionsCase{"missing_server", Without("--server"), "Secret1!", 0, 2,
                    "error: --server NAME is missing"},
        OptionsCase{"missing_user", Without("--user"), "Secret1!", 0, 2,
                    "error: --user DOMAIN\\account is missing"},
        OptionsCase{"user_without_domain",
                    {"--report", "REPORTS", "--server", "EXCH01", "--user", "Administrator"},
                    "Secret1!",
                    0,
                    2,
                    "DOMAIN\\account"},
        OptionsCase{"unknown_option", With({"--verbose"}), "Secret1!", 0, 2,
                    "error: unknown option '--verbose'"},
        OptionsCase{"stray_argument", With({"extra"}), "Secret1!", 0, 2,
                    "error: unexpected argument 'extra'"},
        OptionsCase{"option_twice", With({"--server", "EXCH02"}), "Secret1!", 0, 2,
                    "--server is given more than once"},
        OptionsCase{"value_missing", {"--report"}, "Secret1!", 0, 2, "--report needs a value"},
        OptionsCase{"password_on_command_line", With({"--password=Secret1!"}), "Secret1!", 0, 2,
                    "never taken from the command line"},
        OptionsCase{"no_password", kRequired, "", 0, 2, "error: no password"},
        OptionsCase{"password_file_readable_by_others", kRequired, "", 0644, 2,
                    "can be read or written by its group or by others"},
        OptionsCase{"password_file_readable_by_group", kRequired, "", 0640, 2,
                    "can be read or written by its group or by others"},
        OptionsCase{"password_file_missing", With({"--password-file", "/nonexistent/pw"}), "", 0, 2,
                    "cannot open the password file /nonexistent/pw"},
        OptionsCase{
            "report_folder_missing",
            {"--report=/nonexistent/reports", "--server=EXCH01", "--user=CORP\\Administrator"},
            "Secret1!",
            0,
            2,
            "the report folder /nonexistent/reports cannot be used"},
        OptionsCase{"kerberos_with_password_file", With({"--kerberos"}), "", 0600, 2,
                    "error: --kerberos reads no password: leave out --password-file"},
        OptionsCase{"kerberos_twice", With({"--kerberos", "--kerberos"}), "", 0, 2,
                    "error: --kerberos is given more than once"},
        OptionsCase{"password_from_environment", kRequired, "Secret1!", 0, 0, "complete:"},
        OptionsCase{"password_from_file", kRequired, "", 0600, 0, "complete:"},
        OptionsCase{"file_before_environment", kRequired, "wrong", 0400, 0, "complete:"},
        OptionsCase{"options_with_equals",
                    {"--report=REPORTS", "--server=EXCH01", "--user=CORP\\Administrator"},
                    "Secret1!",
                    0,
                    0,
                    "complete:"},
        OptionsCase{"parallel_zero", With({"--parallel", "0"}), "Secret1!", 0, 2,
                    "error: --parallel takes a number from 1 to 64, not '0'"},
        OptionsCase{"parallel_above_64", With({"--parallel=65"}), "Secret1!", 0, 2, "not '65'"},
        OptionsCase{"parallel_not_a_number", With({"--parallel", "8x"}), "Secret1!", 0, 2,
                    "not '8x'"},
        OptionsCase{"parallel_signed", With({"--parallel=+8"}), "Secret1!", 0, 2, "not '+8'"},
        OptionsCase{"parallel_one", With({"--parallel", "1"}), "Secret1!", 0, 0, "complete:"},
        OptionsCase{"parallel_sixty_four", With({"--parallel=64"}), "Secret1!", 0, 0, "complete:"}),
    [](const auto& info) { return info.param.name; });

// ---- Runs ----

TEST_F(ReportCli, CompleteRunUnderCronReplacesTheReports)
{
    WriteOldReports();
    const CliResult r = RunCli(Command(), CronEnvironment());
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectReportsOf(*s_org);
    EXPECT_EQ(r.err.find("error:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("complete: " + std::to_string(s_org->generator->Expected().ost.size()) +
                         " OST users"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(ProfileExists(u"TempAdmin1"));
}

TEST_F(ReportCli, RefusedCredentialsLeaveThePreviousReports)
{
    WriteOldReports();
    const CliResult r = RunCli(Command(), CronEnvironment("Wrong1!"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("error: Invalid credentials.\n"), std::string::npos) << r.err;
    ExpectOldReportsOnly();
    EXPECT_FALSE(ProfileExists(u"TempAdmin1"));
}

TEST_F(ReportCli, TakenProfileNameIsAnsweredWithCancelAndNamesTheOption)
{
    ASSERT_TRUE(ProfileExists(u"TempAdmin1", true));
    WriteOldReports();
    CliResult r = RunCli(Command(), CronEnvironment());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("pass --profile NAME"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("error: Failed to create temporary profile TempAdmin1 for logon.\n"),
              std::string::npos)
        << r.err;
    ExpectOldReportsOnly();
    EXPECT_TRUE(ProfileExists(u"TempAdmin1")) << "a profile this run did not make was removed";

    std::vector<std::string> argv = Command();
    argv.insert(argv.end(), {"--profile", "Nightly Scan"});
    r = RunCli(argv, CronEnvironment());
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectReportsOf(*s_org);
    EXPECT_FALSE(ProfileExists(u"Nightly Scan"));
    EXPECT_TRUE(ProfileExists(u"TempAdmin1"));
}

// The store is found by the DNs as the directory gives them, so a name that lost a character
// on the way would turn every mailbox into "  -Login failed.". In the reports, one byte per
// character, what has no byte of its own is a "?", and the run says how many there were.
TEST_F(ReportCli, CLocaleKeepsNonAsciiNames)
{
    Organisation org;
    ASSERT_EQ(org.Start("Kærnø Ådalen Ωmega", 60), "");
    UseOrganisation(org);
    const CliResult r = RunCli(Command(), CronEnvironment()); // no LANG, no LC_*: the C locale
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectReportsOf(org);
    const auto& e = org.generator->Expected();
    ASSERT_FALSE(e.ost.empty());
    EXPECT_NE(e.ost[0].find("/o=Kærnø Ådalen Ωmega/"), std::string::npos);
    EXPECT_NE(ReadWholeFile(Reports() + "/ost.csv")
                  .find("/o=K\xE6rn\xF8 \xC5"
                        "dalen ?mega/"),
              std::string::npos);
    EXPECT_NE(r.err.find("warning: " + std::to_string(e.ost.size()) + " characters in " +
                         Reports() + "/ost.csv have no byte of their own"),
              std::string::npos)
        << r.err;
}

TEST_F(ReportCli, ReportsThatCannotBeWrittenReplaceNone)
{
    WriteOldReports();
    ASSERT_EQ(::unlink((Reports() + "/errors.csv").c_str()), 0);
    ASSERT_EQ(::mkdir((Reports() + "/errors.csv").c_str(), 0755), 0);
    const CliResult r = RunCli(Command(), CronEnvironment());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("error: " + Reports() + "/errors.csv is not a file"), std::string::npos)
        << r.err;
    EXPECT_EQ(FilesIn(Reports()),
              (std::vector<std::string>{"errors.csv", "non-ost.csv", "ost.csv"}));
    EXPECT_EQ(ReadWholeFile(Reports() + "/ost.csv"), kOldReport);
    EXPECT_EQ(ReadWholeFile(Reports() + "/non-ost.csv"), kOldReport);
    EXPECT_FALSE(ProfileExists(u"TempAdmin1"));
}

// ---- Stop by a signal, progress ----

class StopBySignal : public ReportCli, public testing::WithParamInterface<int>
{
};

TEST_P(StopBySignal, StopsLikeStopAndASecondSignalWaitsForTheTeardown)
{
    WriteOldReports();
    std::vector<std::string> env = CronEnvironment();
    env.push_back("QM_TEST_PROBE_DELAY_MS=40");
    env.push_back("QM_TEST_TEARDOWN_DELAY_MS=600");
    CliChild child;
    ASSERT_TRUE(child.Start(Command(QM_SLOW_REPORT), env));
    // Well inside the probes: at a tenth of them.
    ASSERT_TRUE(child.WaitForError("probed ", kBound)) << child.Err();
    child.Signal(GetParam());
    ASSERT_TRUE(child.WaitForError("stopping the scan", kBound)) << child.Err();
    child.Signal(GetParam());
    EXPECT_EQ(child.Wait(), 3) << child.Err();
    EXPECT_NE(child.Err().find("already stopping"), std::string::npos) << child.Err();
    EXPECT_NE(child.Err().find("stopped: the scan was ended and taken down"), std::string::npos);
    ExpectOldReportsOnly();
    EXPECT_FALSE(ProfileExists(u"TempAdmin1"));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopBySignal, testing::Values(SIGTERM, SIGINT),
                         [](const auto& info)
                         { return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT"); });

TEST_F(ReportCli, ProgressOnATerminalIsOneRedrawnLine)
{
    std::vector<std::string> env = CronEnvironment();
    env.push_back("QM_TEST_PROBE_DELAY_MS=15");
    env.push_back("TERM=xterm");
    CliChild child;
    ASSERT_TRUE(child.Start(OneByOne(Command(QM_SLOW_REPORT)), env, ErrorOutput::Terminal));
    ASSERT_EQ(child.Wait(), 0) << child.Err();
    ExpectReportsOf(*s_org);

    const std::string& err = child.Err();
    const std::string total = std::to_string(s_org->Listed());
    // Every redraw returns to the start of the same line.
    const int redraws = CountOf(err, "\r[");
    EXPECT_GE(redraws, 3) << err;
    EXPECT_LE(redraws, static_cast<int>(child.Seconds() * 4) + 2) << err;
    EXPECT_NE(err.find(total + "/" + total + "  100%"), std::string::npos) << err;
    EXPECT_NE(err.find("/s  "), std::string::npos) << err;
    EXPECT_NE(err.find(" left"), std::string::npos) << err;
    EXPECT_EQ(err.find("probed "), std::string::npos) << "plain lines on a terminal";
    // The last bar stays, and the closing line has a line of its own.
    EXPECT_NE(err.find("\r\ncomplete: "), std::string::npos) << err;
}

TEST_F(ReportCli, ProgressOnAPipeIsALineAtEveryTenth)
{
    std::vector<std::string> env = CronEnvironment();
    env.push_back("QM_TEST_PROBE_DELAY_MS=15");
    CliChild child;
    ASSERT_TRUE(child.Start(OneByOne(Command(QM_SLOW_REPORT)), env));
    ASSERT_EQ(child.Wait(), 0) << child.Err();
    const std::string& err = child.Err();
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
    const std::regex line(R"(probed (\d+) of (\d+) mailboxes \((\d+)%\), [0-9.]+ per second)");
    int lines = 0;
    long last = -1;
    int lastTenth = -1;
    for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator();
         ++it)
    {
        const long probed = std::stol((*it)[1]);
        const long total = std::stol((*it)[2]);
        EXPECT_EQ(total, static_cast<long>(s_org->Listed()));
        EXPECT_GT(probed, last);
        // No more than one line per tenth (a minute is far away here).
        EXPECT_GT(static_cast<int>(10 * probed / total), lastTenth) << err;
        lastTenth = static_cast<int>(10 * probed / total);
        last = probed;
        ++lines;
    }
    EXPECT_GE(lines, 3) << err;
    EXPECT_LE(lines, 10) << err;
    EXPECT_EQ(last, static_cast<long>(s_org->Listed())) << err;
}

} // namespace
