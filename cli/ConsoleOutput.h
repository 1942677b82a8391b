// Standard error of a report run, shared by the messages and the progress display: a message
// line never lands in the middle of the progress bar.
#pragma once

#include <mutex>
#include <string>

class CConsoleOutput
{
public:
    // fd: where everything goes; a terminal gets a redrawn bar, anything else plain lines.
    explicit CConsoleOutput(int fd);
    CConsoleOutput(const CConsoleOutput&) = delete;
    CConsoleOutput& operator=(const CConsoleOutput&) = delete;

    [[nodiscard]] bool IsTerminal() const noexcept { return m_bTerminal; }
    // Columns of the terminal (80 when unknown).
    [[nodiscard]] int Width() const noexcept;

    // One whole line (a newline is added); the bar, if shown, is cleared first and drawn again
    // by the next DrawBar.
    void WriteLine(const std::string& line);
    // Replaces the bar on a terminal; ignored elsewhere.
    void DrawBar(const std::string& bar);
    // Leaves the last bar on the screen and moves to the next line.
    void EndBar();

private:
    void WriteAll(const std::string& text);
    void ClearBarLocked();

    std::mutex m_mutex;
    int m_fd;
    bool m_bTerminal;
    size_t m_nBarLength = 0;
};
