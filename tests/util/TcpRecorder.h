#pragma once

#include "tests/util/LoopbackRelay.h"

#include <mutex>
#include <string>
#include <string_view>

namespace qmtest
{

// A loopback relay in front of a server that keeps every byte it passes, both ways: the
// capture a person would take with tcpdump, without needing the rights to.
class TcpRecorder final
{
public:
    explicit TcpRecorder(int serverPort);
    TcpRecorder(const TcpRecorder&) = delete;
    TcpRecorder& operator=(const TcpRecorder&) = delete;

    [[nodiscard]] int Port() const { return m_relay.Port(); } // 0 when it could not listen
    // Everything relayed so far, in both directions, in the order it arrived.
    [[nodiscard]] std::string Captured() const;
    void Clear();

private:
    // Keeps the bytes, then passes them on to fd.
    bool Record(int fd, std::string_view data);

    mutable std::mutex m_mutex;
    std::string m_captured;
    // Last: its threads end before what they record into goes.
    LoopbackRelay m_relay;
};

} // namespace qmtest
