// Kerberos binds against a private MIT KDC and a slapd that takes SASL GSSAPI: the password
// never reaches the server, refusals are never retried with the password, the password goes
// over TLS only where Kerberos is not to be had, and the process's own tickets or keytab bind
// without any password.
#include "platform/ads/Secext.h"
#include "platform/base/CString.h"
#include "tests/util/DirectoryTestSupport.h"
#include "tests/util/Dnsmasq.h"
#include "tests/util/KdcServer.h"
#include "tests/util/StderrCapture.h"
#include "tests/util/TcpRecorder.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace qmtest;

namespace
{

const std::string kServiceHost = "exch01.corp.example.test";
const std::string kPassword = "Secret1!";

// Sets (or, with nullopt, removes) an environment variable for the lifetime of the object.
class ScopedEnv final
{
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

struct BindResult
{
    HRESULT hr = E_FAIL;
    std::string stderrText;
    std::vector<SlapdBind> binds; // what the server saw of this bind
    bool searched = false;        // a search over the bound connection found the account
};

std::vector<DirectoryUser> Users()
{
    std::vector<DirectoryUser> users;
    for (const char* name : {"alice", "bob", "carol", "dave"})
        users.push_back(User(name));
    return users;
}

bool SameDn(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

class KerberosBind : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_kdc = new KdcServer;
        ASSERT_TRUE(s_kdc->Start()) << s_kdc->LastError();
        for (const char* name : {"alice", "bob", "carol", "dave"})
            ASSERT_TRUE(s_kdc->AddPrincipal(name, kPassword)) << s_kdc->LastError();
        ASSERT_TRUE(s_kdc->Disable("carol")) << s_kdc->LastError();
        ASSERT_TRUE(s_kdc->ExpirePassword("dave")) << s_kdc->LastError();
        ASSERT_TRUE(s_kdc->Kadmin("addprinc -randkey ldap/" + kServiceHost)) << s_kdc->LastError();
        const std::string keytab = s_kdc->Dir() + "/ldap.keytab";
        ASSERT_TRUE(s_kdc->ExportKeytab({"ldap/" + kServiceHost}, keytab)) << s_kdc->LastError();

        auto start = [&](SlapdServer*& server, bool noSimple, bool noSasl)
        {
            SlapdOptions options;
            options.gssapiKeytab = keytab;
            options.saslHost = kServiceHost;
            options.saslRealm = s_kdc->Realm();
            options.noSimpleBinds = noSimple;
            options.noSasl = noSasl;
            options.logBinds = true;
            server = new SlapdServer(options);
            ASSERT_TRUE(server->Start({UsersLdif(server->Options(), Users())}))
                << server->LastError();
        };
        start(s_server, false, false);
        start(s_kerberosOnly, true, false);
        start(s_noSasl, false, true);
    }
    static void TearDownTestSuite()
    {
        delete s_noSasl;
        delete s_kerberosOnly;
        delete s_server;
        delete s_kdc;
    }

    void SetUp() override
    {
        // Nothing of this machine's own Kerberos setup or tickets takes part.
        m_scratch = std::make_unique<TempDir>("qm-kerberos");
        m_config.emplace("KRB5_CONFIG", "/dev/null");
        m_cache.emplace("KRB5CCNAME", "FILE:" + m_scratch->Path() + "/no-cache");
        m_keytab.emplace("KRB5_CLIENT_KTNAME", "FILE:" + m_scratch->Path() + "/no-keytab");
        unsetenv("WINPLAT_QUIET");
    }

    // EXCH01 leads to the server, or to `port` when one is given.
    static std::string Config(const SlapdServer& server, const std::string& extra = "",
                              bool kdcLine = true, int port = 0)
    {
        return "[machine]\nnetbios_domain = CORP\ndns_domain = corp.example.test\n"
               "[hosts]\nEXCH01 = 127.0.0.1:" +
               std::to_string(port ? port : server.Port()) +
               "\n[directory]\nca_file = " + server.CaFile() + "\ntimeout_seconds = 10\n" + extra +
               (kdcLine ? "\n[kerberos]\nkdc = 127.0.0.1:" + std::to_string(s_kdc->Port()) + "\n"
                        : "\n");
    }

