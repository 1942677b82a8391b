// A directory bind with Kerberos: a ticket for the account (got with its password, or the
// process's own), a ticket for the server, and a SASL GSSAPI bind with both. No password
// crosses the network; every ticket lives in memory and is gone when the bind returns.
#pragma once

#include "platform/ads/KerberosOutcome.h"
#include "platform/ads/LdapConnection.h"
#include "platform/ads/LdapEndpoint.h"
#include "platform/ads/RootDse.h"
#include "platform/base/PlatformConfig.h"

#include <string>

namespace winplat::ads
{

// `connection` is open for a SASL layer and has read the root DSE. An empty user and password
// stand for the process's own credentials.
KerberosOutcome BindWithKerberos(LdapConnection& connection, const LdapEndpoint& endpoint,
                                 const RootDse& rootDse, const PlatformConfig& config,
                                 const std::string& user, const std::string& password);

} // namespace winplat::ads
