#include "platform/ads/SearchColumn.h"

#include "platform/base/CString.h"
#include "platform/base/PlatformConfig.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace winplat::ads
{

namespace
{

bool IsBooleanText(const std::string& v)
{
    return v == "TRUE" || v == "FALSE";
}

} // namespace

SearchColumn::SearchColumn(std::u16string name, ADSTYPE type, const std::vector<std::string>& raw)
    : m_name(std::move(name)), m_type(type), m_values(raw.size())
{
    for (size_t i = 0; i < raw.size(); ++i)
    {
        ADSVALUE& v = m_values[i];
        std::memset(&v, 0, sizeof v);
        v.dwType = type;
        switch (type)
        {
        case ADSTYPE_BOOLEAN:
            v.Boolean = EqualsNoCase(raw[i], "TRUE") ? TRUE : FALSE;
            break;
        case ADSTYPE_INTEGER:
            v.Integer = static_cast<DWORD>(std::strtol(raw[i].c_str(), nullptr, 10));
            break;
        case ADSTYPE_LARGE_INTEGER:
            v.LargeInteger = std::strtoll(raw[i].c_str(), nullptr, 10);
            break;
        case ADSTYPE_OCTET_STRING:
            m_blobs.emplace_back(raw[i].begin(), raw[i].end());
            v.OctetString.dwLength = static_cast<DWORD>(m_blobs.back().size());
            v.OctetString.lpValue = m_blobs.back().data();
            break;
        default:
            m_strings.push_back(FromUtf8(raw[i]));
            v.CaseIgnoreString = m_strings.back().data();
            break;
        }
    }
}

ADSTYPE SearchColumn::TypeWithoutSchema(const std::vector<std::string>& raw)
{
    if (!raw.empty() && std::all_of(raw.begin(), raw.end(), IsBooleanText))
        return ADSTYPE_BOOLEAN;
    return ADSTYPE_CASE_IGNORE_STRING;
}

void SearchColumn::HandOut(std::unique_ptr<SearchColumn> searchColumn, PADS_SEARCH_COLUMN column)
{
    column->pszAttrName = searchColumn->m_name.data();
    column->dwADsType = searchColumn->m_type;
    column->pADsValues = searchColumn->m_values.data();
    column->dwNumValues = static_cast<DWORD>(searchColumn->m_values.size());
    column->hReserved = searchColumn.release();
}

void SearchColumn::Release(PADS_SEARCH_COLUMN column) noexcept
{
    delete static_cast<SearchColumn*>(column->hReserved);
    std::memset(column, 0, sizeof *column);
}

} // namespace winplat::ads
