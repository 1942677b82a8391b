#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qmtest
{

// A TCP relay on a free loopback port in front of a server on another loopback port: one
// thread accepts, one thread per connection passes the bytes on. What passes is up to the
// owner's handlers, so a relay can record the traffic or rewrite what a client says.
class LoopbackRelay final
{
public:
    // One relayed connection.
    struct Link
    {
        int client = -1;
        int server = -1;
        // The handler's own buffer: bytes of the client's not yet passed on.
        std::string pending;
    };
    // Given the bytes as they arrive; false closes the connection.
    using Handler = std::function<bool(Link&, std::string_view)>;

    // Empty handlers pass the bytes on unchanged. The relay listens and accepts at once, so
    // an owner makes it last, once what the handlers use exists.
    LoopbackRelay(int serverPort, Handler fromClient, Handler fromServer);
    // Ends every connection and joins every thread.
    ~LoopbackRelay();
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    [[nodiscard]] int Port() const { return m_port; } // 0 when it could not listen

    // Writes all of data to fd; false when the peer has gone.
    static bool SendAll(int fd, std::string_view data);

private:
    void Accept();
    void Relay(int client);

    int m_serverPort;
    Handler m_fromClient;
    Handler m_fromServer;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::mutex m_mutex;
    std::vector<std::thread> m_relays;
    std::thread m_acceptor;
};

} // namespace qmtest
