#include "scan/TableRows.h"

CTableRows::CTableRows(LPMAPITABLE lpTable, ULONG ulPropTag) : m_lpTable(lpTable)
{
    SizedSPropTagArray(1, sptCols) = {1, {ulPropTag}};
    m_hr = HrQueryAllRows(m_lpTable, reinterpret_cast<LPSPropTagArray>(&sptCols), nullptr, nullptr,
                          0, &m_lpRows);
}

CTableRows::~CTableRows()
{
    FreeProws(m_lpRows);
    m_lpTable->Release();
}
