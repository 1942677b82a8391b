// Binds as users type them, against a server that, like Active Directory, takes only
// NETBIOS\account, account@dnsdomain and DNs in a simple bind (a slapd with an AD root DSE
// behind qmtest::AdBindGate).
#include "tests/util/AdBindGate.h"
#include "tests/util/DirectoryTestSupport.h"

#include <gtest/gtest.h>

using namespace qmtest;

namespace
{

const std::string kMachine = "[machine]\nnetbios_domain = CORP\ndns_domain = corp.example.test\n";

struct AdBindCase
{
    const char* name;
    std::u16string user;
    bool configured; // the configuration names the machine's domains
    bool accepted;
    std::string sent; // the name the server was asked to bind
};

class AdBind : public testing::TestWithParam<AdBindCase>
{
protected:
    static void SetUpTestSuite()
    {
        setenv("WINPLAT_QUIET", "1", 1);
        SlapdOptions options;
        options.adNetbios = "DC01";
        s_server = new SlapdServer(options);
        ASSERT_TRUE(s_server->Start({UsersLdif(options, {User("alice"), User("Administrator")})}))
            << s_server->LastError();
        s_gate = new AdBindGate(s_server->Port(), "CORP", "corp.example.test", options.suffix);
    }
    static void TearDownTestSuite()
    {
        delete s_gate;
        delete s_server;
        s_gate = nullptr;
        s_server = nullptr;
        unsetenv("WINPLAT_QUIET");
    }

    // DC01 leads to the gate; it reads binds, so it is allowed cleartext on loopback.
    static std::string Config(bool configured)
    {
        return "[hosts]\nDC01 = 127.0.0.1:" + std::to_string(s_gate->Port()) +
               "\n[directory]\ncleartext = DC01\ntimeout_seconds = 10\n" +
               (configured ? kMachine : "");
    }

    static SlapdServer* s_server;
    static AdBindGate* s_gate;
};

SlapdServer* AdBind::s_server = nullptr;
AdBindGate* AdBind::s_gate = nullptr;

TEST_P(AdBind, EveryFormAUserTypesReachesTheServerInAFormItTakes)
{
    ASSERT_NE(s_gate, nullptr);
    ASSERT_NE(s_gate->Port(), 0);
    const AdBindCase& c = GetParam();
    ConfigFile cfg(Config(c.configured));
    s_gate->ClearBindNames();
    IDirectorySearch* search = nullptr;
    HRESULT hr =
        ADsOpenObject(u"LDAP://DC01", c.user.c_str(), u"Secret1!", ADS_SECURE_AUTHENTICATION,
                      IID_IDirectorySearch, reinterpret_cast<void**>(&search));
    if (c.accepted)
    {
        EXPECT_EQ(hr, S_OK) << std::hex << hr;
        ASSERT_NE(search, nullptr);
        search->Release();
    }
    else
    {
        EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE)) << std::hex << hr;
        EXPECT_EQ(search, nullptr);
    }
    EXPECT_EQ(s_gate->BindNames(), std::vector<std::string>{c.sent});
}

INSTANTIATE_TEST_SUITE_P(
    Names, AdBind,
    testing::Values(
        AdBindCase{"NetbiosAccount", u"CORP\\alice", false, true, "CORP\\alice"},
        AdBindCase{"NetbiosLowerCase", u"corp\\Administrator", true, true, "corp\\Administrator"},
        AdBindCase{"Upn", u"alice@corp.example.test", false, true, "alice@corp.example.test"},
        AdBindCase{"Dn", u"cn=alice,ou=Users,dc=corp,dc=example,dc=test", false, true,
                   "cn=alice,ou=Users,dc=corp,dc=example,dc=test"},
        AdBindCase{"BareAccount", u"alice", false, true, "alice@corp.example.test"},
        AdBindCase{"DnsDomain", u"corp.example.test\\Administrator", false, true,
                   "Administrator@corp.example.test"},
        AdBindCase{"DnsDomainUpperCase", u"CORP.EXAMPLE.TEST\\administrator", false, true,
                   "administrator@corp.example.test"},
        AdBindCase{"DnsDomainConfigured", u"corp.example.test\\Administrator", true, true,
                   "CORP\\Administrator"},
        AdBindCase{"OtherDnsDomain", u"emea.example.test\\alice", true, false,
                   "alice@emea.example.test"},
        AdBindCase{"OtherNetbiosDomain", u"EMEA\\alice", true, false, "EMEA\\alice"}),
    [](const auto& i) { return i.param.name; });

} // namespace