    // Binds as the user (null: the process's own credentials) and, when that worked, looks
    // for the user's own entry over the bound connection.
    static BindResult Bind(SlapdServer& server, const std::string& config, const char16_t* user,
                           const char16_t* password)
    {
        ConfigFile cfg(config);
        const size_t before = server.Binds().size();
        BindResult r;
        IDirectorySearch* s = nullptr;
        {
            StderrCapture capture;
            r.hr = ADsOpenObject(u"LDAP://EXCH01", user, password, ADS_SECURE_AUTHENTICATION,
                                 IID_IDirectorySearch, reinterpret_cast<void**>(&s));
            r.stderrText = capture.Text();
        }
        if (s)
        {
            WCHAR filter[] = u"(sAMAccountName=alice)";
            ADS_SEARCH_HANDLE h = nullptr;
            r.searched = s->ExecuteSearch(filter, nullptr, static_cast<DWORD>(-1), &h) == S_OK &&
                         s->GetFirstRow(h) == S_OK;
            if (h)
                s->CloseSearchHandle(h);
            s->Release();
        }
        std::vector<SlapdBind> all = server.Binds();
        r.binds.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())),
                       all.end());
        return r;
    }

    static bool AnySimpleBind(const BindResult& r)
    {
        return std::any_of(r.binds.begin(), r.binds.end(),
                           [](const SlapdBind& b) { return b.simple; });
    }

    // Exactly one bind, with GSSAPI, as `who`, and a security layer of its own.
    static void ExpectSealedKerberosBind(const SlapdServer& server, const BindResult& r,
                                         const std::string& who, const std::string& label)
    {
        EXPECT_EQ(r.hr, S_OK) << label << "\n" << r.stderrText;
        ASSERT_EQ(r.binds.size(), 1u) << label;
        const SlapdBind& b = r.binds.front();
        EXPECT_FALSE(b.simple) << label;
        EXPECT_EQ(b.mechanism, "GSSAPI") << label;
        EXPECT_GE(b.bindSsf, 56) << label;
        EXPECT_EQ(b.authcid, who + "@" + s_kdc->Realm()) << label;
        EXPECT_TRUE(SameDn(b.dn, UserDn(server.Options(), who))) << label << ": " << b.dn;
        EXPECT_TRUE(r.searched) << label;
    }

    static KdcServer* s_kdc;
    static SlapdServer* s_server;
    static SlapdServer* s_kerberosOnly;
    static SlapdServer* s_noSasl;

    std::unique_ptr<TempDir> m_scratch;
    std::optional<ScopedEnv> m_config;
    std::optional<ScopedEnv> m_cache;
    std::optional<ScopedEnv> m_keytab;
};

KdcServer* KerberosBind::s_kdc = nullptr;
SlapdServer* KerberosBind::s_server = nullptr;
SlapdServer* KerberosBind::s_kerberosOnly = nullptr;
SlapdServer* KerberosBind::s_noSasl = nullptr;

TEST_F(KerberosBind, EveryNameFormBindsWithATicketAndSealsTheConnection)
{
    for (const char16_t* name : {u"CORP\\alice", u"corp.example.test\\alice",
                                 u"alice@corp.example.test", u"alice@CORP.EXAMPLE.TEST", u"alice"})
    {
        const std::string label = winplat::ToUtf8(name);
        ExpectSealedKerberosBind(*s_server, Bind(*s_server, Config(*s_server), name, u"Secret1!"),
                                 "alice", label);
        // A server that takes nothing but Kerberos takes it the same way.
        ExpectSealedKerberosBind(*s_kerberosOnly,
                                 Bind(*s_kerberosOnly, Config(*s_kerberosOnly), name, u"Secret1!"),
                                 "alice", label + " (Kerberos only)");
    }
    // The same server refuses the password, so the binds above cannot have been simple ones.
    BindResult simple = Bind(*s_kerberosOnly, Config(*s_kerberosOnly, "authentication = simple"),
                             u"CORP\\alice", u"Secret1!");
    EXPECT_TRUE(FAILED(simple.hr));
    EXPECT_TRUE(AnySimpleBind(simple));
}

