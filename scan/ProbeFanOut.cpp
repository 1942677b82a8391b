#include "scan/ProbeFanOut.h"

#include "platform/win/Threads.h"
#include "scan/MailboxScanner.h"
#include "scan/StopFlag.h"

#include <vector>

CProbeFanOut::CProbeFanOut(CMailboxScanner& scanner, int nThreads)
    : m_scanner(scanner), m_nThreads(nThreads), m_nNext(0),
      m_results(scanner.m_arrMailboxes.GetSize())
{
}

void CProbeFanOut::Run()
{
    // Helpers are started from this thread, so pausing it holds them too.
    std::vector<HANDLE> helpers;
    for (int i = 1; i < m_nThreads; ++i)
    {
        HANDLE hThread = CreateThread(nullptr, 0, &CProbeFanOut::HelperProc, this, 0, nullptr);
        // Without a thread the scan goes on with those it has.
        if (hThread == nullptr)
            break;
        helpers.push_back(hThread);
    }

    ProbeClaimed();

    for (HANDLE hThread : helpers)
    {
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
    }
    m_results.MergeInto(m_scanner);
}

DWORD CProbeFanOut::HelperProc(LPVOID lpParam)
{
    auto* pFanOut = static_cast<CProbeFanOut*>(lpParam);
    // Every thread that calls the messaging subsystem initialises it for itself.
    (void)MAPIInitialize(nullptr);
    pFanOut->ProbeClaimed();
    MAPIUninitialize();
    return 0;
}

void CProbeFanOut::ProbeClaimed()
{
    const INT_PTR nMailboxes = m_scanner.m_arrMailboxes.GetSize();
    for (;;)
    {
        if (IsStopRequested())
            return;
        const INT_PTR nIndex = InterlockedIncrement(&m_nNext) - 1;
        if (nIndex >= nMailboxes)
            return;
        const CString& strDN = m_scanner.m_arrMailboxes.GetAt(nIndex);
        ProbeVerdict verdict = ProbeVerdict::None;
        {
            CBusySlot slot(m_scanner.m_busyPolicy);
            verdict = m_scanner.ExamineMailbox(strDN, slot);
        }
        m_results.Set(nIndex, verdict);
        InterlockedIncrement(&m_scanner.m_nProbed);
    }
}
