// The line a failed connection leaves on stderr says what happened: a certificate that is not
// trusted or is issued for another name (both named), StartTLS refused, a refused connection,
// no answer in time.
#include "tests/util/DirectoryTestSupport.h"
#include "tests/util/StderrCapture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qmtest;

namespace
{

// A loopback port nothing listens on.
int ClosedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

std::string At(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

struct Diagnosis
{
    HRESULT hr = S_OK;
    std::string stderrText;
};

Diagnosis Bind(const std::string& config)
{
    ConfigFile cfg(config);
    unsetenv("WINPLAT_QUIET");
    Diagnosis d;
    StderrCapture capture;
    IDirectorySearch* s = nullptr;
    d.hr = ADsOpenObject(u"LDAP://EXCH01", u"CORP\\alice", u"Secret1!", ADS_SECURE_AUTHENTICATION,
                         IID_IDirectorySearch, reinterpret_cast<void**>(&s));
    if (s)
        s->Release();
    d.stderrText = capture.Text();
    return d;
}

class DirectoryDiagnostics : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const std::vector<std::string> ldif = {UsersLdif(SlapdOptions{}, {User("alice")})};
        s_plain = new SlapdServer;
        SlapdOptions other;
        other.certNames = "DNS:other.example.test,DNS:dc9.other.example.test";
        s_otherName = new SlapdServer(other);
        SlapdOptions noTls;
        noTls.tls = false;
        s_noTls = new SlapdServer(noTls);
        for (SlapdServer* s : {s_plain, s_otherName, s_noTls})
            ASSERT_TRUE(s->Start(ldif)) << s->LastError();
    }
    static void TearDownTestSuite()
    {
        delete s_plain;
        delete s_otherName;
        delete s_noTls;
        s_plain = s_otherName = s_noTls = nullptr;
    }
    void SetUp() override { ASSERT_NE(s_noTls, nullptr); }

    static std::string Config(const std::string& target, const std::string& ca,
                              int timeoutSeconds = 10)
    {
        // The password's own path: what a Kerberos attempt says is tested with the KDC.
        return "[hosts]\nEXCH01 = " + target + "\n[directory]\nauthentication = simple\n" +
               (ca.empty() ? "" : "ca_file = " + ca + "\n") +
               "timeout_seconds = " + std::to_string(timeoutSeconds) + "\n";
    }

    static SlapdServer* s_plain;
    static SlapdServer* s_otherName;
    static SlapdServer* s_noTls;
};

SlapdServer* DirectoryDiagnostics::s_plain = nullptr;
SlapdServer* DirectoryDiagnostics::s_otherName = nullptr;
SlapdServer* DirectoryDiagnostics::s_noTls = nullptr;

TEST_F(DirectoryDiagnostics, EachFailureSaysWhatHappened)
{
    const std::string plain = At(s_plain->Port());
    const std::string plainTls = "ldaps://" + At(s_plain->LdapsPort());
    const std::string other = At(s_otherName->Port());
    const std::string noTls = At(s_noTls->Port());
    const std::string closed = At(ClosedPort());
    struct Case
    {
        const char* name;
        std::string config;
        HRESULT hr;
        std::string line; // the start of the line, or all of it
    } cases[] = {
        {"IssuedForAnotherName", Config(other, s_otherName->CaFile()),
         HRESULT_FROM_WIN32(ERROR_DS_STRONG_AUTH_REQUIRED),
         "directory: TLS: ldap://" + other +
             ": the server's certificate is issued for other.example.test, "
             "dc9.other.example.test, not for 127.0.0.1\n"},
        {"UntrustedIssuer", Config(plain, s_otherName->CaFile()),
         HRESULT_FROM_WIN32(ERROR_DS_STRONG_AUTH_REQUIRED),
         "directory: TLS: ldap://" + plain + ": the server's certificate (issued for localhost, "},
        {"UntrustedIssuerOverLdaps", Config(plainTls, ""),
         HRESULT_FROM_WIN32(ERROR_DS_STRONG_AUTH_REQUIRED),
         "directory: TLS: " + plainTls + ": the server's certificate (issued for localhost, "},
        {"StartTlsRefused", Config(noTls, s_plain->CaFile()),
         HRESULT_FROM_WIN32(ERROR_DS_STRONG_AUTH_REQUIRED),
         "directory: StartTLS: ldap://" + noTls + ": the server refused StartTLS: "},
        {"MissingCaFile", Config(plain, "/nonexistent/ca.pem"),
         HRESULT_FROM_WIN32(ERROR_DS_STRONG_AUTH_REQUIRED),
         "directory: TLS: ldap://" + plain +
             ": the CA file /nonexistent/ca.pem cannot be used: No such file or directory\n"},
        {"CaFileIsAFolder", Config(plain, "/tmp"),
         HRESULT_FROM_WIN32(ERROR_DS_STRONG_AUTH_REQUIRED),
         "directory: TLS: ldap://" + plain + ": the CA file /tmp is a folder, not a file\n"},
        {"ConnectionRefused", Config(closed, s_plain->CaFile()),
         HRESULT_FROM_WIN32(ERROR_DS_SERVER_DOWN),
         "directory: connect: ldap://" + closed + ": connection refused by 127.0.0.1"},
    };
    for (const Case& c : cases)
    {
        Diagnosis d = Bind(c.config);
        EXPECT_EQ(d.hr, c.hr) << c.name << std::hex << " 0x" << d.hr;
        EXPECT_EQ(d.stderrText.substr(0, c.line.size()), c.line) << c.name;
        EXPECT_EQ(std::count(d.stderrText.begin(), d.stderrText.end(), '\n'), 1) << c.name;
    }
    // Whose trust was asked is named too.
    EXPECT_NE(Bind(Config(plain, s_otherName->CaFile()))
                  .stderrText.find(") is not trusted: its issuer is not in the CA file " +
                                   s_otherName->CaFile() + "\n"),
              std::string::npos);
    EXPECT_NE(
        Bind(Config(plainTls, ""))
            .stderrText.find(") is not trusted: its issuer is not in the system's trust store\n"),
        std::string::npos);
}

TEST_F(DirectoryDiagnostics, ServerThatDoesNotAnswerStartTlsTimesOut)
{
    s_plain->Pause();
    Diagnosis d = Bind(Config(At(s_plain->Port()), s_plain->CaFile(), 1));
    s_plain->Resume();
    EXPECT_EQ(d.hr, HRESULT_FROM_WIN32(1460)); // ERROR_TIMEOUT
    EXPECT_EQ(d.stderrText,
              "directory: StartTLS: ldap://" + At(s_plain->Port()) + ": no answer within 1 s\n");
}

} // namespace
