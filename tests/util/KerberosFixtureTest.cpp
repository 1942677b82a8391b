// The private KDC and the Kerberos-only slapd that Kerberos bind tests run
// against, checked with the real MIT tools and libldap: accounts and their
// states, clock skew, GSSAPI binds under the server's names, refused simple
// binds and the bind log, and that nothing outlives the fixtures.
#include "tests/util/KdcServer.h"
#include "tests/util/ProcessRunner.h"
#include "tests/util/SlapdServer.h"
#include "tests/util/UsersLdif.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ldap.h>
#include <memory>
#include <netinet/in.h>
#include <openldap.h>
#include <optional>
#include <sasl/sasl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qmtest
{
namespace
{

const std::string kDc = "dc1.corp.example.test";
const std::string kExchange = "exch01.corp.example.test";
const std::string kPassword = "Secret 1!\"x"; // a space and a quote survive kadmin's parser

bool ProcessRunning(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return false;
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
           line[close + 2] != 'X';
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Sets an environment variable for the lifetime of the object: libkrb5 inside
// libldap reads its configuration and ticket cache from the environment.
class ScopedEnv final
{
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

struct LdapDeleter
{
    void operator()(LDAP* ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }
};
using LdapHandle = std::unique_ptr<LDAP, LdapDeleter>;

int DefaultsOnly(LDAP*, unsigned, void*, void* prompts)
{
    for (auto* p = static_cast<sasl_interact_t*>(prompts); p->id != SASL_CB_LIST_END; ++p)
    {
        const char* value = p->defresult != nullptr ? p->defresult : "";
        p->result = value;
        p->len = static_cast<unsigned>(std::strlen(value));
    }
    return LDAP_SUCCESS;
}

struct GssapiOutcome
{
    int rc = LDAP_OTHER;
    std::string error;
    std::string whoami;
    unsigned long ssf = 0;
};

// A GSSAPI bind the way the product makes one: the socket goes to 127.0.0.1,
// the URI names the server, and with NOCANON the ticket is for ldap/<hostName>.
// ldapwhoami cannot do this without the name resolving to 127.0.0.1.
GssapiOutcome GssapiWhoAmI(const SlapdServer& server, const std::string& hostName, bool startTls)
{
    GssapiOutcome out;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.Port()));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    LDAP* raw = nullptr;
    const std::string uri = "ldap://" + hostName + ":" + std::to_string(server.Port());
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ldap_init_fd(fd, LDAP_PROTO_TCP, uri.c_str(), &raw) != LDAP_SUCCESS)
    {
        if (fd >= 0)
            ::close(fd);
        out.error = "cannot connect to " + server.LdapUri();
        return out;
    }
    LdapHandle ld(raw);
    const int version = LDAP_VERSION3;
    ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld.get(), LDAP_OPT_X_SASL_NOCANON, LDAP_OPT_ON);
    if (startTls)
    {
        const int demand = LDAP_OPT_X_TLS_DEMAND;
        const int newContext = 0;
        ldap_set_option(ld.get(), LDAP_OPT_X_TLS_CACERTFILE, server.CaFile().c_str());
        ldap_set_option(ld.get(), LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
        ldap_set_option(ld.get(), LDAP_OPT_X_TLS_NEWCTX, &newContext);
        out.rc = ldap_start_tls_s(ld.get(), nullptr, nullptr);
        if (out.rc != LDAP_SUCCESS)
        {
            out.error = std::string("StartTLS: ") + ldap_err2string(out.rc);
            return out;
        }
    }
    out.rc = ldap_sasl_interactive_bind_s(ld.get(), nullptr, "GSSAPI", nullptr, nullptr,
                                          LDAP_SASL_QUIET, DefaultsOnly, nullptr);
    if (out.rc != LDAP_SUCCESS)
    {
        char* message = nullptr;
        ldap_get_option(ld.get(), LDAP_OPT_DIAGNOSTIC_MESSAGE, &message);
        out.error = std::string(ldap_err2string(out.rc)) + ": " + (message ? message : "");
        ldap_memfree(message);
        return out;
    }
    ber_len_t ssf = 0;
    ldap_get_option(ld.get(), LDAP_OPT_X_SASL_SSF, &ssf);
    out.ssf = ssf;
    berval* who = nullptr;
    if (ldap_whoami_s(ld.get(), &who, nullptr, nullptr) == LDAP_SUCCESS && who != nullptr)
        out.whoami.assign(who->bv_val, who->bv_len);
    ber_bvfree(who);
    return out;
}

std::vector<SlapdBind> SimpleBinds(const std::vector<SlapdBind>& binds)
{
    std::vector<SlapdBind> simple;
    for (const auto& bind : binds)
    {
        if (bind.simple)
            simple.push_back(bind);
    }
    return simple;
}

std::optional<SlapdBind> LastWithMechanism(const std::vector<SlapdBind>& binds,
                                           const std::string& mech)
{
    std::optional<SlapdBind> found;
    for (const auto& bind : binds)
    {
        if (bind.mechanism == mech)
            found = bind;
    }
    return found;
}

// A realm with the account alice.
class KerberosRealm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_kdc.Start()) << m_kdc.LastError();
        ASSERT_TRUE(m_kdc.AddPrincipal("alice", kPassword)) << m_kdc.LastError();
        m_ccache = "FILE:" + m_kdc.Dir() + "/alice.ccache";
    }

    // Options for a slapd that takes only GSSAPI binds, with the service keys of
    // two servers and of localhost in its keytab.
    SlapdOptions KerberosOnly(const std::string& saslHost, bool anyHost)
    {
        const std::vector<std::string> services{"ldap/" + kDc, "ldap/" + kExchange,
                                                "ldap/localhost"};
        m_keytab = m_kdc.Dir() + "/ldap.keytab";
        for (const auto& service : services)
            EXPECT_TRUE(m_kdc.AddPrincipal(service, "Key of " + service)) << m_kdc.LastError();
        EXPECT_TRUE(m_kdc.ExportKeytab(services, m_keytab)) << m_kdc.LastError();
        SlapdOptions options;
        options.gssapiKeytab = m_keytab;
        options.saslHost = saslHost;
        options.saslRealm = m_kdc.Realm();
        options.saslAnyHost = anyHost;
        options.noSimpleBinds = true;
        options.certNames = "DNS:" + kDc + ",DNS:" + kExchange + ",DNS:localhost,IP:127.0.0.1";
        return options;
    }

    static std::string AliceLdif(const SlapdOptions& options)
    {
        return UsersLdif(options, {DirectoryUser{"Alice Able", "alice"}});
    }

    KdcServer m_kdc;
    std::string m_keytab;
    std::string m_ccache;
};

