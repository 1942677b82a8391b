// quillmere --report --kerberos as cron runs it: nothing but the variables a scheduled job sets,
// no password anywhere, the directory read with the process's own keytab or ticket. The server
// takes GSSAPI binds only, so a run that got anywhere cannot have sent a password; its bind log
// shows what reached it. Credentials that are missing, expired or someone else's end the run
// before any bind, and the previous reports stay as they were.
#include "tests/cli/CliChild.h"
#include "tests/cli/ReportCheck.h"
#include "tests/util/DirectoryTestSupport.h"
#include "tests/util/KerberosOrganisation.h"
#include "tests/util/SealedBinds.h"
#include "tests/util/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sys/stat.h>

using namespace qmtest;
using clitest::CliResult;
using clitest::RunCli;

namespace
{

const std::string kPassword = "Secret1!";
const std::string kOldReport = "the previous run's report\r\n";

class KerberosReport : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir("kerberos-report");
        s_org = new KerberosOrganisation(s_dir->Path(), 40, {"svc", "bob"}, kPassword);
        s_error = s_org->Start();
        if (s_error.empty() && !s_org->Kdc().ExportKeytab({"svc"}, SvcKeytab()))
            s_error = s_org->Kdc().LastError();
        s_kdc = &s_org->Kdc();
        s_generator = &s_org->Generator();
    }
    static void TearDownTestSuite()
    {
        delete s_org;
        delete s_dir;
        s_org = nullptr;
        s_dir = nullptr;
        s_kdc = nullptr;
        s_generator = nullptr;
    }

    static std::string SvcKeytab() { return s_dir->Path() + "/svc.keytab"; }

    void SetUp() override
    {
        ASSERT_EQ(s_error, "");
        ASSERT_EQ(::mkdir(Reports().c_str(), 0755), 0);
        std::ofstream(ConfigPath()) << s_org->Config(m_home.Path() + "/profiles.db");
    }

    std::string Reports() const { return m_home.Path() + "/reports"; }
    std::string ConfigPath() const { return m_home.Path() + "/winplat.ini"; }
    std::string Scratch(const std::string& name) const { return m_home.Path() + "/" + name; }

    // What cron gives a job, plus the Kerberos variables its crontab line sets. Nothing of the
    // machine's own Kerberos setup takes part.
    std::vector<std::string> CronEnvironment(const std::string& cache,
                                             const std::string& keytab) const
    {
        std::vector<std::string> env = {"HOME=" + m_home.Path(),
                                        "PATH=/usr/bin:/bin",
                                        "SHELL=/bin/sh",
                                        "LOGNAME=root",
                                        "WINPLAT_CONFIG=" + ConfigPath(),
                                        "KRB5_CONFIG=/dev/null",
                                        "KRB5CCNAME=" + cache,
                                        "KRB5_CLIENT_KTNAME=" + keytab};
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* v = std::getenv(name))
                env.push_back(std::string(name) + "=" + v);
        return env;
    }

    std::vector<std::string> Command() const
    {
        return {QM_QUILLMERE, "--report", Reports(),   "--server",
                "EXCH01",     "--user",   "CORP\\svc", "--kerberos"};
    }

    // The run, and the binds the server saw during it.
    CliResult Run(const std::vector<std::string>& env, std::vector<SlapdBind>& binds) const
    {
        const size_t before = s_org->Server().Binds().size();
        CliResult r = RunCli(Command(), env);
        const std::vector<SlapdBind> all = s_org->Server().Binds();
        binds.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())),
                     all.end());
        return r;
    }

    void WriteOldReports() const
    {
        for (const char* name : clitest::kReportNames)
            std::ofstream(Reports() + "/" + name, std::ios::binary) << kOldReport;
    }

    static inline std::string s_error;
    static inline TempDir* s_dir = nullptr;
    static inline KerberosOrganisation* s_org = nullptr;
    static inline KdcServer* s_kdc = nullptr;
    static inline const orggen::OrgGenerator* s_generator = nullptr;
    TempDir m_home{"kerberos-report-home"};
};

