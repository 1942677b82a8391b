// The TCP side of a directory connection: finding a host's addresses (through the configured
// DNS server when there is one, as every other lookup of the layer) and connecting within a
// time limit, with a reason a person can read when it does not work.
#pragma once

#include <chrono>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace winplat::ads
{

struct SocketAddress
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    std::string Text() const; // "127.0.0.1", "::1"
};

struct HostAddresses
{
    std::vector<SocketAddress> addresses;
    std::string problem; // why there are none
};

// An address literal stands for itself and localhost is loopback; any other name is asked of
// dnsServer ("host[:port]") when it is set, else of the system's resolver.
HostAddresses FindHostAddresses(const std::string& host, int port, const std::string& dnsServer,
                                std::chrono::milliseconds timeLimit);

struct TcpConnection
{
    int fd = -1; // a blocking socket, owned by the caller; -1 when no address took it
    SocketAddress address;
    std::string problem; // "connection refused", "no answer within 10 s", ...
};

// Tries the addresses in order, each within the time limit.
TcpConnection ConnectTcp(const std::vector<SocketAddress>& addresses,
                         std::chrono::milliseconds timeLimit);

} // namespace winplat::ads