// --- Accounts ----------------------------------------------------------------

struct KinitCase
{
    const char* name;
    std::function<bool(KdcServer&)> change; // applied to alice before kinit
    std::string password;
    const char* error; // nullptr: kinit succeeds
};

class Kinit : public KerberosRealm, public ::testing::WithParamInterface<KinitCase>
{
};

TEST_P(Kinit, AccountStates)
{
    const KinitCase& c = GetParam();
    ASSERT_TRUE(c.change(m_kdc)) << m_kdc.LastError();
    ProcessResult kinit = m_kdc.Kinit("alice", c.password, m_ccache);
    if (c.error == nullptr)
    {
        EXPECT_TRUE(kinit.Succeeded()) << kinit.Describe();
        ProcessOptions options;
        options.environment = m_kdc.ClientEnvironment();
        ProcessResult klist = RunProcess({"klist", "-c", m_ccache}, options);
        EXPECT_TRUE(Contains(klist.out, "alice@" + m_kdc.Realm())) << klist.Describe();
        EXPECT_TRUE(Contains(klist.out, "krbtgt/" + m_kdc.Realm())) << klist.Describe();
    }
    else
    {
        EXPECT_FALSE(kinit.Succeeded());
        // kinit says some of it on standard output, between its prompts.
        EXPECT_TRUE(Contains(kinit.out + kinit.err, c.error)) << kinit.Describe();
    }
}

