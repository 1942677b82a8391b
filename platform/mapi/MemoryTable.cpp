/*
 * Serves a table from a shared, read-only vector of rows. The table never changes those rows; it
 * keeps its own view, a vector of row indexes filtered by the restriction and ordered by the sort,
 * plus a cursor into that view and a map of bookmarks. Restrict and SortTable replace their
 * setting and rebuild the view, which also sends the cursor to the start and drops every bookmark.
 * QueryRows and FindRow read through the view, and ColumnValue converts each stored value to the
 * requested column on the way out. The query and positioning methods first pass through
 * MapiFaults::Hit. Several call the optional roundTrip hook before changing anything and return
 * its failure unchanged.
 */
#include "platform/mapi/MemoryTable.h"

#include "platform/mapi/MapiApi.h"
#include "platform/mapi/MapiGuard.h"
#include "platform/mapi/NotSupported.h"

#include <algorithm>

namespace winplat::mapi
{

namespace
{
constexpr ULONG TBL_ALL_COLUMNS = 0x00000001;
constexpr ULONG DIR_BACKWARD = 0x00000001;
// SetColumns, Restrict and SortTable accept only these flags. TBL_BATCH skips the round trip, but
// the change still applies at once.
constexpr ULONG kBatchFlags = TBL_ASYNC | TBL_BATCH;
} // namespace

HRESULT MemoryTable::Create(std::shared_ptr<const std::vector<Row>> rows, TableOptions options,
                            LPMAPITABLE* lppTable) noexcept
{
    *lppTable = nullptr;
    // An exception thrown while building the table becomes one of the kMapiGuard results, and
    // *lppTable stays null.
    return Guarded(
        "MemoryTable::Create",
        [&]() -> HRESULT
        {
            *lppTable = new MemoryTable(std::move(rows), std::move(options));
            return S_OK;
        },
        kMapiGuard);
}

MemoryTable::MemoryTable(std::shared_ptr<const std::vector<Row>> rows, TableOptions options)
    : m_rows(std::move(rows)), m_options(std::move(options))
{
    // With no restriction or sort set yet, the first view lists every row in stored order.
    ResetView();
}

void MemoryTable::ResetView()
{
    m_view.clear();
    for (size_t i = 0; i < m_rows->size(); ++i)
    {
        // A null restriction keeps every row.
        if (!m_restriction || m_restriction->Matches((*m_rows)[i]))
            m_view.push_back(i);
    }
    if (!m_sort.empty())
    {
        // A stable sort keeps rows that compare equal on every key in their filtered order.
        std::stable_sort(m_view.begin(), m_view.end(),
                         [this](size_t a, size_t b)
                         {
                             for (const SSortOrder& s : m_sort)
                             {
                                 const PropValue* va = FindInRow((*m_rows)[a], s.ulPropTag);
                                 const PropValue* vb = FindInRow((*m_rows)[b], s.ulPropTag);
                                 // A row missing the value goes after one that has it, whether the
                                 // key is ascending or descending. When both lack the value, the
                                 // next key decides.
                                 if (!va || !vb)
                                 {
                                     if (va != vb)
                                         return va != nullptr; // rows without the value go last
                                     continue;
                                 }
                                 // Values that cannot be compared count as equal, so the next key
                                 // decides.
                                 int order = PropValue::Compare(*va, *vb).value_or(0);
                                 if (order != 0)
                                     return s.ulOrder == TABLE_SORT_DESCEND ? order > 0 : order < 0;
                             }
                             return false;
                         });
    }
    // Old positions no longer name the same rows, so the cursor returns to the start and every
    // bookmark is dropped.
    m_cursor = 0;
    m_bookmarks.clear();
}

HRESULT MemoryTable::RoundTrip() const
{
    return m_options.roundTrip ? m_options.roundTrip() : S_OK;
}

PropValue MemoryTable::ColumnValue(const Row& row, ULONG column) const
{
    // A PR_NULL column yields a PR_NULL value, whatever the row holds.
    if (column == PR_NULL)
        return PropValue(PR_NULL, std::monostate{});
    // Matching is by property id only; As then converts the stored type to the column's type.
    ULONG id = PROP_ID(column);
    for (const PropValue& v : row)
    {
        if (v.Id() != id)
            continue;
        // A stored error value is returned as is, with its own tag.
        if (v.Type() == PT_ERROR)
            return v;
        // A value that cannot take the column's type is reported as MAPI_E_NOT_FOUND for that
        // column.
        std::optional<PropValue> out = v.As(column, m_options.unicode);
        if (!out)
            return PropValue::Error(id, MAPI_E_NOT_FOUND);
        // A binaryLimit of 0 means no limit. With a limit of 255, a 300-byte binary becomes a
        // MAPI_E_NOT_ENOUGH_MEMORY error value in the row, not a failed call.
        if (const auto* b = out->Bytes(); b && m_options.binaryLimit != 0 &&
                                          out->Type() == PT_BINARY &&
                                          b->size() > m_options.binaryLimit)
            return PropValue::Error(id, MAPI_E_NOT_ENOUGH_MEMORY);
        return std::move(*out);
    }
    return PropValue::Error(id, MAPI_E_NOT_FOUND);
}

HRESULT MemoryTable::BuildRows(size_t first, size_t count, LPSRowSet* lppRows) const
{
    LPVOID block = nullptr;
    if (FAILED(MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(static_cast<ULONG>(count))),
                                  &block)))
        return MAPI_E_NOT_ENOUGH_MEMORY;
    auto* set = static_cast<LPSRowSet>(block);
    set->cRows = 0;
    const size_t ncols = m_options.columns.size();
    for (size_t k = 0; k < count; ++k)
    {
        const Row& row = (*m_rows)[m_view[first + k]];
        LPVOID props = nullptr;
        // Even with no columns, room for one SPropValue is allocated, so the allocation size is
        // never zero.
        if (FAILED(MAPIAllocateBuffer(static_cast<ULONG>(sizeof(SPropValue) * (ncols ? ncols : 1)),
                                      &props)))
        {
            FreeProws(set);
            return MAPI_E_NOT_ENOUGH_MEMORY;
        }
        SRow& out = set->aRow[k];
        out.ulAdrEntryPad = 0;
        out.cValues = static_cast<ULONG>(ncols);
        out.lpProps = static_cast<LPSPropValue>(props);
        // cRows counts this row before its columns are filled, so FreeProws, which walks cRows
        // rows, also frees this row's props on a later failure.
        set->cRows = static_cast<ULONG>(k + 1);
        for (size_t c = 0; c < ncols; ++c)
        {
            // Each column copy is guarded: an exception or failure frees the whole row set and
            // fails the call.
            const HRESULT hr = Guarded(
                "MemoryTable::QueryRows",
                [&]
                { return ColumnValue(row, m_options.columns[c]).CopyTo(out.lpProps[c], props); },
                kMapiGuard);
            if (FAILED(hr))
            {
                FreeProws(set);
                return hr;
            }
        }
    }
    *lppRows = set;
    return S_OK;
}