TEST_F(KerberosBind, RefusalsAreNeverRetriedWithThePassword)
{
    struct Case
    {
        const char16_t* user;
        const char16_t* password;
        const char* line;
    } cases[] = {
        {u"CORP\\alice", u"wrong", "a ticket for alice@CORP.EXAMPLE.TEST: the password is wrong"},
        {u"CORP\\nobody", u"Secret1!", "the KDC knows no such account"},
        {u"CORP\\carol", u"Secret1!", "the account is disabled or locked out"},
        {u"CORP\\dave", u"Secret1!", "the account's password has expired"},
    };
    for (const std::string method : {"negotiate", "kerberos"})
    {
        for (const Case& c : cases)
        {
            const std::string label = method + " " + winplat::ToUtf8(c.user);
            BindResult r = Bind(*s_server, Config(*s_server, "authentication = " + method), c.user,
                                c.password);
            EXPECT_EQ(r.hr, HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE)) << label;
            EXPECT_NE(r.stderrText.find(c.line), std::string::npos) << label << "\n"
                                                                    << r.stderrText;
            // The server accepts simple binds: a fallback would have shown here.
            EXPECT_TRUE(r.binds.empty()) << label;
        }
    }
}

TEST_F(KerberosBind, AClockTheKdcFindsWrongIsARefusal)
{
    ASSERT_TRUE(s_kdc->Restart(std::chrono::hours(1))) << s_kdc->LastError();
    BindResult r = Bind(*s_server, Config(*s_server), u"CORP\\alice", u"Secret1!");
    ASSERT_TRUE(s_kdc->Restart()) << s_kdc->LastError();
    EXPECT_EQ(r.hr, HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE));
    EXPECT_NE(r.stderrText.find("clock"), std::string::npos) << r.stderrText;
    EXPECT_TRUE(r.binds.empty());
}

TEST_F(KerberosBind, KdcsAreFoundThroughTheConfiguredDnsServer)
{
    // The SRV record names the KDC by a name only that DNS server knows.
    Dnsmasq dns({"_kerberos._tcp.corp.example.test,kdc1.corp.example.test," +
                 std::to_string(s_kdc->Port())},
                {"kdc1.corp.example.test,127.0.0.1"});
    ASSERT_TRUE(dns.Running()) << dns.Describe();
    const std::string extra = "authentication = kerberos\n[machine]\ndns_server = 127.0.0.1:" +
                              std::to_string(dns.Port());
    ExpectSealedKerberosBind(
        *s_server, Bind(*s_server, Config(*s_server, extra, false), u"CORP\\alice", u"Secret1!"),
        "alice", "KDC from SRV");
}

TEST_F(KerberosBind, OnlyWhereKerberosIsMissingDoesNegotiateSendThePasswordOverTls)
{
    // No [kerberos] lines, a DNS server that is not there, an empty system configuration:
    // no KDC can be found for the realm.
    const std::string noDns = "authentication = %s\n[machine]\ndns_server = 127.0.0.1:" +
                              std::to_string(qmtest::FreePort());
    auto config = [&](const SlapdServer& server, const std::string& method)
    {
        std::string extra = noDns;
        extra.replace(extra.find("%s"), 2, method);
        // The [machine] section above already has its keys; a second one adds dns_server.
        return Config(server, extra, false);
    };
    struct Case
    {
        const char* label;
        SlapdServer* server;
        std::string config;
    } cases[] = {
        {"no KDC", s_server, config(*s_server, "negotiate")},
        {"no GSSAPI", s_noSasl, Config(*s_noSasl, "authentication = negotiate")},
    };
    for (const Case& c : cases)
    {
        BindResult r = Bind(*c.server, c.config, u"CORP\\alice", u"Secret1!");
        EXPECT_EQ(r.hr, S_OK) << c.label << "\n" << r.stderrText;
        ASSERT_EQ(r.binds.size(), 1u) << c.label;
        EXPECT_TRUE(r.binds.front().simple) << c.label;
        EXPECT_TRUE(r.binds.front().Succeeded()) << c.label;
        EXPECT_GT(r.binds.front().ssf, 0) << c.label; // inside TLS
        EXPECT_NE(r.stderrText.find("the password goes inside TLS"), std::string::npos)
            << c.label << "\n"
            << r.stderrText;
        EXPECT_TRUE(r.searched) << c.label;
    }
    // authentication = kerberos: the same two are refusals, and nothing reaches the server.
    cases[0].config = config(*s_server, "kerberos");
    cases[1].config = Config(*s_noSasl, "authentication = kerberos");
    for (const Case& c : cases)
    {
        BindResult r = Bind(*c.server, c.config, u"CORP\\alice", u"Secret1!");
        EXPECT_EQ(r.hr, HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE)) << c.label;
        EXPECT_TRUE(r.binds.empty()) << c.label;
        EXPECT_NE(r.stderrText.find("authentication = kerberos allows no other bind"),
                  std::string::npos)
            << c.label << "\n"
            << r.stderrText;
    }
    // The system's Kerberos configuration is the last place a KDC is looked for.
    ScopedEnv system("KRB5_CONFIG", s_kdc->ClientConfig());
    ExpectSealedKerberosBind(
        *s_server, Bind(*s_server, config(*s_server, "kerberos"), u"CORP\\alice", u"Secret1!"),
        "alice", "system configuration");
}

