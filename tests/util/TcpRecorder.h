#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qmtest
{

// A loopback relay in front of a server that keeps every byte it passes, both ways: the
// capture a person would take with tcpdump, without needing the rights to.
class TcpRecorder final
{
public:
    explicit TcpRecorder(int serverPort);
    ~TcpRecorder();
    TcpRecorder(const TcpRecorder&) = delete;
    TcpRecorder& operator=(const TcpRecorder&) = delete;

    [[nodiscard]] int Port() const { return m_port; } // 0 when it could not listen
    // Everything relayed so far, in both directions, in the order it arrived.
    [[nodiscard]] std::string Captured() const;
    void Clear();

private:
    void Accept();
    void Relay(int client);

    int m_serverPort;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_relays;
    std::string m_captured;
};

} // namespace qmtest