HRESULT MemoryTable::Position(BOOKMARK bk, size_t* pos) const
{
    switch (bk)
    {
    case BOOKMARK_BEGINNING:
        *pos = 0;
        return S_OK;
    case BOOKMARK_CURRENT:
        *pos = m_cursor;
        return S_OK;
    case BOOKMARK_END:
        *pos = m_view.size();
        return S_OK;
    default:
        break;
    }
    auto it = m_bookmarks.find(bk);
    if (it == m_bookmarks.end())
        return MAPI_E_INVALID_BOOKMARK;
    *pos = std::min(it->second, m_view.size());
    return S_OK;
}

HRESULT MemoryTable::GetLastError(HRESULT, ULONG, LPMAPIERROR* lppMAPIError)
{
    return NoExtendedError(lppMAPIError);
}

HRESULT MemoryTable::Advise(ULONG, LPMAPIADVISESINK, ULONG_PTR* lpulConnection)
{
    // The connection is cleared before the unsupported answer, so the caller never reads a stale
    // value.
    if (lpulConnection)
        *lpulConnection = 0;
    return NotSupported("IMAPITable::Advise");
}

HRESULT MemoryTable::Unadvise(ULONG_PTR)
{
    return NotSupported("IMAPITable::Unadvise");
}

HRESULT MemoryTable::GetStatus(ULONG* lpulTableStatus, ULONG* lpulTableType)
{
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::GetStatus", 0, &hr))
        return hr;
    if (lpulTableStatus == nullptr || lpulTableType == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *lpulTableStatus = TBLSTAT_COMPLETE;
    *lpulTableType = TBLTYPE_SNAPSHOT;
    return S_OK;
}

HRESULT MemoryTable::SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags)
{
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::SetColumns", ulFlags, &hr))
        return hr;
    if (lpPropTagArray == nullptr || lpPropTagArray->cValues == 0)
        return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~kBatchFlags) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    // When the round trip fails, the old columns stay unchanged.
    if ((ulFlags & TBL_BATCH) == 0 && FAILED(hr = RoundTrip()))
        return hr;
    return Guarded(
        "MemoryTable::SetColumns",
        [&]() -> HRESULT
        {
            // The columns are replaced in the given order; duplicate tags are kept.
            m_options.columns.assign(lpPropTagArray->aulPropTag,
                                     lpPropTagArray->aulPropTag + lpPropTagArray->cValues);
            return S_OK;
        },
        kMapiGuard);
}

