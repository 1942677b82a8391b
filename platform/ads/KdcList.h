// Where the KDCs of a realm are: the configuration's [kerberos] kdc lines, else DNS SRV
// _kerberos._tcp.<domain> asked as the controller lookup asks, else whatever the system's
// Kerberos configuration says. Host names are turned into addresses here, through the
// configured DNS server, so that nothing reaches the system's resolver when one is set.
#pragma once

#include "platform/base/PlatformConfig.h"

#include <chrono>
#include <string>
#include <vector>

namespace winplat::ads
{

struct KdcList
{
    enum class Source
    {
        Configured, // [kerberos] kdc lines
        Dns,        // SRV records
        System,     // neither: the system's Kerberos configuration decides
    };
    Source source = Source::System;
    // "192.0.2.1:88", "[2001:db8::1]:88": what a Kerberos configuration's kdc line takes.
    std::vector<std::string> addresses;
    // Configured or found, but not one could be turned into an address: why.
    std::string problem;
    // A DNS server is configured: Kerberos must not ask the system's resolver for KDCs.
    bool privateDns = false;
};

KdcList FindKdcs(const PlatformConfig& config, const std::string& dnsDomain,
                 std::chrono::milliseconds timeLimit = std::chrono::seconds(4));

} // namespace winplat::ads
