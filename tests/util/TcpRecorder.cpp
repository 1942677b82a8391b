#include "tests/util/TcpRecorder.h"

namespace qmtest
{

TcpRecorder::TcpRecorder(int serverPort)
    : m_relay(
          serverPort,
          [this](LoopbackRelay::Link& link, std::string_view data)
          { return Record(link.server, data); },
          [this](LoopbackRelay::Link& link, std::string_view data)
          { return Record(link.client, data); })
{
}

std::string TcpRecorder::Captured() const
{
    std::lock_guard lock(m_mutex);
    return m_captured;
}

void TcpRecorder::Clear()
{
    std::lock_guard lock(m_mutex);
    m_captured.clear();
}

bool TcpRecorder::Record(int fd, std::string_view data)
{
    {
        std::lock_guard lock(m_mutex);
        m_captured.append(data);
    }
    return LoopbackRelay::SendAll(fd, data);
}

} // namespace qmtest
