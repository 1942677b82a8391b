// The directory client's decisions that need no server.
#include "platform/ads/AdsPath.h"
#include "platform/ads/AttributeSchema.h"
#include "platform/ads/BindMethod.h"
#include "platform/ads/BindName.h"
#include "platform/ads/KdcList.h"
#include "platform/ads/KerberosName.h"
#include "platform/ads/LdapEndpoint.h"
#include "platform/base/CString.h"

#include <gtest/gtest.h>

using namespace winplat;
using namespace winplat::ads;

struct PathCase
{
    const char* name;
    std::u16string path;
    bool valid;
    std::string server;
    int port;
    std::string dn;
};

class AdsPathTest : public testing::TestWithParam<PathCase>
{
};

TEST_P(AdsPathTest, Parses)
{
    const PathCase& c = GetParam();
    auto p = ParseAdsPath(c.path);
    ASSERT_EQ(p.has_value(), c.valid);
    if (!c.valid)
        return;
    EXPECT_EQ(p->server, c.server);
    EXPECT_EQ(p->port.value_or(0), c.port);
    EXPECT_EQ(p->dn, c.dn);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AdsPathTest,
    testing::Values(PathCase{"Bare", u"LDAP://EXCH01", true, "EXCH01", 0, ""},
                    PathCase{"DnsName", u"LDAP://dc01.corp.example.test", true,
                             "dc01.corp.example.test", 0, ""},
                    PathCase{"PortAndDn", u"LDAP://dc01:3890/DC=corp,DC=test", true, "dc01", 3890,
                             "DC=corp,DC=test"},
                    PathCase{"LowerMoniker", u"ldap://exch01", true, "exch01", 0, ""},
                    PathCase{"Empty", u"", false, "", 0, ""},
                    PathCase{"NoServer", u"LDAP://", false, "", 0, ""},
                    PathCase{"Space", u"LDAP://EXCH 01", false, "", 0, ""},
                    PathCase{"TrailingSpace", u"LDAP://EXCH01 ", false, "", 0, ""},
                    PathCase{"Serverless", u"LDAP://DC=corp,DC=test", false, "", 0, ""},
                    PathCase{"BadPort", u"LDAP://dc01:99999", false, "", 0, ""},
                    PathCase{"EmptyPort", u"LDAP://dc01:", false, "", 0, ""},
                    PathCase{"NonAscii", u"LDAP://sérveur", false, "", 0, ""},
                    PathCase{"OtherScheme", u"GC://dc01", false, "", 0, ""}),
    [](const testing::TestParamInfo<PathCase>& i) { return i.param.name; });

TEST(LdapEndpoint, ConfigurationMapsNamesAndGuardsCleartext)
{
    auto cfg = PlatformConfig::Parse("[hosts]\n"
                                     "exch01 = 127.0.0.1:3890\n"
                                     "secure = ldaps://127.0.0.1:6360\n"
                                     "remote = 192.0.2.10:389\n"
                                     "[directory]\n"
                                     "cleartext = EXCH01 remote\n"
                                     "ca_file = /etc/ca.pem\n"
                                     "timeout_seconds = 7\n");
    auto ep = ResolveEndpoint(*ParseAdsPath(u"LDAP://EXCH01"), cfg);
    ASSERT_TRUE(ep);
    EXPECT_EQ(ep->Uri(), "ldap://127.0.0.1:3890");
    EXPECT_TRUE(ep->cleartextAllowed);
    EXPECT_EQ(ep->caFile, "/etc/ca.pem");
    EXPECT_EQ(ep->timeoutSeconds, 7);

    ep = ResolveEndpoint(*ParseAdsPath(u"LDAP://secure"), cfg);
    ASSERT_TRUE(ep);
    EXPECT_EQ(ep->Uri(), "ldaps://127.0.0.1:6360");
    EXPECT_FALSE(ep->cleartextAllowed);

    // Listed for cleartext, but not on loopback: the password still goes under TLS.
    ep = ResolveEndpoint(*ParseAdsPath(u"LDAP://remote"), cfg);
    ASSERT_TRUE(ep);
    EXPECT_FALSE(ep->cleartextAllowed);

    // Unmapped names are DNS names on the standard port.
    ep = ResolveEndpoint(*ParseAdsPath(u"LDAP://dc01.corp.test"), cfg);
    ASSERT_TRUE(ep);
    EXPECT_EQ(ep->Uri(), "ldap://dc01.corp.test:389");
    EXPECT_FALSE(ep->cleartextAllowed);

    EXPECT_FALSE(ResolveEndpoint(*ParseAdsPath(u"LDAP://x"),
                                 PlatformConfig::Parse("[hosts]\nx = 127.0.0.1:notaport\n")));
}

struct BindCase
{
    const char* name;
    std::string user;
    bool ad;
    BindPlan::Kind kind;
    std::string bindName;
    MachineDomain machine = {};
};

class BindNameTest : public testing::TestWithParam<BindCase>
{
};

