// One column of a search row as IDirectorySearch::GetColumn hands it out: the values turned into
// the type the schema names, and everything they point to owned here until FreeColumn.
#pragma once

#include "platform/ads/Ads.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace winplat::ads
{

class SearchColumn
{
public:
    // The raw values as the server sent them, read as TYPE.
    SearchColumn(std::u16string name, ADSTYPE type, const std::vector<std::string>& raw);

    // Without a schema entry, TRUE/FALSE is the only boolean form a directory writes.
    static ADSTYPE TypeWithoutSchema(const std::vector<std::string>& raw);

    // Fills COLUMN with pointers into the column, which COLUMN then owns (hReserved).
    static void HandOut(std::unique_ptr<SearchColumn> searchColumn, PADS_SEARCH_COLUMN column);
    // Frees what HandOut gave COLUMN.
    static void Release(PADS_SEARCH_COLUMN column) noexcept;

private:
    std::u16string m_name;
    ADSTYPE m_type;
    std::vector<ADSVALUE> m_values;
    std::list<std::u16string> m_strings;
    std::list<std::vector<BYTE>> m_blobs;
};

} // namespace winplat::ads
