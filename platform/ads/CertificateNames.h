// The names in a server's X.509 certificate, read from its DER form: enough to tell a user
// which host a certificate was issued for, by whom, and until when.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winplat::ads
{

struct CertificateNames
{
    std::string subjectCommonName;
    std::string issuerCommonName;
    std::vector<std::string> dnsNames;    // subjectAltName dNSName entries
    std::vector<std::string> ipAddresses; // subjectAltName iPAddress entries, as text
    std::optional<std::time_t> notAfter;

    // The names a client checks a host against: the alternative names, else the common name.
    std::vector<std::string> HostNames() const;
};

// Nothing when the bytes are not a certificate.
std::optional<CertificateNames> ReadCertificateNames(std::string_view der);

} // namespace winplat::ads
