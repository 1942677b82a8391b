// The answers of probes that finish in any order, kept in the order of the work list so that
// the result lists come out as a scan of one mailbox after another would give them.
#pragma once

#include "platform/base/Base.h"
#include "scan/ProbeVerdict.h"

#include <vector>

class CMailboxScanner;

class COrderedResults
{
public:
    explicit COrderedResults(INT_PTR nMailboxes);

    // Each slot is written by the one probe that claimed its mailbox.
    void Set(INT_PTR nIndex, ProbeVerdict verdict);
    // After every probe has ended: the answers into the scanner's lists, in work-list order.
    void MergeInto(CMailboxScanner& scanner) const;

private:
    std::vector<ProbeVerdict> m_verdicts;
};