TEST_F(KerberosBind, ACaptureHoldsNeitherThePasswordNorTheDirectorysData)
{
    TcpRecorder recorder(s_server->Port());
    ASSERT_NE(recorder.Port(), 0);
    ExpectSealedKerberosBind(
        *s_server,
        Bind(*s_server, Config(*s_server, "", true, recorder.Port()), u"CORP\\alice", u"Secret1!"),
        "alice", "through the recorder");
    const std::string sealed = recorder.Captured();
    EXPECT_EQ(sealed.find(kPassword), std::string::npos);
    // The search over the sealed connection returned alice's entry; none of it is readable.
    EXPECT_EQ(sealed.find("Exchange Administrative Group"), std::string::npos);

    // The recorder does see what is sent in clear: a simple bind where cleartext is allowed.
    recorder.Clear();
    BindResult clear = Bind(
        *s_server,
        Config(*s_server, "authentication = simple\ncleartext = EXCH01", true, recorder.Port()),
        u"CORP\\alice", u"Secret1!");
    EXPECT_EQ(clear.hr, S_OK) << clear.stderrText;
    const std::string open = recorder.Captured();
    EXPECT_NE(open.find(kPassword), std::string::npos);
    EXPECT_NE(open.find("Exchange Administrative Group"), std::string::npos);
}

TEST_F(KerberosBind, BindsOnTwoThreadsAtOnceEachUseTheirOwnTickets)
{
    ConfigFile cfg(Config(*s_server));
    const size_t before = s_server->Binds().size();
    constexpr int kRounds = 6;
    std::atomic<int> accepted{0};
    auto bindAs = [&](const char16_t* user)
    {
        for (int i = 0; i < kRounds; ++i)
        {
            IDirectorySearch* s = nullptr;
            if (ADsOpenObject(u"LDAP://EXCH01", user, u"Secret1!", ADS_SECURE_AUTHENTICATION,
                              IID_IDirectorySearch, reinterpret_cast<void**>(&s)) == S_OK)
                ++accepted;
            if (s)
                s->Release();
        }
    };
    std::thread a(bindAs, u"CORP\\alice");
    std::thread b(bindAs, u"CORP\\bob");
    a.join();
    b.join();
    EXPECT_EQ(accepted, 2 * kRounds);
    std::vector<SlapdBind> binds = s_server->Binds();
    binds.erase(binds.begin(), binds.begin() + static_cast<std::ptrdiff_t>(before));
    // Each thread's ticket went to its own bind: as many of alice as of bob, all sealed.
    int alice = 0, bob = 0;
    for (const SlapdBind& bind : binds)
    {
        EXPECT_EQ(bind.mechanism, "GSSAPI");
        alice += bind.authcid == "alice@" + s_kdc->Realm();
        bob += bind.authcid == "bob@" + s_kdc->Realm();
    }
    EXPECT_EQ(alice, kRounds);
    EXPECT_EQ(bob, kRounds);
}

TEST_F(KerberosBind, APasswordBindLeavesNoTicketCacheBehind)
{
    const std::string dir = m_scratch->Path() + "/caches";
    std::filesystem::create_directory(dir);
    ScopedEnv cache("KRB5CCNAME", "DIR:" + dir);
    const std::string defaultCache = "/tmp/krb5cc_" + std::to_string(::getuid());
    const bool hadDefault = std::filesystem::exists(defaultCache);
    ExpectSealedKerberosBind(*s_server,
                             Bind(*s_server, Config(*s_server), u"CORP\\alice", u"Secret1!"),
                             "alice", "password bind");
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_EQ(std::filesystem::exists(defaultCache), hadDefault);
}

