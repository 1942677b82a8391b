#include "cli/ProgressMeter.h"

#include "platform/base/Interlocked.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

constexpr auto kTick = std::chrono::milliseconds(250);  // a terminal's redraws
constexpr auto kLogInterval = std::chrono::seconds(60); // a log's lines at the latest

double Rate(const CProgressSample& s)
{
    return s.dProbingSeconds > 0 ? s.nProbed / s.dProbingSeconds : 0.0;
}

// Seconds left, or a negative value while no rate is known yet.
double SecondsLeft(const CProgressSample& s)
{
    if (s.nFound >= 0 && s.nProbed >= s.nFound)
        return 0;
    const double rate = Rate(s);
    if (rate <= 0 || s.nFound < 0)
        return -1;
    return std::max(0L, static_cast<long>(s.nFound) - s.nProbed) / rate;
}

int Percent(const CProgressSample& s)
{
    if (s.nFound <= 0)
        return s.nFound == 0 ? 100 : 0;
    return static_cast<int>(100.0 * s.nProbed / s.nFound);
}

std::string RateText(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, rate >= 10 ? "%.0f" : "%.1f", rate);
    return text;
}

} // namespace

std::string FormatDuration(double dSeconds)
{
    const long total = std::lround(std::max(0.0, dSeconds));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

std::string FormatProgressBar(const CProgressSample& s, int nWidth)
{
    if (s.nFound < 0)
        return "reading the directory... " + FormatDuration(s.dElapsed);
    const double left = SecondsLeft(s);
    char tail[128];
    std::snprintf(tail, sizeof tail, "  %ld/%ld  %d%%  %s/s  %s", static_cast<long>(s.nProbed),
                  static_cast<long>(s.nFound), Percent(s), RateText(Rate(s)).c_str(),
                  left < 0 ? "--:-- left" : (FormatDuration(left) + " left").c_str());
    const int room = nWidth - 1 - static_cast<int>(std::string(tail).size()) - 2;
    std::string bar;
    if (room >= 10)
    {
        const int cells = std::min(room, 50);
        const int full =
            s.nFound > 0 ? static_cast<int>(static_cast<long long>(cells) * s.nProbed / s.nFound)
                         : cells;
        bar = "[" + std::string(static_cast<size_t>(full), '=') +
              std::string(static_cast<size_t>(cells - full), ' ') + "]";
        if (full > 0 && full < cells)
            bar[static_cast<size_t>(full)] = '>';
    }
    std::string text = bar + tail;
    if (static_cast<int>(text.size()) > nWidth - 1)
        text.resize(static_cast<size_t>(std::max(0, nWidth - 1)));
    return text;
}

std::string FormatProgressLine(const CProgressSample& s)
{
    if (s.nFound < 0)
        return "reading the directory (" + FormatDuration(s.dElapsed) + ")";
    const double left = SecondsLeft(s);
    char text[160];
    std::snprintf(text, sizeof text, "probed %ld of %ld mailboxes (%d%%), %s per second%s",
                  static_cast<long>(s.nProbed), static_cast<long>(s.nFound), Percent(s),
                  RateText(Rate(s)).c_str(),
                  left < 0 ? "" : (", about " + FormatDuration(left) + " left").c_str());
    return text;
}

CProgressMeter::CProgressMeter(CConsoleOutput& output, volatile LONG* pnFound,
                               volatile LONG* pnProbed)
    : m_output(output), m_pnFound(pnFound), m_pnProbed(pnProbed), m_start(Clock::now())
{
}

CProgressMeter::~CProgressMeter()
{
    Stop();
}

void CProgressMeter::Start()
{
    m_start = Clock::now();
    m_directorySeen = m_start;
    m_thread = std::thread([this] { Loop(); });
}

void CProgressMeter::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

CProgressSample CProgressMeter::Sample()
{
    CProgressSample s;
    s.nFound = InterlockedCompareExchange(m_pnFound, 0, 0);
    s.nProbed = InterlockedCompareExchange(m_pnProbed, 0, 0);
    const Clock::time_point now = Clock::now();
    if (s.nFound < 0)
        m_directorySeen = now;
    else if (!m_bProbing)
    {
        // Not the moment they were first seen: a fast scan has done most of its probes by
        // then, and its rate would be measured over no time at all.
        m_bProbing = true;
        m_probingStart = m_directorySeen;
    }
    s.dElapsed = std::chrono::duration<double>(now - m_start).count();
    if (m_bProbing)
        s.dProbingSeconds = std::chrono::duration<double>(now - m_probingStart).count();
    return s;
}

void CProgressMeter::Loop()
{
    const bool terminal = m_output.IsTerminal();
    Clock::time_point lastLine = Clock::now();
    int lastTenth = -1;
    LONG lastPrinted = -1;
    bool lineForDirectory = false;
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        const bool stopping =
            m_wake.wait_for(lock, terminal ? kTick : kTick / 2, [this] { return m_bStop; });
        const CProgressSample s = Sample();
        if (terminal)
        {
            m_output.DrawBar(FormatProgressBar(s, m_output.Width()));
            if (stopping)
            {
                m_output.EndBar();
                return;
            }
            continue;
        }
        if (stopping)
        {
            // Where the scan ended, unless the last line already said so.
            if (s.nFound >= 0 && s.nProbed > 0 && s.nProbed != lastPrinted)
                m_output.WriteLine(FormatProgressLine(s));
            return;
        }
        const Clock::time_point now = Clock::now();
        if (s.nFound < 0)
        {
            // One line when the directory takes a while, then one a minute.
            if ((!lineForDirectory && s.dElapsed >= 5) || now - lastLine >= kLogInterval)
            {
                m_output.WriteLine(FormatProgressLine(s));
                lineForDirectory = true;
                lastLine = now;
            }
            continue;
        }
        const int tenth = s.nFound > 0 ? static_cast<int>(10LL * s.nProbed / s.nFound) : 10;
        if ((tenth > lastTenth && tenth > 0) || now - lastLine >= kLogInterval)
        {
            m_output.WriteLine(FormatProgressLine(s));
            lastPrinted = s.nProbed;
            lastTenth = std::max(lastTenth, tenth);
            lastLine = now;
        }
    }
}
