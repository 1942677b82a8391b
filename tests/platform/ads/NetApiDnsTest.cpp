// The domain-controller lookup through DNS: a real DNS server (dnsmasq) on loopback holds the
// SRV records; silent and refusing servers show that a lookup always comes back, and soon.
#include "platform/ads/DnsSrvQuery.h"
#include "platform/ads/NetApi.h"
#include "platform/base/CString.h"
#include "tests/util/DirectoryTestSupport.h"
#include "tests/util/Dnsmasq.h"
#include "tests/util/StderrCapture.h"
#include "tests/util/TempDir.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace winplat::ads;
using Clock = std::chrono::steady_clock;
using qmtest::Dnsmasq;
using qmtest::FreePort;

namespace
{

// A UDP socket that takes questions and never answers them.
class SilentServer
{
public:
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(m_fd); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::uint16_t Port() const { return m_port; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

std::vector<std::string> Records()
{
    std::vector<std::string> r = {
        // The backup is listed first, so that only the priority can put dc01 in front.
        "_ldap._tcp.dc._msdcs.corp.example.test,dc02.corp.example.test,389,10,100",
        "_ldap._tcp.dc._msdcs.corp.example.test,dc01.corp.example.test,389,0,5",
        "_ldap._tcp.dc._msdcs.other.example.test,dc7.other.example.test,389,0,0",
        // No target: the domain says it offers no controller.
        "_ldap._tcp.dc._msdcs.none.example.test",
    };
    // More than a 512-byte datagram holds: the answer comes truncated, then whole over TCP.
    for (int i = 0; i < 40; ++i)
        r.push_back("_ldap._tcp.dc._msdcs.big.example.test,dc" + std::to_string(100 + i) +
                    ".big.example.test,389,0," + std::to_string(i + 1));
    return r;
}

struct Lookup
{
    NET_API_STATUS status = NERR_Success;
    std::string name;
};

Lookup Look(const char16_t* domain)
{
    Lookup out;
    LPBYTE buffer = nullptr;
    out.status = NetGetDCName(nullptr, domain, &buffer);
    if (buffer != nullptr)
    {
        out.name = winplat::ToUtf8(reinterpret_cast<const char16_t*>(buffer));
        NetApiBufferFree(buffer);
    }
    return out;
}

std::string MachineConfig(const std::string& dnsServer, const std::string& extra = "")
{
    return "[machine]\nnetbios_domain = CORP\ndns_domain = corp.example.test\ndns_server = " +
           dnsServer + "\n" + extra;
}

class DnsLocator : public testing::Test
{
protected:
    // Only this server knows where dc01 is.
    static void SetUpTestSuite()
    {
        s_dns = new Dnsmasq(Records(), {"dc01.corp.example.test,127.0.0.1"});
    }
    static void TearDownTestSuite()
    {
        delete s_dns;
        s_dns = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_dns->Running()) << s_dns->Describe();
        setenv("WINPLAT_QUIET", "1", 1);
    }
    void TearDown() override { unsetenv("WINPLAT_QUIET"); }

    static std::string Server() { return "127.0.0.1:" + std::to_string(s_dns->Port()); }

    static Dnsmasq* s_dns;
};

Dnsmasq* DnsLocator::s_dns = nullptr;

TEST_F(DnsLocator, OwnDomainWithoutListedControllersAsksDnsByEitherName)
{
    qmtest::ConfigFile config(MachineConfig(Server()));
    for (const char16_t* name : {u"CORP", u"corp", u"corp.example.test", u"CORP.Example.Test"})
    {
        // The lower priority wins every time, whatever the weights draw.
        for (int i = 0; i < 10; ++i)
        {
            Lookup r = Look(name);
            ASSERT_EQ(r.status, NERR_Success) << winplat::ToUtf8(name);
            EXPECT_EQ(r.name, "\\\\dc01.corp.example.test") << winplat::ToUtf8(name);
        }
    }
}

TEST_F(DnsLocator, ListedControllersComeBeforeDns)
{
    qmtest::ConfigFile config(MachineConfig(Server(), "domain_controllers = DC01\n"));
    EXPECT_EQ(Look(u"CORP").name, "\\\\DC01");
}

TEST_F(DnsLocator, DnsServerMayBeNamedByHostName)
{
    qmtest::ConfigFile config(MachineConfig("localhost:" + std::to_string(s_dns->Port())));
    EXPECT_EQ(Look(u"CORP").name, "\\\\dc01.corp.example.test");
}

TEST_F(DnsLocator, AnotherDomainIsFoundByItsDnsNameOnly)
{
    qmtest::ConfigFile config(MachineConfig(Server()));
    Lookup r = Look(u"other.example.test");
    EXPECT_EQ(r.status, NERR_Success);
    EXPECT_EQ(r.name, "\\\\dc7.other.example.test");
    // Its NetBIOS name means nothing to this computer.
    EXPECT_EQ(Look(u"OTHER").status, ERROR_NO_SUCH_DOMAIN);
}

struct FailureCase
{
    const char* name;
    std::u16string domain;
    NET_API_STATUS status;
};

class DnsLocatorFailure : public DnsLocator, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(DnsLocatorFailure, FailsWithoutABuffer)
{
    qmtest::ConfigFile config(MachineConfig(Server()));
    LPBYTE buffer = nullptr;
    EXPECT_EQ(NetGetDCName(nullptr, GetParam().domain.c_str(), &buffer), GetParam().status);
    EXPECT_EQ(buffer, nullptr);
    NetApiBufferFree(buffer);
}

INSTANTIATE_TEST_SUITE_P(
    Domains, DnsLocatorFailure,
    testing::Values(FailureCase{"UnknownDnsDomain", u"nosuch.example.test", ERROR_NO_SUCH_DOMAIN},
                    FailureCase{"NoControllerOffered", u"none.example.test", NERR_DCNotFound},
                    FailureCase{"Empty", u"", ERROR_NO_SUCH_DOMAIN},
                    FailureCase{"Root", u".", ERROR_NO_SUCH_DOMAIN},
                    FailureCase{"UnknownNetBios", u"NOSUCH", ERROR_NO_SUCH_DOMAIN}),
    [](const testing::TestParamInfo<FailureCase>& i) { return i.param.name; });

TEST_F(DnsLocator, AnswerTooLargeForADatagramArrivesWhole)
{
    DnsSrvQuery query(DnsServer{"127.0.0.1", s_dns->Port()});
    SrvAnswer answer = query.Query("_ldap._tcp.dc._msdcs.big.example.test");
    ASSERT_EQ(answer.outcome, SrvAnswer::Outcome::Records) << answer.detail;
    std::set<std::string> targets;
    for (const SrvRecord& r : answer.records)
        targets.insert(r.target);
    EXPECT_EQ(targets.size(), 40u);
    EXPECT_TRUE(targets.count("dc139.big.example.test"));

    qmtest::ConfigFile config(MachineConfig(Server()));
    Lookup r = Look(u"big.example.test");
    EXPECT_EQ(r.status, NERR_Success);
    EXPECT_TRUE(targets.count(r.name.substr(2))) << r.name;
}

TEST_F(DnsLocator, LookupsFromSeveralThreadsAtOnce)
{
    qmtest::ConfigFile config(MachineConfig(Server()));
    std::vector<std::thread> threads;
    std::vector<int> found(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [t, &found]
            {
                for (int i = 0; i < 10; ++i)
                    found[t] +=
                        Look(t % 2 ? u"CORP" : u"other.example.test").status == NERR_Success;
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(found, (std::vector<int>{10, 10, 10, 10}));
}

// The controller's host name is known to the configured DNS server alone: the directory
// connection finds it there too, as the SRV question did, instead of asking the system.
TEST_F(DnsLocator, ControllerFoundThroughDnsIsReachedThroughTheSameServer)
{
    addrinfo* system = nullptr;
    ASSERT_NE(::getaddrinfo("dc01.corp.example.test", "389", nullptr, &system), 0)
        << "the system resolver knows the test's host name";

    qmtest::SlapdOptions options;
    options.certNames = "DNS:dc01.corp.example.test";
    qmtest::SlapdServer server(options);
    ASSERT_TRUE(server.Start({qmtest::UsersLdif(options, {qmtest::User("alice")})}))
        << server.LastError();
    // Only the port is mapped: the name itself is left to DNS.
    qmtest::ConfigFile config(MachineConfig(
        Server(), "[hosts]\ndc01.corp.example.test = dc01.corp.example.test:" +
                      std::to_string(server.Port()) +
                      "\n[directory]\nca_file = " + server.CaFile() + "\ntimeout_seconds = 10\n"));

    // As the credential check does: find the controller, then bind to it.
    Lookup dc = Look(u"CORP");
    ASSERT_EQ(dc.status, NERR_Success);
    ASSERT_EQ(dc.name, "\\\\dc01.corp.example.test");
    const std::u16string path = u"LDAP://" + winplat::FromUtf8(dc.name.substr(2));
    IDirectorySearch* search = nullptr;
    EXPECT_EQ(ADsOpenObject(path.c_str(), u"alice", u"Secret1!", ADS_SECURE_AUTHENTICATION,
                            IID_IDirectorySearch, reinterpret_cast<void**>(&search)),
              S_OK);
    if (search)
        search->Release();

    // A host the server does not know is not then looked for elsewhere, and the line says so.
    qmtest::ConfigFile other(MachineConfig(
        Server(), "[hosts]\nDC02 = dc02.corp.example.test:" + std::to_string(server.Port()) +
                      "\n[directory]\nca_file = " + server.CaFile() + "\n"));
    unsetenv("WINPLAT_QUIET");
    qmtest::StderrCapture capture;
    search = nullptr;
    EXPECT_EQ(ADsOpenObject(u"LDAP://DC02", u"alice", u"Secret1!", ADS_SECURE_AUTHENTICATION,
                            IID_IDirectorySearch, reinterpret_cast<void**>(&search)),
              HRESULT_FROM_WIN32(ERROR_DS_SERVER_DOWN));
    EXPECT_EQ(search, nullptr);
    EXPECT_EQ(capture.Text(),
              "directory: connect: ldap://dc02.corp.example.test:" + std::to_string(server.Port()) +
                  ": DNS server 127.0.0.1 port " + std::to_string(s_dns->Port()) +
                  " knows no host dc02.corp.example.test\n");
}

class DeadDnsServer : public testing::Test
{
protected:
    void SetUp() override { setenv("WINPLAT_QUIET", "1", 1); }
    void TearDown() override { unsetenv("WINPLAT_QUIET"); }

    // How long a failing lookup took; the lookup gives up after a few seconds by design, and
    // the generous bound here only tells "gave up" from "hangs".
    static double FailingLookupSeconds(const char16_t* domain)
    {
        const auto start = Clock::now();
        Lookup r = Look(domain);
        EXPECT_NE(r.status, NERR_Success);
        EXPECT_TRUE(r.name.empty());
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

TEST_F(DeadDnsServer, ServerThatNeverAnswersFailsWithinTheBound)
{
    SilentServer silent;
    ASSERT_NE(silent.Port(), 0);
    qmtest::ConfigFile config(MachineConfig("127.0.0.1:" + std::to_string(silent.Port())));
    EXPECT_LT(FailingLookupSeconds(u"CORP"), 20.0);
}

TEST_F(DeadDnsServer, NothingListeningFailsAtOnce)
{
    std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    qmtest::ConfigFile config(MachineConfig("127.0.0.1:" + std::to_string(port)));
    EXPECT_LT(FailingLookupSeconds(u"corp.example.test"), 20.0);
}

// No dns_server: the system's resolver is asked; a reserved name never has controllers.
TEST_F(DeadDnsServer, SystemResolverFindsNoControllerForAReservedName)
{
    qmtest::ConfigFile config("[machine]\nnetbios_domain = CORP\ndns_domain = corp.invalid\n");
    EXPECT_LT(FailingLookupSeconds(u"CORP"), 30.0);
    EXPECT_LT(FailingLookupSeconds(u"nosuch.invalid"), 30.0);
}

} // namespace
