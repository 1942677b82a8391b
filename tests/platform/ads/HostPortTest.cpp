// The one reading of "host[:port]", and the rules each of its callers keeps on top of it.
#include "platform/ads/HostPort.h"
#include "platform/ads/AdsPath.h"
#include "platform/ads/DnsSrvQuery.h"
#include "platform/ads/KdcList.h"
#include "platform/ads/LdapEndpoint.h"
#include "platform/base/CString.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace winplat;
using namespace winplat::ads;

namespace
{

struct HostPortCase
{
    const char* name;
    std::string text;
    EmptyPort emptyPort;
    bool valid;
    std::string host = {};
    int port = 0; // 0: none given
    bool bracketed = false;
};

class HostPortTest : public testing::TestWithParam<HostPortCase>
{
};

TEST_P(HostPortTest, Parses)
{
    const HostPortCase& c = GetParam();
    const std::optional<HostPort> parsed = ParseHostPort(c.text, c.emptyPort);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (!parsed)
        return;
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port.value_or(0), c.port);
    EXPECT_EQ(parsed->bracketed, c.bracketed);
}

constexpr EmptyPort kRejected = EmptyPort::Rejected;
constexpr EmptyPort kNone = EmptyPort::MeansNone;

INSTANTIATE_TEST_SUITE_P(
    Forms, HostPortTest,
    testing::Values(
        HostPortCase{"Name", "dc01.corp.test", kRejected, true, "dc01.corp.test"},
        HostPortCase{"NameAndPort", "dc01:3890", kRejected, true, "dc01", 3890},
        HostPortCase{"AddressAndPort", "127.0.0.1:389", kRejected, true, "127.0.0.1", 389},
        HostPortCase{"LowestPort", "dc01:1", kRejected, true, "dc01", 1},
        HostPortCase{"HighestPort", "dc01:65535", kRejected, true, "dc01", 65535},
        HostPortCase{"LeadingZeros", "dc01:00389", kRejected, true, "dc01", 389},
        HostPortCase{"BareV6", "2001:db8::1", kRejected, true, "2001:db8::1"},
        HostPortCase{"BareV6Loopback", "::1", kRejected, true, "::1"},
        HostPortCase{"BracketedV6", "[::1]", kRejected, true, "::1", 0, true},
        HostPortCase{"BracketedV6AndPort", "[2001:db8::1]:636", kRejected, true, "2001:db8::1", 636,
                     true},
        HostPortCase{"BracketedName", "[dc01]:389", kRejected, true, "dc01", 389, true},
        // Several colons and no brackets: an IPv6 address without a port, whatever it holds.
        HostPortCase{"StrayColonsMakeABareAddress", "dc01:389:1", kRejected, true, "dc01:389:1"},
        HostPortCase{"EmptyPortRejected", "dc01:", kRejected, false},
        HostPortCase{"EmptyPortMeansNone", "dc01:", kNone, true, "dc01"},
        HostPortCase{"BracketedEmptyPortRejected", "[::1]:", kRejected, false},
        HostPortCase{"BracketedEmptyPortMeansNone", "[::1]:", kNone, true, "::1", 0, true},
        HostPortCase{"PortZero", "dc01:0", kRejected, false},
        HostPortCase{"PortZeroEvenWhereEmptyIsNone", "dc01:0", kNone, false},
        HostPortCase{"PortTooBig", "dc01:65536", kRejected, false},
        HostPortCase{"PortSixDigits", "dc01:000389", kRejected, false},
        HostPortCase{"PortName", "dc01:ldap", kRejected, false},
        HostPortCase{"PortSigned", "dc01:+389", kRejected, false},
        HostPortCase{"PortNegative", "dc01:-1", kNone, false},
        HostPortCase{"PortWithBlank", "dc01: 389", kRejected, false},
        HostPortCase{"BracketedPortTooBig", "[::1]:99999", kRejected, false},
        HostPortCase{"SecondColonAfterBracket", "[::1]:389:1", kRejected, false},
        HostPortCase{"TextAfterBracket", "[::1]389", kRejected, false},
        HostPortCase{"SecondClosingBracket", "[::1]]:389", kRejected, false},
        HostPortCase{"UnclosedBracket", "[::1:389", kRejected, false},
        HostPortCase{"EmptyBrackets", "[]:389", kRejected, false},
        HostPortCase{"NoHost", ":389", kRejected, false},
        HostPortCase{"ColonOnly", ":", kNone, false}, HostPortCase{"Empty", "", kNone, false}),
    [](const testing::TestParamInfo<HostPortCase>& i) { return i.param.name; });

