// "host", "host:port", "[address]" or "[address]:port", and a bare IPv6 address: the one reading
// of a server and its port. The ADsPath, the [hosts] map, the DNS server and the KDC lines each
// add their own rules on top: their default port, and what else they take.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace winplat::ads
{

struct HostPort
{
    std::string host;        // without the brackets
    std::optional<int> port; // 1 to 65535; none when the text gives none
    bool bracketed = false;  // the host was written between brackets

    int PortOr(int fallback) const noexcept { return port.value_or(fallback); }
};

// What a colon with nothing after it ("host:", "[::1]:") means.
enum class EmptyPort
{
    Rejected,
    MeansNone, // no port: the caller's default
};

// The port colon is the one after "]" when the text starts with "[", else the only colon; a text
// with several colons and no brackets is a bare IPv6 address without a port. A port is one to
// five digits from 1 to 65535. nullopt for an empty host, an unclosed bracket, anything but
// ":port" after the closing bracket, or a bad port.
std::optional<HostPort> ParseHostPort(std::string_view text,
                                      EmptyPort emptyPort = EmptyPort::Rejected);

// The other way: "host:port", an IPv6 address between brackets, so that ParseHostPort reads it
// back.
std::string FormatHostPort(std::string_view host, int port);

} // namespace winplat::ads
