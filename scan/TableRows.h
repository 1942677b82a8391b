// All rows of a messaging table in one column, read at once: the profile table and a profile's
// service table are both read this way. The rows are released before the table, on every path.
#pragma once

#include "platform/base/Base.h"
#include "platform/mapi/Mapi.h"

class CTableRows
{
public:
    // Takes over the table's reference and reads all its rows in the one column (no
    // restriction, no sort order, no row limit).
    CTableRows(LPMAPITABLE lpTable, ULONG ulPropTag);
    ~CTableRows();
    CTableRows(const CTableRows&) = delete;
    CTableRows& operator=(const CTableRows&) = delete;

    // What the read returned.
    [[nodiscard]] HRESULT GetResult() const { return m_hr; }
    // None when the read failed or gave no row set.
    [[nodiscard]] ULONG GetCount() const { return m_lpRows ? m_lpRows->cRows : 0; }
    [[nodiscard]] const SRow& operator[](ULONG i) const { return m_lpRows->aRow[i]; }

private:
    LPMAPITABLE m_lpTable;
    LPSRowSet m_lpRows = nullptr;
    HRESULT m_hr;
};