HRESULT MemoryTable::QueryColumns(ULONG ulFlags, LPSPropTagArray* lpPropTagArray)
{
    if (lpPropTagArray == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *lpPropTagArray = nullptr;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::QueryColumns", ulFlags, &hr))
        return hr;
    if ((ulFlags & ~TBL_ALL_COLUMNS) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    // TBL_ALL_COLUMNS appends, after the current columns and in row order, the tag of each
    // property id found in a row and not yet listed. With columns {PR_DISPLAY_NAME_W} and rows
    // holding that property and PR_ENTRYID, only PR_ENTRYID is added.
    std::vector<ULONG> tags = m_options.columns;
    if (ulFlags & TBL_ALL_COLUMNS)
    {
        for (const Row& row : *m_rows)
        {
            for (const PropValue& v : row)
            {
                if (std::none_of(tags.begin(), tags.end(),
                                 [&](ULONG t) { return PROP_ID(t) == v.Id(); }))
                    tags.push_back(v.Tag());
            }
        }
    }
    LPVOID p = nullptr;
    if (FAILED(MAPIAllocateBuffer(CbNewSPropTagArray(static_cast<ULONG>(tags.size())), &p)))
        return MAPI_E_NOT_ENOUGH_MEMORY;
    auto* out = static_cast<LPSPropTagArray>(p);
    out->cValues = static_cast<ULONG>(tags.size());
    std::copy(tags.begin(), tags.end(), out->aulPropTag);
    *lpPropTagArray = out;
    return S_OK;
}

HRESULT MemoryTable::GetRowCount(ULONG ulFlags, ULONG* lpulCount)
{
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::GetRowCount", ulFlags, &hr))
        return hr;
    if (lpulCount == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    if (ulFlags != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    if (FAILED(hr = RoundTrip()))
        return hr;
    *lpulCount = static_cast<ULONG>(m_view.size());
    return S_OK;
}

HRESULT MemoryTable::SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought)
{
    if (lplRowsSought)
        *lplRowsSought = 0;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::SeekRow", 0, &hr))
        return hr;
    size_t origin = 0;
    if (HRESULT r = Position(bkOrigin, &origin); FAILED(r))
        return r;
    // Back to the beginning needs nothing from the server.
    if ((bkOrigin != BOOKMARK_BEGINNING || lRowCount != 0) && FAILED(hr = RoundTrip()))
        return hr;
    // The target is computed in 64 bits and clamped to the view. With 10 rows, a cursor of 8 and
    // +5 from BOOKMARK_CURRENT, the target of 13 becomes 10 and 2 rows are reported sought. With
    // -3 from the beginning, the cursor stays at 0 and 0 rows are reported.
    long long target = static_cast<long long>(origin) + lRowCount;
    target = std::clamp<long long>(target, 0, static_cast<long long>(m_view.size()));
    if (lplRowsSought)
        *lplRowsSought = static_cast<LONG>(target - static_cast<long long>(origin));
    m_cursor = static_cast<size_t>(target);
    return S_OK;
}

HRESULT MemoryTable::SeekRowApprox(ULONG ulNumerator, ULONG ulDenominator)
{
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::SeekRowApprox", 0, &hr))
        return hr;
    if (ulDenominator == 0)
        return MAPI_E_INVALID_PARAMETER;
    // The 64-bit product cannot overflow here. With 10 rows and 1/3, the cursor goes to row 3; a
    // fraction above 1 is clamped to the end.
    unsigned long long pos =
        static_cast<unsigned long long>(m_view.size()) * ulNumerator / ulDenominator;
    m_cursor = static_cast<size_t>(std::min<unsigned long long>(pos, m_view.size()));
    return S_OK;
}

HRESULT MemoryTable::QueryPosition(ULONG* lpulRow, ULONG* lpulNumerator, ULONG* lpulDenominator)
{
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::QueryPosition", 0, &hr))
        return hr;
    if (lpulRow == nullptr || lpulNumerator == nullptr || lpulDenominator == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *lpulRow = static_cast<ULONG>(m_cursor);
    *lpulNumerator = static_cast<ULONG>(m_cursor);
    *lpulDenominator = static_cast<ULONG>(m_view.empty() ? 1 : m_view.size());
    return S_OK;
}

HRESULT MemoryTable::FindRow(LPSRestriction lpRestriction, BOOKMARK bkOrigin, ULONG ulFlags)
{
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::FindRow", ulFlags, &hr))
        return hr;
    if (lpRestriction == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~DIR_BACKWARD) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    size_t origin = 0;
    if (HRESULT r = Position(bkOrigin, &origin); FAILED(r))
        return r;
    std::unique_ptr<Restriction> res;
    // The restriction is copied before the round trip, so a malformed one fails without reaching
    // the server.
    if (HRESULT r = Restriction::Copy(*lpRestriction, &res); FAILED(r))
        return r;
    if (FAILED(hr = RoundTrip()))
        return hr;
    if (ulFlags & DIR_BACKWARD)
    {
        // The backward search starts at the row before origin and goes down to row 0; from origin
        // 0 it checks nothing. The forward search below includes the origin row.
        for (size_t i = origin; i-- > 0;)
        {
            if (res->Matches((*m_rows)[m_view[i]]))
            {
                m_cursor = i;
                return S_OK;
            }
        }
    }
    else
    {
        for (size_t i = origin; i < m_view.size(); ++i)
        {
            if (res->Matches((*m_rows)[m_view[i]]))
            {
                m_cursor = i;
                return S_OK;
            }
        }
    }
    // On failure the cursor stays where it was.
    return MAPI_E_NOT_FOUND;
}

HRESULT MemoryTable::Restrict(LPSRestriction lpRestriction, ULONG ulFlags)
{
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::Restrict", ulFlags, &hr))
        return hr;
    if ((ulFlags & ~kBatchFlags) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    std::unique_ptr<Restriction> res;
    // A null restriction removes the restriction and brings every row back into the view.
    if (lpRestriction != nullptr)
    {
        if (HRESULT r = Restriction::Copy(*lpRestriction, &res); FAILED(r))
            return r;
    }
    if ((ulFlags & TBL_BATCH) == 0 && FAILED(hr = RoundTrip()))
        return hr;
    // The restriction is replaced only once every check and the round trip have passed.
    m_restriction = std::move(res);
    ResetView();
    return S_OK;
}

HRESULT MemoryTable::CreateBookmark(BOOKMARK* lpbkPosition)
{
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::CreateBookmark", 0, &hr))
        return hr;
    if (lpbkPosition == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    // Each call gives a new bookmark value, tied to the current cursor, until it is freed or the
    // view is rebuilt.
    BOOKMARK bk = m_nextBookmark++;
    m_bookmarks[bk] = m_cursor;
    *lpbkPosition = bk;
    return S_OK;
}

HRESULT MemoryTable::FreeBookmark(BOOKMARK bkPosition)
{
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::FreeBookmark", 0, &hr))
        return hr;
    // The fixed bookmarks, BOOKMARK_END and the values below it, need no freeing.
    if (bkPosition <= BOOKMARK_END)
        return S_OK;
    // An unknown or already freed bookmark gives MAPI_E_INVALID_BOOKMARK.
    return m_bookmarks.erase(bkPosition) ? S_OK : MAPI_E_INVALID_BOOKMARK;
}

HRESULT MemoryTable::SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags)
{
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::SortTable", ulFlags, &hr))
        return hr;
    if (lpSortCriteria == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~kBatchFlags) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    // Categorized sorts are refused; only flat sorts are served.
    if (lpSortCriteria->cCategories != 0)
        return MAPI_E_TOO_COMPLEX;
    std::vector<SSortOrder> sort(lpSortCriteria->aSort,
                                 lpSortCriteria->aSort + lpSortCriteria->cSorts);
    for (const SSortOrder& s : sort)
    {
        // Every order is checked before the round trip, so a refused sort leaves the view and
        // cursor untouched.
        if (s.ulOrder != TABLE_SORT_ASCEND && s.ulOrder != TABLE_SORT_DESCEND)
            return MAPI_E_TOO_COMPLEX;
    }
    if ((ulFlags & TBL_BATCH) == 0 && FAILED(hr = RoundTrip()))
        return hr;
    m_sort = std::move(sort);
    // An empty sort set brings back the filtered rows in stored order.
    ResetView();
    return S_OK;
}

HRESULT MemoryTable::QuerySortOrder(LPSSortOrderSet* lppSortCriteria)
{
    if (lppSortCriteria == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *lppSortCriteria = nullptr;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::QuerySortOrder", 0, &hr))
        return hr;
    LPVOID p = nullptr;
    // The size is three ULONG counts followed by the entries; the extra entry keeps room for one
    // even when there are no sorts.
    ULONG cb = static_cast<ULONG>(sizeof(ULONG) * 3 + sizeof(SSortOrder) * (m_sort.size() + 1));
    if (FAILED(MAPIAllocateBuffer(cb, &p)))
        return MAPI_E_NOT_ENOUGH_MEMORY;
    auto* out = static_cast<LPSSortOrderSet>(p);
    out->cSorts = static_cast<ULONG>(m_sort.size());
    out->cCategories = 0;
    out->cExpanded = 0;
    std::copy(m_sort.begin(), m_sort.end(), out->aSort);
    *lppSortCriteria = out;
    return S_OK;
}

HRESULT MemoryTable::QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows)
{
    if (lppRows == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *lppRows = nullptr;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPITable::QueryRows", ulFlags, &hr))
        return hr;
    // A zero count is refused only after the fault check, so an armed fault still hits it.
    if (lRowCount == 0)
        return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~TBL_NOADVANCE) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    if (FAILED(hr = RoundTrip()))
        return hr;
    size_t first = 0;
    size_t count = 0;
    if (lRowCount > 0)
    {
        first = m_cursor;
        // Going forward, the count is limited by the rows left: with the cursor at 8 of 10 rows,
        // asking for 5 returns rows 8 and 9.
        count = std::min(static_cast<size_t>(lRowCount), m_view.size() - m_cursor);
    }
    else
    {
        // The count is negated in 64 bits and limited by the cursor: with the cursor at 3, asking
        // for -5 returns rows 0 to 2, in view order.
        size_t back = std::min(static_cast<size_t>(-static_cast<long long>(lRowCount)), m_cursor);
        first = m_cursor - back;
        count = back;
    }
    if (HRESULT r = BuildRows(first, count, lppRows); FAILED(r))
        return r;
    if ((ulFlags & TBL_NOADVANCE) == 0)
        m_cursor = lRowCount > 0 ? first + count : first;
    return S_OK;
}

HRESULT MemoryTable::Abort()
{
    // There is nothing to stop, since every operation finishes before returning.
    return S_OK;
}

HRESULT MemoryTable::ExpandRow(ULONG, LPBYTE, ULONG, ULONG, LPSRowSet* lppRows, ULONG* lpulMoreRows)
{
    // The out values are cleared before the unsupported answer, so the caller never reads stale
    // ones.
    if (lppRows)
        *lppRows = nullptr;
    if (lpulMoreRows)
        *lpulMoreRows = 0;
    return NotSupported("IMAPITable::ExpandRow");
}

HRESULT MemoryTable::CollapseRow(ULONG, LPBYTE, ULONG, ULONG* lpulRowCount)
{
    if (lpulRowCount)
        *lpulRowCount = 0;
    return NotSupported("IMAPITable::CollapseRow");
}

HRESULT MemoryTable::WaitForCompletion(ULONG, ULONG, ULONG* lpulTableStatus)
{
    // Reports completion at once, matching the complete snapshot that GetStatus describes.
    if (lpulTableStatus)
        *lpulTableStatus = TBLSTAT_COMPLETE;
    return S_OK;
}

HRESULT MemoryTable::GetCollapseState(ULONG, ULONG, LPBYTE, ULONG* lpcbCollapseState,
                                      LPBYTE* lppbCollapseState)
{
    if (lpcbCollapseState)
        *lpcbCollapseState = 0;
    if (lppbCollapseState)
        *lppbCollapseState = nullptr;
    return NotSupported("IMAPITable::GetCollapseState");
}

HRESULT MemoryTable::SetCollapseState(ULONG, ULONG, LPBYTE, BOOKMARK* lpbkLocation)
{
    if (lpbkLocation)
        *lpbkLocation = BOOKMARK_BEGINNING;
    return NotSupported("IMAPITable::SetCollapseState");
}

} // namespace winplat::mapi