TEST_P(BindNameTest, Plans)
{
    const BindCase& c = GetParam();
    RootDse dse;
    dse.namingContexts = {"DC=corp,DC=example,DC=test"};
    if (c.ad)
    {
        dse.defaultNamingContext = "DC=corp,DC=example,DC=test";
        dse.supportedCapabilities = {"1.2.840.113556.1.4.800"};
    }
    BindPlan plan = PlanBind(c.user, dse, c.machine);
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.name, c.bindName);
}

using K = BindPlan::Kind;
INSTANTIATE_TEST_SUITE_P(
    Names, BindNameTest,
    testing::Values(
        BindCase{"AdDn", "CN=Alice,OU=Users,DC=corp,DC=example,DC=test", true, K::Direct,
                 "CN=Alice,OU=Users,DC=corp,DC=example,DC=test"},
        BindCase{"AdDomainAccount", "CORP\\alice", true, K::Direct, "CORP\\alice"},
        BindCase{"AdUpn", "alice@corp.example.test", true, K::Direct, "alice@corp.example.test"},
        BindCase{"AdBareAccount", "alice", true, K::Direct, "alice@corp.example.test"},
        // A DNS domain before the backslash is no name AD takes in a simple bind.
        BindCase{"AdDnsDomain", "corp.example.test\\alice", true, K::Direct,
                 "alice@corp.example.test"},
        BindCase{"AdDnsDomainUpperCase", "CORP.EXAMPLE.TEST\\Administrator", true, K::Direct,
                 "Administrator@corp.example.test"},
        BindCase{"AdDnsDomainTheConfigurationNames",
                 "Corp.Example.Test\\alice",
                 true,
                 K::Direct,
                 "CORP\\alice",
                 {"CORP", "corp.example.test"}},
        BindCase{"AdOtherDnsDomain",
                 "emea.example.test\\bob",
                 true,
                 K::Direct,
                 "bob@emea.example.test",
                 {"CORP", "corp.example.test"}},
        BindCase{"AdNetbiosDomainStays",
                 "corp\\alice",
                 true,
                 K::Direct,
                 "corp\\alice",
                 {"CORP", "corp.example.test"}},
        BindCase{"AdUndottedDomainStays", "test\\alice", true, K::Direct, "test\\alice"},
        BindCase{"AdDnsDomainWithoutAccount", "corp.example.test\\", true, K::Direct,
                 "corp.example.test\\"},
        BindCase{"LdapDn", "cn=alice,ou=Users,dc=corp", false, K::Direct,
                 "cn=alice,ou=Users,dc=corp"},
        BindCase{"LdapDomainAccount", "CORP\\alice", false, K::LookupAccount, "alice"},
        BindCase{"LdapSeveralBackslashes", "CORP\\dept\\alice", false, K::LookupAccount,
                 "dept\\alice"},
        BindCase{"LdapUpn", "alice@corp.example.test", false, K::LookupAccount, "alice"},
        BindCase{"LdapBare", "alice", false, K::LookupAccount, "alice"},
        BindCase{"LdapDomainOnly", "CORP\\", false, K::Refuse, ""},
        BindCase{"Empty", "", true, K::Refuse, ""}),
    [](const testing::TestParamInfo<BindCase>& i) { return i.param.name; });

TEST(AttributeSchema, TypesFollowSyntaxAndSuperiors)
{
    AttributeSchema schema;
    schema.AddDescription("( 1.2.3.1 NAME 'msExchHideFromAddressLists' SYNTAX "
                          "1.3.6.1.4.1.1466.115.121.1.7 SINGLE-VALUE )");
    schema.AddDescription("( 2.5.4.41 NAME 'name' SYNTAX 1.3.6.1.4.1.1466.115.121.1.15{32768} )");
    schema.AddDescription("( 2.5.4.3 NAME ( 'cn' 'commonName' ) SUP name )");
    schema.AddDescription("( 1.2.3.2 NAME 'uSNChanged' SYNTAX 1.2.840.113556.1.4.906 )");
    schema.AddDescription("not a description");
    EXPECT_EQ(schema.TypeOf("MSEXCHHIDEFROMADDRESSLISTS"), ADSTYPE_BOOLEAN);
    EXPECT_EQ(schema.TypeOf("commonName"), ADSTYPE_CASE_IGNORE_STRING);
    EXPECT_EQ(schema.TypeOf("uSNChanged"), ADSTYPE_LARGE_INTEGER);
    EXPECT_EQ(schema.TypeOf("unknown"), ADSTYPE_INVALID);
}

