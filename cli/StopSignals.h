// SIGINT, SIGTERM, SIGHUP and SIGQUIT as the Stop button of a report run: the first raises the
// scan's stop flag, later ones only say that the run is stopping, so that the teardown (removal of
// the temporary profile) is never cut short.
#pragma once

#include "cli/ConsoleOutput.h"

#include <atomic>
#include <mutex>
#include <thread>

class CStopSignals
{
public:
    // Blocks the stop signals in the calling thread, which every thread started later inherits:
    // call it before any other thread is started.
    static void BlockInProcess();

    explicit CStopSignals(CConsoleOutput& output);
    ~CStopSignals();
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    // The first signal received, 0 when none was.
    [[nodiscard]] int Received() const noexcept { return m_nSignal.load(); }

    // The one point where a run decides between stopping and replacing its reports: true when
    // no stop has been asked for, and from then on a signal only says that the reports are
    // being put in place; false when one has (the run stops, as it said it would).
    [[nodiscard]] bool BeginCommit();

private:
    void Loop();
    // The next signal, or 0 when the wait ended without one.
    int NextSignal();

    CConsoleOutput& m_output;
    std::mutex m_mutex; // the first signal against the decision to commit
    std::atomic<int> m_nSignal{0};
    bool m_bCommitting = false;
    std::atomic<bool> m_bEnd{false};
    int m_signalFd = -1; // the stop signals, read instead of delivered
    int m_endFd = -1;    // wakes the thread at the end of the run
    std::thread m_thread;
};
