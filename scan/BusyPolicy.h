// How a scan behaves towards a server that answers "busy": the number of probes in flight
// shrinks while busy answers come and grows back slowly once they stop (additive increase,
// multiplicative decrease), and a busy call is tried again after a wait that grows, with
// jitter, until the server answers or the scan has waited long enough.
//
// Every member may be called from any probe thread at once.
#pragma once

#include "platform/base/Base.h"
#include "platform/mapi/Mapi.h"
#include "platform/win/Threads.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

enum class RetryDecision
{
    Retry,  // waited; try again
    GiveUp, // the server has been busy for longer than the scan waits
    Stop,   // the scan was asked to stop meanwhile
};

class CBusyPolicy
{
public:
    // Five minutes: a server busy that long is not coming back for this scan.
    static constexpr DWORD DEFAULT_GIVE_UP_MS = 5 * 60 * 1000;

    explicit CBusyPolicy(int nLimit = 1, DWORD dwGiveUpMs = DEFAULT_GIVE_UP_MS);
    CBusyPolicy(const CBusyPolicy&) = delete;
    CBusyPolicy& operator=(const CBusyPolicy&) = delete;

    // Before any call is made: a fresh policy for up to nLimit calls in flight.
    void Reset(int nLimit, DWORD dwGiveUpMs);

    // Waits for room in the window; the ticket goes back to Busy. Returns early, with room
    // or not, once the scan is asked to stop.
    unsigned Enter();
    void Leave();
    // The server answered (anything but busy).
    void Answered();
    // The server answered busy to a call started under the ticket.
    void Busy(unsigned nTicket);
    // After the nAttempt-th busy answer (from 0) to a call first answered busy at
    // ullFirstBusy (GetTickCount64): waits, then says whether to try again.
    RetryDecision WaitToRetry(int nAttempt, ULONGLONG ullFirstBusy);

    // For tests and the architecture notes: the calls allowed in flight now.
    int Window() const;

private:
    void SetWindow(double dWindow);

    std::mutex m_mutex;
    std::condition_variable m_room;
    int m_nLimit = 1;
    DWORD m_dwGiveUpMs = DEFAULT_GIVE_UP_MS;
    double m_dWindow = 1;
    // Read without the lock on the common path: a window at its limit never makes a probe wait.
    std::atomic<int> m_nAllowed{1};
    std::atomic<int> m_nInFlight{0};
    // Busy answers shrink the window once per round: only a call started after the last
    // shrink may shrink it again.
    std::atomic<unsigned> m_nRound{0};
    // When the server last started answering nothing but busy; 0 while it answers.
    std::atomic<ULONGLONG> m_ullBusySince{0};
};

// One probe's place in the window: taken on construction, given back on destruction. Each call
// to the server goes through Call, so a busy answer is retried at the step it came from and
// the probe goes on from there.
class CBusySlot
{
public:
    explicit CBusySlot(CBusyPolicy& policy) : m_policy(policy), m_nTicket(policy.Enter()) {}
    ~CBusySlot() { m_policy.Leave(); }
    CBusySlot(const CBusySlot&) = delete;
    CBusySlot& operator=(const CBusySlot&) = delete;

    // Calls fn until it answers anything but MAPI_E_BUSY, giving up the place in the window
    // while it waits to try again. MAPI_E_BUSY when the policy gave up or the scan was stopped
    // meanwhile; Stopped tells which.
    template <class Fn> HRESULT Call(Fn fn)
    {
        ULONGLONG ullFirstBusy = 0;
        for (int nAttempt = 0;; ++nAttempt)
        {
            const HRESULT hr = fn();
            if (hr != MAPI_E_BUSY)
            {
                m_policy.Answered();
                return hr;
            }
            m_policy.Busy(m_nTicket);
            if (ullFirstBusy == 0)
                ullFirstBusy = GetTickCount64();
            m_policy.Leave();
            const RetryDecision decision = m_policy.WaitToRetry(nAttempt, ullFirstBusy);
            m_nTicket = m_policy.Enter();
            if (decision != RetryDecision::Retry)
            {
                m_bStopped = decision == RetryDecision::Stop;
                return hr;
            }
        }
    }

    bool Stopped() const { return m_bStopped; }

private:
    CBusyPolicy& m_policy;
    unsigned m_nTicket;
    bool m_bStopped = false;
};

// One call, outside any probe: the logon and the administrator's store.
template <class Fn> HRESULT CallUntilAnswered(CBusyPolicy& policy, Fn fn)
{
    CBusySlot slot(policy);
    return slot.Call(fn);
}
