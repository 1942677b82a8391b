#include "platform/ads/HostConnect.h"

#include "platform/ads/DnsSrvQuery.h"
#include "platform/base/PlatformConfig.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

namespace winplat::ads
{

namespace
{

using Clock = std::chrono::steady_clock;

bool FromText(const std::string& text, int port, SocketAddress& out)
{
    out = {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage);
    if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1)
    {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        out.length = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
    if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1)
    {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        out.length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

bool IsLocalhost(const std::string& host)
{
    const std::string h = ToLowerAscii(host);
    return h == "localhost" || h == "localhost." ||
           (h.size() > 10 && h.compare(h.size() - 10, 10, ".localhost") == 0);
}

HostAddresses FromSystem(const std::string& host, int port)
{
    HostAddresses out;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
    {
        out.problem = "the name " + host + " cannot be resolved: " + ::gai_strerror(rc);
        return out;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next)
    {
        if (a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        SocketAddress s;
        std::memcpy(&s.storage, a->ai_addr, a->ai_addrlen);
        s.length = a->ai_addrlen;
        out.addresses.push_back(s);
    }
    return out;
}

int Remaining(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

} // namespace

std::string SocketAddress::Text() const
{
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr, text,
                  sizeof text);
    else if (storage.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr, text,
                  sizeof text);
    return text;
}

HostAddresses FindHostAddresses(const std::string& host, int port, const std::string& dnsServer,
                                std::chrono::milliseconds timeLimit)
{
    HostAddresses out;
    SocketAddress literal;
    if (FromText(host, port, literal))
    {
        out.addresses.push_back(literal);
        return out;
    }
    if (dnsServer.empty() || IsLocalhost(host))
        return FromSystem(host, port);

    // Falling back to the system's resolver would ask somebody the user did not name.
    std::optional<DnsServer> server = ParseDnsServer(dnsServer);
    if (!server)
    {
        out.problem = "dns_server \"" + dnsServer + "\" is not host or host:port";
        return out;
    }
    AddressAnswer answer = QueryAddresses(*server, host, timeLimit);
    const std::string where =
        "DNS server " + server->host + " port " + std::to_string(server->port);
    switch (answer.outcome)
    {
    case AddressAnswer::Outcome::NoSuchName:
        out.problem = where + " knows no host " + host;
        return out;
    case AddressAnswer::Outcome::NoAddresses:
        out.problem = where + " has no address for " + host;
        return out;
    case AddressAnswer::Outcome::Failed:
        out.problem = "looking up " + host + " failed: " + answer.detail;
        return out;
    case AddressAnswer::Outcome::Addresses:
        break;
    }
    for (const std::string& text : answer.addresses)
    {
        SocketAddress a;
        if (FromText(text, port, a))
            out.addresses.push_back(a);
    }
    return out;
}

TcpConnection ConnectTcp(const std::vector<SocketAddress>& addresses,
                         std::chrono::milliseconds timeLimit)
{
    TcpConnection out;
    out.problem = "no address to connect to";
    const long seconds = std::max<long>(1, static_cast<long>(timeLimit.count() / 1000));
    for (const SocketAddress& a : addresses)
    {
        out.address = a;
        int fd = ::socket(a.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
        {
            out.problem = std::string("socket: ") + std::strerror(errno);
            continue;
        }
        const Clock::time_point deadline = Clock::now() + timeLimit;
        int error = 0;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.storage), a.length) != 0)
        {
            error = errno;
            if (error == EINPROGRESS)
            {
                error = ETIMEDOUT;
                for (;;)
                {
                    pollfd p{fd, POLLOUT, 0};
                    int r = ::poll(&p, 1, Remaining(deadline));
                    if (r < 0 && errno == EINTR)
                        continue;
                    if (r > 0)
                    {
                        socklen_t len = sizeof error;
                        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
                    }
                    break;
                }
            }
        }
        if (error == 0)
        {
            // libldap reads and writes blocking sockets, with its own time limits.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            out.fd = fd;
            out.problem.clear();
            return out;
        }
        ::close(fd);
        if (error == ECONNREFUSED)
            out.problem = "connection refused by " + a.Text() + " (nothing listens on that port)";
        else if (error == ETIMEDOUT)
            out.problem =
                "no answer from " + a.Text() + " within " + std::to_string(seconds) + " s";
        else
            out.problem = a.Text() + ": " + std::strerror(error);
    }
    return out;
}

} // namespace winplat::ads
