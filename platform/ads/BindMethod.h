// How a bind with a name and a password proves them to the server.
#pragma once

#include "platform/base/PlatformConfig.h"

namespace winplat::ads
{

enum class BindMethod
{
    Negotiate, // Kerberos; the password over TLS only when the server or the realm has none
    Kerberos,  // Kerberos or nothing
    Simple,    // the password in a simple bind over TLS
};

// [directory] authentication; negotiate when absent. A value it does not know gets a
// diagnostic line and the strictest method, so a typing slip never lets a password travel.
BindMethod ConfiguredBindMethod(const PlatformConfig& config);

} // namespace winplat::ads
