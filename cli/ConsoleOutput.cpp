#include "cli/ConsoleOutput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{

bool IsDrawingTerminal(int fd)
{
    if (::isatty(fd) != 1)
        return false;
    // A terminal that cannot move back to the start of a line gets plain lines too.
    const char* term = std::getenv("TERM");
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

} // namespace

CConsoleOutput::CConsoleOutput(int fd) : m_fd(fd), m_bTerminal(IsDrawingTerminal(fd)) {}

int CConsoleOutput::Width() const noexcept
{
    struct winsize ws = {};
    if (::ioctl(m_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 20)
        return ws.ws_col;
    return 80;
}

void CConsoleOutput::WriteAll(const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a closed log loses its lines; the run goes on
        done += static_cast<size_t>(n);
    }
}

void CConsoleOutput::ClearBarLocked()
{
    if (m_nBarLength == 0)
        return;
    WriteAll("\r" + std::string(m_nBarLength, ' ') + "\r");
    m_nBarLength = 0;
}

void CConsoleOutput::WriteLine(const std::string& line)
{
    std::lock_guard lock(m_mutex);
    ClearBarLocked();
    WriteAll(line + "\n");
}

void CConsoleOutput::DrawBar(const std::string& bar)
{
    if (!m_bTerminal)
        return;
    std::lock_guard lock(m_mutex);
    std::string text = "\r" + bar;
    // Spaces over what the longer bar before left on the line.
    if (bar.size() < m_nBarLength)
        text += std::string(m_nBarLength - bar.size(), ' ');
    WriteAll(text);
    m_nBarLength = bar.size();
}

void CConsoleOutput::EndBar()
{
    std::lock_guard lock(m_mutex);
    if (m_nBarLength == 0)
        return;
    WriteAll("\n");
    m_nBarLength = 0;
}
