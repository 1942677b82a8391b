// Probes a scanner's mailboxes with several in flight at once over its one session and admin
// store: helper threads and the scanning thread itself each claim the next mailbox of the
// work list until none is left or the scan is asked to stop.
//
// The probes only read the scanner (its session, admin store, server name and work list, none
// of which changes while they run) and write their own slot of the ordered results; the
// scanner's lists are filled once every helper has ended.
#pragma once

#include "platform/base/Base.h"
#include "scan/OrderedResults.h"

class CMailboxScanner;

class CProbeFanOut
{
public:
    CProbeFanOut(CMailboxScanner& scanner, int nThreads);
    CProbeFanOut(const CProbeFanOut&) = delete;
    CProbeFanOut& operator=(const CProbeFanOut&) = delete;

    // Returns once every probe has ended and released its objects.
    void Run();

private:
    static DWORD HelperProc(LPVOID lpParam);
    void ProbeClaimed();

    CMailboxScanner& m_scanner;
    int m_nThreads;
    volatile LONG m_nNext;
    COrderedResults m_results;
};