TEST_F(KerberosBind, TheProcessesOwnTicketOrKeytabBindsWithoutAPassword)
{
    const std::string cachePath = m_scratch->Path() + "/alice.cc";
    ASSERT_TRUE(s_kdc->Kinit("alice", kPassword, "FILE:" + cachePath).Succeeded());
    const auto cacheSize = std::filesystem::file_size(cachePath);
    {
        ScopedEnv cache("KRB5CCNAME", "FILE:" + cachePath);
        ExpectSealedKerberosBind(*s_server, Bind(*s_server, Config(*s_server), nullptr, nullptr),
                                 "alice", "credential cache");
        // The process's cache is read, never written: the server's ticket stayed in memory.
        EXPECT_EQ(std::filesystem::file_size(cachePath), cacheSize);

        struct NameCase
        {
            EXTENDED_NAME_FORMAT format;
            std::u16string name;
        } names[] = {{NameUserPrincipal, u"alice@CORP.EXAMPLE.TEST"},
                     {NameSamCompatible, u"CORP\\alice"}};
        ConfigFile cfg(Config(*s_server));
        for (const NameCase& n : names)
        {
            ULONG size = 3;
            WCHAR small[3] = {};
            EXPECT_FALSE(GetUserNameExW(n.format, small, &size));
            EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
            ASSERT_EQ(size, n.name.size() + 1);
            std::u16string buffer(size, u'\0');
            ASSERT_TRUE(GetUserNameExW(n.format, buffer.data(), &size));
            EXPECT_EQ(buffer.substr(0, size), n.name);
        }
    }

    // A client keytab, with no cache at all: the layer gets the ticket itself.
    const std::string keytab = m_scratch->Path() + "/bob.keytab";
    ASSERT_TRUE(s_kdc->ExportKeytab({"bob"}, keytab)) << s_kdc->LastError();
    {
        ScopedEnv cache("KRB5CCNAME", "MEMORY:empty");
        ScopedEnv kt("KRB5_CLIENT_KTNAME", "FILE:" + keytab);
        ExpectSealedKerberosBind(*s_server, Bind(*s_server, Config(*s_server), nullptr, nullptr),
                                 "bob", "client keytab");
    }
}

TEST_F(KerberosBind, WithoutUsableCredentialsOfItsOwnTheProcessIsRefused)
{
    const std::string shortCache = m_scratch->Path() + "/short.cc";
    // Shorter than a bind may take: as good as expired.
    ASSERT_TRUE(s_kdc->Kinit("alice", kPassword, "FILE:" + shortCache, std::chrono::seconds(30))
                    .Succeeded());
    const std::string garbage = m_scratch->Path() + "/garbage.keytab";
    std::ofstream(garbage) << "not a keytab";
    struct Case
    {
        const char* label;
        std::string cache;
        std::string keytab;
        std::string config;
        const char* line;
    } cases[] = {
        {"no cache, no keytab", "FILE:" + m_scratch->Path() + "/none.cc",
         "FILE:" + m_scratch->Path() + "/none.keytab", Config(*s_server), "holds no tickets"},
        {"expired", "FILE:" + shortCache, "FILE:" + m_scratch->Path() + "/none.keytab",
         Config(*s_server), "expired at"},
        {"unreadable keytab", "MEMORY:empty", "FILE:" + garbage, Config(*s_server),
         "cannot be read"},
        {"simple only", "FILE:" + shortCache, "FILE:" + garbage,
         Config(*s_server, "authentication = simple"), "needs Kerberos"},
    };
    for (const Case& c : cases)
    {
        ScopedEnv cache("KRB5CCNAME", c.cache);
        ScopedEnv keytab("KRB5_CLIENT_KTNAME", c.keytab);
        BindResult r = Bind(*s_server, c.config, nullptr, nullptr);
        EXPECT_EQ(r.hr, HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE)) << c.label;
        EXPECT_TRUE(r.binds.empty()) << c.label;
        EXPECT_NE(r.stderrText.find(c.line), std::string::npos) << c.label << "\n" << r.stderrText;
        ULONG size = 64;
        WCHAR name[64] = {};
        if (std::string(c.label) != "simple only")
        {
            EXPECT_FALSE(GetUserNameExW(NameUserPrincipal, name, &size)) << c.label;
            EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_LOGON_SESSION) << c.label;
        }
    }
}

} // namespace