INSTANTIATE_TEST_SUITE_P(
    KerberosFixture, Kinit,
    ::testing::Values(
        KinitCase{"RightPassword", [](KdcServer&) { return true; }, kPassword, nullptr},
        KinitCase{"WrongPassword", [](KdcServer&) { return true; }, "secret 1!\"x",
                  "Password incorrect"},
        KinitCase{"NewPassword",
                  [](KdcServer& kdc) { return kdc.SetPassword("alice", "Changed-2"); }, "Changed-2",
                  nullptr},
        KinitCase{"OldPasswordAfterChange",
                  [](KdcServer& kdc) { return kdc.SetPassword("alice", "Changed-2"); }, kPassword,
                  "Password incorrect"},
        KinitCase{"Disabled", [](KdcServer& kdc) { return kdc.Disable("alice"); }, kPassword,
                  "credentials have been revoked"},
        KinitCase{"PasswordExpired", [](KdcServer& kdc) { return kdc.ExpirePassword("alice"); },
                  kPassword, "Password expired"},
        KinitCase{"Deleted", [](KdcServer& kdc) { return kdc.Delete("alice"); }, kPassword,
                  "not found in Kerberos database"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KerberosRealm, KeytabExportKeepsThePasswordAndAuthenticates)
{
    const std::string keytab = m_kdc.Dir() + "/alice.keytab";
    ASSERT_TRUE(m_kdc.ExportKeytab({"alice"}, keytab)) << m_kdc.LastError();
    ProcessOptions options;
    options.environment = m_kdc.ClientEnvironment();
    ProcessResult withKeytab =
        RunProcess({"kinit", "-k", "-t", keytab, "-c", m_ccache, "alice"}, options);
    EXPECT_TRUE(withKeytab.Succeeded()) << withKeytab.Describe();
    ProcessResult withPassword = m_kdc.Kinit("alice", kPassword, m_ccache);
    EXPECT_TRUE(withPassword.Succeeded()) << withPassword.Describe();
    EXPECT_FALSE(m_kdc.AddPrincipal("alice", "again")) << "a duplicate must be refused";
}

// --- Clock skew --------------------------------------------------------------

struct SkewCase
{
    const char* name;
    int offsetSeconds;
    bool clientTimeSync; // MIT's default; the fixture's client configuration turns it off
    bool succeeds;
};

class ClockSkew : public KerberosRealm, public ::testing::WithParamInterface<SkewCase>
{
};

TEST_P(ClockSkew, KinitSeesTheKdcClock)
{
    const SkewCase& c = GetParam();
    const int port = m_kdc.Port();
    ASSERT_TRUE(m_kdc.Restart(std::chrono::seconds(c.offsetSeconds))) << m_kdc.LastError();
    EXPECT_EQ(m_kdc.Port(), port);

    std::string config = m_kdc.ClientConfig();
    if (c.clientTimeSync)
    {
        config = m_kdc.Dir() + "/krb5-timesync.conf";
        std::string text = ReadWholeFile(m_kdc.ClientConfig());
        const auto at = text.find("kdc_timesync = 0");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, std::strlen("kdc_timesync = 0"), "kdc_timesync = 1");
        std::ofstream(config) << text;
    }
    ProcessOptions options;
    options.input = kPassword + "\n";
    options.environment = {"KRB5_CONFIG=" + config};
    ProcessResult kinit = RunProcess({"kinit", "-c", m_ccache, "alice"}, options);
    if (c.succeeds)
        EXPECT_TRUE(kinit.Succeeded()) << kinit.Describe();
    else
        EXPECT_TRUE(!kinit.Succeeded() && Contains(kinit.err, "Clock skew too great"))
            << kinit.Describe();
}

INSTANTIATE_TEST_SUITE_P(KerberosFixture, ClockSkew,
                         ::testing::Values(SkewCase{"NoOffset", 0, false, true},
                                           SkewCase{"HourAhead", 3600, false, false},
                                           SkewCase{"HourBehind", -3600, false, false},
                                           SkewCase{"HourAheadClientSyncs", 3600, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- GSSAPI binds ------------------------------------------------------------

struct BindCase
{
    const char* name;
    std::string saslHost; // the name slapd serves as
    bool anyHost;         // slapd takes every ldap/ key of its keytab
    std::string askedFor; // the name the client connects by
    bool startTls;
    bool succeeds;
};

class GssapiBind : public KerberosRealm, public ::testing::WithParamInterface<BindCase>
{
};

TEST_P(GssapiBind, MapsThePrincipalToItsAccount)
{
    const BindCase& c = GetParam();
    SlapdServer slapd(KerberosOnly(c.saslHost, c.anyHost));
    ASSERT_TRUE(slapd.Start({AliceLdif(slapd.Options())})) << slapd.LastError();
    ASSERT_TRUE(m_kdc.Kinit("alice", kPassword, m_ccache).Succeeded());

    GssapiOutcome outcome;
    {
        ScopedEnv config("KRB5_CONFIG", m_kdc.ClientConfig());
        ScopedEnv cache("KRB5CCNAME", m_ccache);
        outcome = GssapiWhoAmI(slapd, c.askedFor, c.startTls);
    }
    const std::vector<SlapdBind> binds = slapd.Binds();
    const std::string aliceDn = UserDn(slapd.Options(), "Alice Able");
    EXPECT_TRUE(SimpleBinds(binds).empty()) << "the fixture must not bind simply by itself";
    const std::optional<SlapdBind> gssapi = LastWithMechanism(binds, "GSSAPI");
    if (c.succeeds)
    {
        ASSERT_EQ(outcome.rc, LDAP_SUCCESS) << outcome.error;
        // Both the answer and the log carry slapd's normalised (lower-case) DN.
        EXPECT_TRUE(strcasecmp(outcome.whoami.c_str(), ("dn:" + aliceDn).c_str()) == 0)
            << outcome.whoami;
        EXPECT_GT(outcome.ssf, 0u);
        ASSERT_TRUE(gssapi.has_value());
        EXPECT_TRUE(gssapi->Succeeded());
        EXPECT_EQ(gssapi->authcid, "alice@" + m_kdc.Realm());
        EXPECT_TRUE(strcasecmp(gssapi->dn.c_str(), aliceDn.c_str()) == 0) << gssapi->dn;
        EXPECT_EQ(static_cast<unsigned long>(gssapi->bindSsf), outcome.ssf);
        // The acceptor's replay cache stays in the instance's directory.
        EXPECT_TRUE(std::filesystem::exists(slapd.Dir() + "/run/krb5_" +
                                            std::to_string(::geteuid()) + ".rcache2"));
    }
    else
    {
        EXPECT_EQ(outcome.rc, LDAP_INVALID_CREDENTIALS) << outcome.error;
        EXPECT_FALSE(gssapi.has_value());
        EXPECT_FALSE(binds.empty() || binds.back().simple || binds.back().Succeeded());
    }
}

INSTANTIATE_TEST_SUITE_P(
    KerberosFixture, GssapiBind,
    ::testing::Values(BindCase{"ServerName", kDc, false, kDc, false, true},
                      BindCase{"ServerNameOverStartTls", kDc, false, kDc, true, true},
                      BindCase{"OtherNameRefused", kDc, false, kExchange, false, false},
                      BindCase{"OtherNameWithAnyHost", kDc, true, kExchange, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The OpenLDAP tools can make the same bind only by a name that resolves to
// 127.0.0.1; with -N the ticket is for that name.
TEST_F(KerberosRealm, LdapwhoamiBindsByAResolvableName)
{
    SlapdServer slapd(KerberosOnly("localhost", false));
    ASSERT_TRUE(slapd.Start({AliceLdif(slapd.Options())})) << slapd.LastError();
    ASSERT_TRUE(m_kdc.Kinit("alice", kPassword, m_ccache).Succeeded());
    ProcessOptions options;
    options.environment = slapd.ClientEnvironment();
    options.environment.push_back("KRB5_CONFIG=" + m_kdc.ClientConfig());
    options.environment.push_back("KRB5CCNAME=" + m_ccache);
    ProcessResult whoami = RunProcess({"ldapwhoami", "-Q", "-Y", "GSSAPI", "-N", "-H",
                                       "ldap://localhost:" + std::to_string(slapd.Port())},
                                      options);
    EXPECT_TRUE(whoami.Succeeded()) << whoami.Describe();
    EXPECT_TRUE(strcasecmp(whoami.out.c_str(),
                           ("dn:" + UserDn(slapd.Options(), "Alice Able") + "\n").c_str()) == 0)
        << whoami.out;
}

// --- Simple binds on a Kerberos-only server ----------------------------------

TEST_F(KerberosRealm, SimpleBindsAreRefusedAndLogged)
{
    SlapdServer slapd(KerberosOnly(kDc, false));
    ASSERT_TRUE(slapd.Start({AliceLdif(slapd.Options())})) << slapd.LastError();
    const std::string aliceDn = UserDn(slapd.Options(), "Alice Able");

    struct Attempt
    {
        std::vector<std::string> args;
        std::string requestedDn;
        int result;
    };
    const std::vector<Attempt> attempts{
        {{"-D", aliceDn, "-w", "Secret1!"}, aliceDn, LDAP_UNWILLING_TO_PERFORM},
        {{"-ZZ", "-D", aliceDn, "-w", "Secret1!"}, aliceDn, LDAP_UNWILLING_TO_PERFORM},
        {{}, "", LDAP_INAPPROPRIATE_AUTH}};
    ProcessOptions options;
    options.environment = slapd.ClientEnvironment();
    for (const auto& attempt : attempts)
    {
        std::vector<std::string> argv{"ldapwhoami", "-x", "-H", slapd.LdapUri()};
        argv.insert(argv.end(), attempt.args.begin(), attempt.args.end());
        ProcessResult result = RunProcess(argv, options);
        EXPECT_EQ(result.exitCode, attempt.result) << result.Describe();
    }

    // The fixture's own administration still works, and is no simple bind.
    EXPECT_TRUE(slapd.Modify("dn: " + aliceDn +
                             "\nchangetype: modify\nreplace: mailNickname\n"
                             "mailNickname: alice\n"))
        << slapd.LastError();

    const std::vector<SlapdBind> simple = SimpleBinds(slapd.Binds());
    ASSERT_EQ(simple.size(), attempts.size());
    for (size_t i = 0; i < simple.size(); ++i)
    {
        EXPECT_EQ(simple[i].requestedDn, attempts[i].requestedDn);
        EXPECT_EQ(simple[i].result, attempts[i].result);
        EXPECT_TRUE(simple[i].dn.empty() && simple[i].mechanism.empty());
    }
    const std::optional<SlapdBind> admin = LastWithMechanism(slapd.Binds(), "EXTERNAL");
    ASSERT_TRUE(admin.has_value());
    EXPECT_EQ(admin->dn, slapd.RootDn());
}

// An instance that did not ask for Kerberos keeps taking simple binds, and its
// log records none unless asked to.
TEST(KerberosFixtureDefaults, PlainInstanceUnchanged)
{
    SlapdServer plain;
    ASSERT_TRUE(plain.Start()) << plain.LastError();
    ProcessOptions options;
    options.environment = plain.ClientEnvironment();
    ProcessResult bind = RunProcess({"ldapwhoami", "-x", "-H", plain.LdapUri(), "-D",
                                     plain.RootDn(), "-w", plain.RootPassword()},
                                    options);
    EXPECT_TRUE(bind.Succeeded()) << bind.Describe();
    EXPECT_TRUE(plain.Binds().empty());
    EXPECT_FALSE(std::filesystem::exists(plain.Dir() + "/ldapi"));

    SlapdOptions logging;
    logging.logBinds = true;
    SlapdServer logged(logging);
    ASSERT_TRUE(logged.Start()) << logged.LastError();
    options.environment = logged.ClientEnvironment();
    bind = RunProcess({"ldapwhoami", "-x", "-H", logged.LdapUri(), "-D", logged.RootDn(), "-w",
                       logged.RootPassword()},
                      options);
    EXPECT_TRUE(bind.Succeeded()) << bind.Describe();
    const std::vector<SlapdBind> simple = SimpleBinds(logged.Binds());
    ASSERT_EQ(simple.size(), 1u);
    EXPECT_TRUE(simple[0].Succeeded());
    EXPECT_EQ(simple[0].mechanism, "SIMPLE");
    EXPECT_EQ(simple[0].ssf, 0);
}

// --- Lifecycle ---------------------------------------------------------------

TEST(KerberosFixtureLifecycle, StopLeavesNothingBehind)
{
    std::string kdcDir;
    std::string slapdDir;
    int kdcPid = 0;
    int port = 0;
    {
        KdcServer kdc;
        ASSERT_TRUE(kdc.Start("LIFE.EXAMPLE.TEST")) << kdc.LastError();
        EXPECT_FALSE(kdc.Start()) << "a second Start on the same object must be refused";
        EXPECT_EQ(kdc.Realm(), "LIFE.EXAMPLE.TEST");
        kdcDir = kdc.Dir();
        kdcPid = kdc.Pid();
        port = kdc.Port();
        EXPECT_TRUE(ProcessRunning(kdcPid));
        const std::string config = ReadWholeFile(kdc.ClientConfig());
        EXPECT_TRUE(Contains(config, "kdc = 127.0.0.1:" + std::to_string(port))) << config;

        ASSERT_TRUE(kdc.AddPrincipal("ldap/" + kDc, "x")) << kdc.LastError();
        ASSERT_TRUE(kdc.ExportKeytab({"ldap/" + kDc}, kdcDir + "/ldap.keytab"));
        SlapdOptions options;
        options.gssapiKeytab = kdcDir + "/ldap.keytab";
        options.saslHost = kDc;
        options.saslRealm = kdc.Realm();
        SlapdServer slapd(options);
        ASSERT_TRUE(slapd.Start()) << slapd.LastError();
        slapdDir = slapd.Dir();

        kdc.Stop();
        EXPECT_FALSE(ProcessRunning(kdcPid));
        EXPECT_EQ(kdc.Pid(), 0);
        ProcessResult kinit = kdc.Kinit("nobody", "x", "MEMORY:x");
        EXPECT_TRUE(Contains(kinit.err, "Cannot contact any KDC")) << kinit.Describe();
        kdc.Stop(); // a second Stop is harmless
    }
    EXPECT_FALSE(std::filesystem::exists(kdcDir)) << kdcDir;
    EXPECT_FALSE(std::filesystem::exists(slapdDir)) << slapdDir;
}

// A test process that dies without its destructors must not leave the KDC
// running or its directory behind: the script's watchdog cleans up.
TEST(KerberosFixtureLifecycle, WatchdogStopsKdcWhenOwnerDies)
{
    TempDir parent("qm-kdc-owner-");
    ASSERT_TRUE(parent.Valid()) << parent.Error();
    const std::string dir = parent.Path() + "/instance";
    ProcessResult init = RunProcess({KdcFixtureScript(), "init", dir, "--realm", "W.TEST"});
    ASSERT_TRUE(init.Succeeded()) << init.Describe();

    pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0)
    {
        ::pause();
        ::_exit(0);
    }
    ProcessResult start = RunProcess(
        {KdcFixtureScript(), "start", dir, "--owner", std::to_string(owner), "--cleanup"});
    const int kdcPid = std::atoi(ReadWholeFile(dir + "/pid").c_str());
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    ASSERT_TRUE(start.Succeeded()) << start.Describe();
    ASSERT_GT(kdcPid, 0);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((ProcessRunning(kdcPid) || std::filesystem::exists(dir)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ProcessRunning(kdcPid)) << "the KDC still runs";
    EXPECT_FALSE(std::filesystem::exists(dir)) << dir;
}

} // namespace
} // namespace qmtest
