// The scanner's directory step with a Kerberos bind (a GSSAPI layer sealing every result)
// against the same step with the password over StartTLS, on one server, runs alternating.
//
//   kerberos_bind_bench [mailboxes=100000] [runs=5]
#include "scan/MailboxScanner.h"
#include "tests/util/DirectoryTestSupport.h"
#include "tests/util/KdcServer.h"
#include "tests/util/MessageBoxLog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace qmtest;
using Clock = std::chrono::steady_clock;

namespace
{

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds FindMailboxes takes, or a negative number when it fails or finds another count.
double TimeFindMailboxes(INT_PTR expected)
{
    auto start = Clock::now();
    CMailboxScanner s;
    s.SetCredentials(_T("EXCH01"), _T("CORP\\user100000"), _T("Secret1!"));
    if (!s.FindMailboxes() || s.m_arrMailboxes.GetSize() != expected)
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int mailboxes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    setenv("WINPLAT_QUIET", "1", 1);
    setenv("KRB5_CONFIG", "/dev/null", 1);
    setenv("KRB5CCNAME", "MEMORY:bench", 1);

    const std::string serviceHost = "exch01.corp.example.test";
    KdcServer kdc;
    if (!kdc.Start() || !kdc.AddPrincipal("user100000", "Secret1!") ||
        !kdc.Kadmin("addprinc -randkey ldap/" + serviceHost) ||
        !kdc.ExportKeytab({"ldap/" + serviceHost}, kdc.Dir() + "/ldap.keytab"))
    {
        std::fprintf(stderr, "KDC: %s\n", kdc.LastError().c_str());
        return 1;
    }
    SlapdOptions options;
    options.gssapiKeytab = kdc.Dir() + "/ldap.keytab";
    options.saslHost = serviceHost;
    options.saslRealm = kdc.Realm();
    SlapdServer server(options);
    if (!server.Start({UsersLdif(server.Options(), ManyUsers(mailboxes))}))
    {
        std::fprintf(stderr, "slapd: %s\n", server.LastError().c_str());
        return 1;
    }
    const std::string common = "[machine]\nnetbios_domain = CORP\ndns_domain = corp.example.test\n"
                               "[kerberos]\nkdc = 127.0.0.1:" +
                               std::to_string(kdc.Port()) + "\n";
    MessageBoxLog boxes;
    std::vector<double> simple, kerberos;
    TimeFindMailboxes(mailboxes); // warm the server's caches for both
    for (int i = 0; i < runs; ++i)
    {
        for (const bool useKerberos : {false, true})
        {
            ConfigFile cfg(ConfigFor(server, std::string("authentication = ") +
                                                 (useKerberos ? "kerberos" : "simple") + "\n" +
                                                 common));
            const double t = TimeFindMailboxes(mailboxes);
            if (t < 0)
            {
                std::fprintf(stderr, "FindMailboxes failed with the %s bind\n",
                             useKerberos ? "Kerberos" : "simple");
                return 1;
            }
            (useKerberos ? kerberos : simple).push_back(t);
        }
    }
    const double s = Median(simple), k = Median(kerberos);
    std::printf("mailboxes listed:                 %d\n", mailboxes);
    std::printf("FindMailboxes, simple over TLS:   %.3f s (median of %d)\n", s, runs);
    std::printf("FindMailboxes, Kerberos (sealed): %.3f s (median of %d)\n", k, runs);
    std::printf("ratio Kerberos/simple:            %.2f (target <= 1.05)\n", k / s);
    return boxes.Boxes().empty() ? 0 : 1;
}
