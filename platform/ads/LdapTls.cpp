#include "platform/ads/LdapTls.h"

#include "platform/ads/CertificateNames.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <ldap.h>
#include <openldap.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace winplat::ads
{

namespace
{

std::string Join(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

std::string Day(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// A handshake with the server at `address`, checking the certificate against `host` as
// requireCert says. Returns the handle (or null) and the result.
struct Attempt
{
    LDAP* ld = nullptr;
    int rc = LDAP_CONNECT_ERROR;
    ~Attempt()
    {
        if (ld)
            ldap_unbind_ext_s(ld, nullptr, nullptr);
    }
};

void TryHandshake(const LdapEndpoint& ep, const SocketAddress& address, const std::string& host,
                  int requireCert, Attempt& out)
{
    TcpConnection tcp = ConnectTcp({address}, std::chrono::seconds(ep.timeoutSeconds));
    if (tcp.fd < 0)
        return;
    LdapEndpoint named = ep;
    named.host = host;
    out.ld = OpenOverSocket(tcp.fd, named.Uri(), ep, requireCert);
    if (out.ld)
        out.rc = StartProtection(out.ld, ep.ldaps);
}

// A name the certificate is valid for, usable as a host in a URI.
std::string NameToCheck(const CertificateNames& names)
{
    for (const std::string& dns : names.dnsNames)
    {
        // "*.corp.example.test" covers any one label there.
        if (dns.rfind("*.", 0) == 0)
            return "wildcard-check" + dns.substr(1);
        if (dns.find('*') == std::string::npos)
            return dns;
    }
    if (!names.ipAddresses.empty())
        return names.ipAddresses.front();
    return names.subjectCommonName;
}

} // namespace

LDAP* OpenOverSocket(int fd, const std::string& uri, const LdapEndpoint& ep, int requireCert)
{
    LDAP* ld = nullptr;
    if (ldap_init_fd(fd, LDAP_PROTO_TCP, uri.c_str(), &ld) != LDAP_SUCCESS || ld == nullptr)
    {
        ::close(fd);
        return nullptr;
    }
    int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    timeval tv{ep.timeoutSeconds, 0};
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &tv);
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &tv);
    ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &requireCert);
    if (!ep.caFile.empty())
        ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, ep.caFile.c_str());
    int server = 0;
    ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &server);
    return ld;
}

int StartProtection(LDAP* ld, bool ldaps)
{
    return ldaps ? ldap_install_tls(ld) : ldap_start_tls_s(ld, nullptr, nullptr);
}

std::string DiagnoseTlsFailure(const LdapEndpoint& ep, const SocketAddress& address)
{
    // A CA file that cannot be used stops the handshake before it starts: name the file, not
    // the port.
    if (!ep.caFile.empty())
    {
        struct stat st
        {
        };
        if (::stat(ep.caFile.c_str(), &st) != 0)
            return "the CA file " + ep.caFile + " cannot be used: " + std::strerror(errno);
        if (S_ISDIR(st.st_mode))
            return "the CA file " + ep.caFile + " is a folder, not a file";
        if (::access(ep.caFile.c_str(), R_OK) != 0)
            return "the CA file " + ep.caFile + " cannot be read: " + std::strerror(errno);
    }

    const std::string trust =
        ep.caFile.empty() ? "the system's trust store" : "the CA file " + ep.caFile;

    // Without checking anything, to see the certificate at all.
    Attempt look;
    TryHandshake(ep, address, ep.host, LDAP_OPT_X_TLS_ALLOW, look);
    if (look.rc != LDAP_SUCCESS)
        return std::string("no TLS handshake with the server (") + ldap_err2string(look.rc) +
               "); is this port one for " + (ep.ldaps ? "ldaps" : "StartTLS") + "?";
    berval der{};
    std::optional<CertificateNames> cert;
    if (ldap_get_option(look.ld, LDAP_OPT_X_TLS_PEERCERT, &der) == LDAP_OPT_SUCCESS && der.bv_val)
    {
        cert = ReadCertificateNames(std::string_view(der.bv_val, der.bv_len));
        ber_memfree(der.bv_val);
    }
    if (!cert)
        return "the server's certificate is not trusted by " + trust + ", and it could not be read";

    const std::vector<std::string> names = cert->HostNames();
    const std::string issuedFor = names.empty() ? "no host name" : Join(names);
    const std::string issuer =
        cert->issuerCommonName.empty() ? "" : " by \"" + cert->issuerCommonName + "\"";
    if (cert->notAfter && *cert->notAfter < std::time(nullptr))
        return "the server's certificate (issued for " + issuedFor + issuer + ") expired on " +
               Day(*cert->notAfter);

    // Checked against a name it does carry: if that passes, only the name was wrong.
    const std::string own = NameToCheck(*cert);
    if (!own.empty())
    {
        Attempt check;
        TryHandshake(ep, address, own, LDAP_OPT_X_TLS_DEMAND, check);
        if (check.rc == LDAP_SUCCESS)
            return "the server's certificate is issued for " + issuedFor + ", not for " + ep.host;
    }
    return "the server's certificate (issued for " + issuedFor + issuer +
           ") is not trusted: its issuer is not in " + trust;
}

} // namespace winplat::ads
