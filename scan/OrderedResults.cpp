#include "scan/OrderedResults.h"

#include "scan/MailboxScanner.h"

COrderedResults::COrderedResults(INT_PTR nMailboxes)
    : m_verdicts(static_cast<size_t>(nMailboxes), ProbeVerdict::None)
{
}

void COrderedResults::Set(INT_PTR nIndex, ProbeVerdict verdict)
{
    m_verdicts[static_cast<size_t>(nIndex)] = verdict;
}

void COrderedResults::MergeInto(CMailboxScanner& scanner) const
{
    for (size_t i = 0; i < m_verdicts.size(); ++i)
        scanner.AddResult(scanner.m_arrMailboxes[static_cast<INT_PTR>(i)], m_verdicts[i]);
}