// One text through each caller: the ADsPath's server, a [hosts] target, the DNS server and a KDC
// line. Where they differ, each keeps the rule it had: the ADsPath takes no brackets and no empty
// port, the DNS server no empty port, and the [hosts] map and the KDC lines read "host:" as
// their default port. 0 stands for refused.
// What is written for a URI or a KDC line reads back as the same host and port.
TEST(FormatHostPort, ReadsBack)
{
    const struct
    {
        std::string host;
        std::string text;
    } cases[] = {{"dc01.corp.test", "dc01.corp.test:389"},
                 {"127.0.0.1", "127.0.0.1:389"},
                 {"::1", "[::1]:389"},
                 {"2001:db8::1", "[2001:db8::1]:389"}};
    for (const auto& c : cases)
    {
        const std::string text = FormatHostPort(c.host, 389);
        EXPECT_EQ(text, c.text);
        const std::optional<HostPort> parsed = ParseHostPort(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->PortOr(0), 389);
    }
}

struct CallerCase
{
    const char* name;
    std::string text;
    int adsPath;
    int hosts;
    int dnsServer;
    int kdc;
};

class HostPortCallers : public testing::TestWithParam<CallerCase>
{
};

TEST_P(HostPortCallers, KeepTheirOwnRules)
{
    const CallerCase& c = GetParam();
    const std::optional<AdsPath> path = ParseAdsPath(FromUtf8("LDAP://" + c.text));
    EXPECT_EQ(path ? path->port.value_or(389) : 0, c.adsPath);

    const std::optional<LdapEndpoint> endpoint = ResolveEndpoint(
        *ParseAdsPath(u"LDAP://mapped"), PlatformConfig::Parse("[hosts]\nmapped = " + c.text));
    EXPECT_EQ(endpoint ? endpoint->port : 0, c.hosts);

    const std::optional<DnsServer> server = ParseDnsServer(c.text);
    EXPECT_EQ(server ? server->port : 0, c.dnsServer);

    ::setenv("WINPLAT_QUIET", "1", 1);
    const KdcList kdcs = FindKdcs(PlatformConfig::Parse("[kerberos]\nkdc = " + c.text), "");
    ::unsetenv("WINPLAT_QUIET");
    const std::string first = kdcs.addresses.empty() ? "" : kdcs.addresses.front();
    EXPECT_EQ(first.empty() ? 0 : std::stoi(first.substr(first.rfind(':') + 1)), c.kdc) << first;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HostPortCallers,
    testing::Values(CallerCase{"Address", "127.0.0.1", 389, 389, 53, 88},
                    CallerCase{"AddressAndPort", "127.0.0.1:3890", 3890, 3890, 3890, 3890},
                    CallerCase{"EmptyPort", "127.0.0.1:", 0, 389, 0, 88},
                    CallerCase{"BracketedV6", "[::1]:3890", 0, 3890, 3890, 3890},
                    CallerCase{"BracketedV6EmptyPort", "[::1]:", 0, 389, 0, 88},
                    CallerCase{"BareV6", "::1", 0, 389, 53, 88},
                    CallerCase{"PortZero", "127.0.0.1:0", 0, 0, 0, 0},
                    CallerCase{"PortTooBig", "127.0.0.1:65536", 0, 0, 0, 0}),
    [](const testing::TestParamInfo<CallerCase>& i) { return i.param.name; });

} // namespace
