// Protecting a directory connection over a socket the layer opened itself, and, when that
// fails, finding out why in words a person can act on.
#pragma once

#include "platform/ads/HostConnect.h"
#include "platform/ads/LdapEndpoint.h"

#include <string>

typedef struct ldap LDAP;

namespace winplat::ads
{

// An LDAP handle over the connected socket fd (which it owns from here on, even on failure),
// with the protocol version, time limits and certificate check set. libldap checks the
// server's certificate against the host of `uri`. Null when libldap refuses the socket.
LDAP* OpenOverSocket(int fd, const std::string& uri, const LdapEndpoint& ep, int requireCert);

// TLS from the first byte (ldaps) or StartTLS; an LDAP result code.
int StartProtection(LDAP* ld, bool ldaps);

// Why the TLS handshake with the server at `address` failed: its certificate is not trusted,
// is issued for another name (both named), has expired, or there was no handshake at all.
// Opens connections of its own to look; sends no credentials.
std::string DiagnoseTlsFailure(const LdapEndpoint& ep, const SocketAddress& address);

} // namespace winplat::ads