TEST(LdapEndpoint, ServiceHostIsTheServersDnsName)
{
    auto cfg = PlatformConfig::Parse("[machine]\ndns_domain = Corp.Example.Test.\n"
                                     "[hosts]\n"
                                     "exch01 = 127.0.0.1:3890\n"
                                     "dc = ldaps://DC1.corp.example.test:636\n"
                                     "v6 = [::1]:389\n");
    struct Case
    {
        const char16_t* path;
        const char* serviceHost;
    } cases[] = {
        // Mapped to an address: the name typed, completed with the DNS domain.
        {u"LDAP://EXCH01", "exch01.corp.example.test"},
        {u"LDAP://v6", "v6.corp.example.test"},
        // Mapped to a name: that name.
        {u"LDAP://dc", "dc1.corp.example.test"},
        // Not mapped: the name itself; a dotted one stays as it is.
        {u"LDAP://dc9.other.test", "dc9.other.test"},
        {u"LDAP://localhost", "localhost"},
        {u"LDAP://127.0.0.1", "127.0.0.1"},
    };
    for (const Case& c : cases)
    {
        auto ep = ResolveEndpoint(*ParseAdsPath(c.path), cfg);
        ASSERT_TRUE(ep) << ToUtf8(c.path);
        EXPECT_EQ(ep->serviceHost, c.serviceHost) << ToUtf8(c.path);
    }
}

TEST(BindMethod, ConfigurationChoosesAndAnUnknownValueIsTheStrictest)
{
    struct Case
    {
        const char* text;
        BindMethod method;
    } cases[] = {
        {"", BindMethod::Negotiate},
        {"[directory]\nauthentication = Negotiate\n", BindMethod::Negotiate},
        {"[directory]\nauthentication = kerberos\n", BindMethod::Kerberos},
        {"[directory]\nauthentication = SIMPLE \n", BindMethod::Simple},
        {"[directory]\nauthentication = simpel\n", BindMethod::Kerberos},
    };
    setenv("WINPLAT_QUIET", "1", 1);
    for (const Case& c : cases)
        EXPECT_EQ(ConfiguredBindMethod(PlatformConfig::Parse(c.text)), c.method) << c.text;
    unsetenv("WINPLAT_QUIET");
}

TEST(KerberosName, AccountFormsBecomePrincipalsOfTheirRealm)
{
    RootDse server;
    server.defaultNamingContext = "DC=corp,DC=example,DC=test";
    const MachineDomain machine{"CORP", "corp.example.test"};
    struct Case
    {
        const char* user;
        const char* configuredRealm;
        const char* principal; // empty: no principal, for the reason given
        const char* dnsDomain;
    } cases[] = {
        {"CORP\\alice", "", "alice@CORP.EXAMPLE.TEST", "corp.example.test"},
        {"corp\\alice", "", "alice@CORP.EXAMPLE.TEST", "corp.example.test"},
        {"corp.example.test\\alice", "", "alice@CORP.EXAMPLE.TEST", "corp.example.test"},
        {"alice@Corp.Example.Test", "", "alice@CORP.EXAMPLE.TEST", "corp.example.test"},
        {"alice", "", "alice@CORP.EXAMPLE.TEST", "corp.example.test"},
        {"Alice.Smith@other.example.test", "", "Alice.Smith@OTHER.EXAMPLE.TEST",
         "other.example.test"},
        // The configured realm is this computer's domain's, and only its.
        {"CORP\\alice", "AD.CORP", "alice@AD.CORP", "corp.example.test"},
        {"alice@other.example.test", "AD.CORP", "alice@OTHER.EXAMPLE.TEST", "other.example.test"},
        {"cn=alice,ou=Users,dc=corp,dc=example,dc=test", "", "", ""},
        {"ELSEWHERE\\alice", "", "", ""},
        {"CORP\\", "", "", ""},
        {"CORP\\ali/ce", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases)
    {
        const KerberosName name = PlanKerberosName(c.user, server, machine, c.configuredRealm);
        if (*c.principal == 0)
        {
            EXPECT_FALSE(name.IsUsable()) << c.user;
            EXPECT_FALSE(name.problem.empty()) << c.user;
            continue;
        }
        ASSERT_TRUE(name.IsUsable()) << c.user << ": " << name.problem;
        EXPECT_EQ(name.Principal(), c.principal) << c.user;
        EXPECT_EQ(name.dnsDomain, c.dnsDomain) << c.user;
    }
}

TEST(KdcList, ConfiguredKdcsBecomeAddressesAndBadLinesAreNamed)
{
    setenv("WINPLAT_QUIET", "1", 1);
    KdcList list = FindKdcs(PlatformConfig::Parse("[kerberos]\n"
                                                  "kdc = 127.0.0.1\n"
                                                  "kdc = 127.0.0.2:8888\n"
                                                  "kdc = [::1]:750\n"
                                                  "kdc = localhost:99999\n"
                                                  "kdc = 127.0.0.1\n"),
                            "corp.example.test");
    EXPECT_EQ(list.source, KdcList::Source::Configured);
    // The repeated line adds nothing; the bad port is left out and said.
    std::vector<std::string> expected = {"127.0.0.1:88", "127.0.0.2:8888", "[::1]:750"};
    EXPECT_EQ(list.addresses, expected);
    EXPECT_TRUE(list.problem.empty());

    list = FindKdcs(PlatformConfig::Parse("[kerberos]\nkdc = host:port\n"), "corp.example.test");
    EXPECT_EQ(list.source, KdcList::Source::Configured);
    EXPECT_TRUE(list.addresses.empty());
    EXPECT_NE(list.problem.find("host:port"), std::string::npos);
    unsetenv("WINPLAT_QUIET");
}