TEST_F(KerberosReport, KeytabRunUnderCronWritesTheReportsWithGssapiBindsOnly)
{
    WriteOldReports();
    const std::string keytabBefore = ReadWholeFile(SvcKeytab());
    std::vector<SlapdBind> binds;
    const CliResult r = Run(CronEnvironment("MEMORY:", "FILE:" + SvcKeytab()), binds);
    ASSERT_EQ(r.status, 0) << r.err;
    clitest::ExpectReports(Reports(), s_generator->Expected());
    EXPECT_NE(r.err.find("complete: " + std::to_string(s_generator->Expected().ost.size()) +
                         " OST users"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("error:"), std::string::npos) << r.err;

    // The credential check and the scan: each a sealed GSSAPI bind as svc, none simple.
    EXPECT_GE(binds.size(), 2u);
    qmtest::ExpectSealedGssapiBinds(binds, "svc@" + s_kdc->Realm());
    // The keytab is only read.
    EXPECT_EQ(ReadWholeFile(SvcKeytab()), keytabBefore);
}

struct Refusal
{
    const char* name;
    const char* why;   // the line that says what is wrong with the cache or keytab, if any
    const char* error; // the run's own error line
};

const char* const kNoCredentials = "error: this process holds no Kerberos credentials";

std::ostream& operator<<(std::ostream& os, const Refusal& c)
{
    return os << c.name;
}

class KerberosRefusal : public KerberosReport, public testing::WithParamInterface<Refusal>
{
protected:
    // The cache and keytab the case names, made as it needs them.
    void Credentials(std::string& cache, std::string& keytab)
    {
        const std::string name = GetParam().name;
        cache = "FILE:" + Scratch("none.cc");
        keytab = "FILE:" + Scratch("none.keytab");
        if (name == "expired_ticket" || name == "ticket_of_another_account")
        {
            const bool expired = name == "expired_ticket";
            cache = "FILE:" + Scratch("ticket.cc");
            // Under a minute left is too little for a run: as good as expired.
            const ProcessResult kinit =
                s_kdc->Kinit(expired ? "svc" : "bob", kPassword, cache,
                             expired ? std::chrono::seconds(30) : std::chrono::hours(10));
            ASSERT_TRUE(kinit.Succeeded()) << kinit.Describe();
        }
        else if (name == "garbage_keytab")
        {
            // Not a permission problem: the tests may run as root, who reads any file.
            cache = "MEMORY:";
            std::ofstream(Scratch("garbage.keytab")) << "this is no keytab\n";
            keytab = "FILE:" + Scratch("garbage.keytab");
        }
    }
};

TEST_P(KerberosRefusal, EndsTheRunBeforeAnyBindAndKeepsThePreviousReports)
{
    std::string cache, keytab;
    ASSERT_NO_FATAL_FAILURE(Credentials(cache, keytab));
    WriteOldReports();
    std::vector<SlapdBind> binds;
    const CliResult r = Run(CronEnvironment(cache, keytab), binds);
    EXPECT_EQ(r.status, 1) << r.err;
    if (GetParam().why != nullptr)
    {
        EXPECT_NE(r.err.find(GetParam().why), std::string::npos) << r.err;
    }
    EXPECT_NE(r.err.find(GetParam().error), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(binds.empty()) << binds.size() << " binds";
    EXPECT_EQ(clitest::FilesIn(Reports()),
              (std::vector<std::string>{"errors.csv", "non-ost.csv", "ost.csv"}));
    for (const char* name : clitest::kReportNames)
        EXPECT_EQ(ReadWholeFile(Reports() + "/" + name), kOldReport) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Credentials, KerberosRefusal,
    testing::Values(Refusal{"no_cache_no_keytab", "holds no tickets; there is no client keytab",
                            kNoCredentials},
                    Refusal{"expired_ticket", "expired at", kNoCredentials},
                    Refusal{"ticket_of_another_account", nullptr,
                            "error: the Kerberos credentials of this process are those of "
                            "bob@CORP.EXAMPLE.TEST, not of CORP\\svc\n"},
                    Refusal{"garbage_keytab", "garbage.keytab cannot be read", kNoCredentials}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
