#include "tests/util/LoopbackRelay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qmtest
{

namespace
{

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

} // namespace

LoopbackRelay::LoopbackRelay(int serverPort, Handler fromClient, Handler fromServer)
    : m_serverPort(serverPort), m_fromClient(std::move(fromClient)),
      m_fromServer(std::move(fromServer))
{
    if (::pipe(m_wake) != 0)
        return;
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return;
    m_port = ntohs(a.sin_port);
    m_acceptor = std::thread([this] { Accept(); });
}

LoopbackRelay::~LoopbackRelay()
{
    if (m_wake[1] >= 0)
        (void)::write(m_wake[1], "x", 1);
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& t : m_relays)
        t.join();
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
    {
        if (fd >= 0)
            ::close(fd);
    }
}

bool LoopbackRelay::SendAll(int fd, std::string_view data)
{
    size_t done = 0;
    while (done < data.size())
    {
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void LoopbackRelay::Accept()
{
    for (;;)
    {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents != 0)
            return;
        int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_relays.emplace_back([this, client] { Relay(client); });
    }
}

void LoopbackRelay::Relay(int client)
{
    Link link;
    link.client = client;
    link.server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(m_serverPort);
    if (link.server < 0 || ::connect(link.server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    {
        ::close(client);
        if (link.server >= 0)
            ::close(link.server);
        return;
    }

    char buf[16384];
    for (bool open = true; open;)
    {
        pollfd p[3] = {{client, POLLIN, 0}, {link.server, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 3, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[2].revents != 0)
            break;
        for (int from = 0; from < 2 && open; ++from)
        {
            if (p[from].revents == 0)
                continue;
            ssize_t n = ::recv(p[from].fd, buf, sizeof buf, 0);
            if (n <= 0)
            {
                open = false;
                break;
            }
            const std::string_view data(buf, static_cast<size_t>(n));
            const Handler& handler = from == 0 ? m_fromClient : m_fromServer;
            open = handler ? handler(link, data) : SendAll(p[1 - from].fd, data);
        }
    }
    ::close(link.server);
    ::close(client);
}

} // namespace qmtest
