// Shows how far a scan has come, from the scanner's counters, on its own thread: a bar redrawn
// at most four times a second on a terminal, otherwise a plain line at every tenth of the
// mailboxes or every minute, whichever comes first.
#pragma once

#include "cli/ConsoleOutput.h"
#include "platform/base/WinTypes.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// What the scanner has done at one moment.
struct CProgressSample
{
    LONG nFound = -1; // -1 while the directory is being read
    LONG nProbed = 0;
    double dElapsed = 0;        // seconds since the run began
    double dProbingSeconds = 0; // seconds since the probes began (0 before)
};

// The bar: "[=====>    ]  1234/5000  24%  310/s  1:02 left", at most nWidth - 1 columns.
std::string FormatProgressBar(const CProgressSample& sample, int nWidth);
// The plain line: "probed 1234 of 5000 mailboxes (24%), 310 per second, about 1:02 left".
std::string FormatProgressLine(const CProgressSample& sample);
// 75 -> "1:15", 3725 -> "1:02:05".
std::string FormatDuration(double dSeconds);

class CProgressMeter
{
public:
    // pnFound, pnProbed: the scanner's counters, read through the interlocked calls; they must
    // outlive Stop().
    CProgressMeter(CConsoleOutput& output, volatile LONG* pnFound, volatile LONG* pnProbed);
    ~CProgressMeter();
    CProgressMeter(const CProgressMeter&) = delete;
    CProgressMeter& operator=(const CProgressMeter&) = delete;

    void Start();
    // Shows the last state (on a terminal) and ends the thread.
    void Stop();

private:
    using Clock = std::chrono::steady_clock;
    void Loop();
    CProgressSample Sample();

    CConsoleOutput& m_output;
    volatile LONG* m_pnFound;
    volatile LONG* m_pnProbed;
    Clock::time_point m_start;
    Clock::time_point m_probingStart;
    // The last moment the directory was seen still being read: the probes began after it.
    Clock::time_point m_directorySeen;
    bool m_bProbing = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStop = false;
    std::thread m_thread;
};
