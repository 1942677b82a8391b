#include "platform/ads/DirectorySearch.h"

#include "platform/ads/AdsGuard.h"
#include "platform/ads/LdapError.h"
#include "platform/ads/SearchColumn.h"
#include "platform/base/CString.h"
#include "platform/base/Diagnostics.h"
#include "platform/base/PlatformConfig.h"
#include "platform/base/SafePoint.h"

#include <algorithm>
#include <cstring>
#include <ldap.h>

namespace winplat::ads
{

namespace
{

void Unsupported(const char* what, DWORD value)
{
    winplat::DiagnoseF("directory", nullptr, "%s %u is not supported", what,
                       static_cast<unsigned>(value));
}

} // namespace

DirectorySearch::DirectorySearch(std::unique_ptr<LdapConnection> connection, std::string base,
                                 std::string subschemaDn)
    : m_connection(std::move(connection)), m_base(std::move(base)),
      m_subschemaDn(std::move(subschemaDn))
{
}

DirectorySearch::~DirectorySearch()
{
    m_searches.clear();
    m_connection.reset();
}

HRESULT DirectorySearch::SetSearchPreference(PADS_SEARCHPREF_INFO prefs, DWORD count)
{
    SafePoint();
    if (prefs == nullptr && count > 0)
        return E_ADS_BAD_PARAMETER;
    bool failed = false;
    Preferences next = m_prefs;
    for (DWORD i = 0; i < count; ++i)
    {
        ADS_SEARCHPREF_INFO& p = prefs[i];
        p.dwStatus = ADS_STATUS_S_OK;
        auto integer = [&](int& target, int lo, int hi)
        {
            if (p.vValue.dwType != ADSTYPE_INTEGER)
            {
                p.dwStatus = ADS_STATUS_INVALID_SEARCHPREFVALUE;
                return;
            }
            auto v = static_cast<std::int64_t>(p.vValue.Integer);
            if (v < lo || v > hi)
                p.dwStatus = ADS_STATUS_INVALID_SEARCHPREFVALUE;
            else
                target = static_cast<int>(v);
        };
        auto boolean = [&]()
        {
            if (p.vValue.dwType != ADSTYPE_BOOLEAN)
                p.dwStatus = ADS_STATUS_INVALID_SEARCHPREFVALUE;
        };
        switch (p.dwSearchPref)
        {
        case ADS_SEARCHPREF_SEARCH_SCOPE:
            integer(next.scope, 0, 2);
            break;
        case ADS_SEARCHPREF_PAGESIZE:
            integer(next.pageSize, 0, 0x7FFFFFFF);
            break;
        case ADS_SEARCHPREF_TIMEOUT:
            integer(next.timeoutSeconds, 0, 0x7FFFFFFF);
            break;
        case ADS_SEARCHPREF_TIME_LIMIT:
            integer(next.timeLimitSeconds, 0, 0x7FFFFFFF);
            break;
        case ADS_SEARCHPREF_SIZE_LIMIT:
            integer(next.sizeLimit, 0, 0x7FFFFFFF);
            break;
        case ADS_SEARCHPREF_ASYNCHRONOUS:
        case ADS_SEARCHPREF_CACHE_RESULTS:
            // Rows always arrive as the server sends them, and a second walk asks again;
            // both values are honoured that way.
            boolean();
            break;
        default:
            Unsupported("search preference", p.dwSearchPref);
            p.dwStatus = ADS_STATUS_INVALID_SEARCHPREF;
            break;
        }
        if (p.dwStatus != ADS_STATUS_S_OK)
            failed = true;
    }
    m_prefs = next;
    return failed ? S_ADS_ERRORSOCCURRED : S_OK;
}

HRESULT DirectorySearch::ExecuteSearch(LPWSTR filter, LPWSTR* attributes, DWORD count,
                                       PADS_SEARCH_HANDLE phSearchResult)
{
    SafePoint();
    if (phSearchResult == nullptr)
        return E_ADS_BAD_PARAMETER;
    *phSearchResult = nullptr;
    if (attributes == nullptr && count != 0 && count != static_cast<DWORD>(-1))
        return E_ADS_BAD_PARAMETER;
    return winplat::Guarded(
        "DirectorySearch::ExecuteSearch",
        [&]() -> HRESULT
        {
            auto search = std::make_unique<Search>();
            PagedSearch::Request& r = search->request;
            r.base = m_base;
            r.scope = m_prefs.scope;
            r.filter = filter && *filter ? ToUtf8(std::u16string_view(filter)) : "(objectClass=*)";
            if (attributes && count != static_cast<DWORD>(-1))
            {
                for (DWORD i = 0; i < count; ++i)
                {
                    if (attributes[i] == nullptr)
                        return E_ADS_BAD_PARAMETER;
                    r.attributes.push_back(ToUtf8(std::u16string_view(attributes[i])));
                }
            }
            r.pageSize = m_prefs.pageSize;
            r.timeoutSeconds = m_prefs.timeoutSeconds;
            r.timeLimitSeconds = m_prefs.timeLimitSeconds;
            r.sizeLimit = m_prefs.sizeLimit;
            auto config = PlatformConfig::Current();
            r.maxPageSize = config->GetInt("directory", "max_page_size", 1000, 1, 1000000);
            if (r.base.empty())
                return HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT);

            search->pager = std::make_unique<PagedSearch>(m_connection->Handle(), r);
            HRESULT hr = search->pager->Start();
            if (FAILED(hr))
                return hr;
            *phSearchResult = search.get();
            m_searches.push_back(std::move(search));
            return S_OK;
        },
        kDirectoryGuard);
}

DirectorySearch::Search* DirectorySearch::Find(ADS_SEARCH_HANDLE h) const noexcept
{
    for (const auto& s : m_searches)
    {
        if (s.get() == h)
            return s.get();
    }
    return nullptr;
}

HRESULT DirectorySearch::Advance(Search& s) noexcept
{
    s.row.Clear();
    HRESULT hr = s.pager->Next();
    s.onRow = hr == S_OK;
    return hr;
}

HRESULT DirectorySearch::GetFirstRow(ADS_SEARCH_HANDLE h)
{
    SafePoint();
    Search* s = Find(h);
    if (!s)
        return E_ADS_INVALID_HANDLE;
    if (s->pager->EntriesDelivered() > 0 || s->onRow)
    {
        // Back to the start: ask the server again rather than keep every row in memory. The
        // new pager is made before the old one goes, so a failure leaves the search as it was.
        HRESULT hr = winplat::Guarded(
            "DirectorySearch::GetFirstRow",
            [&]() -> HRESULT
            {
                auto pager = std::make_unique<PagedSearch>(m_connection->Handle(), s->request);
                s->row.Clear();
                s->pager = std::move(pager);
                return S_OK;
            },
            kDirectoryGuard);
        if (FAILED(hr))
            return hr;
        s->onRow = false;
        hr = s->pager->Start();
        if (FAILED(hr))
            return hr;
    }
    return Advance(*s);
}

HRESULT DirectorySearch::GetNextRow(ADS_SEARCH_HANDLE h)
{
    SafePoint();
    Search* s = Find(h);
    if (!s)
        return E_ADS_INVALID_HANDLE;
    return Advance(*s);
}

ADSTYPE DirectorySearch::ColumnType(const std::string& attribute,
                                    const std::vector<std::string>& values)
{
    if (!m_schemaTried)
    {
        m_schemaTried = true;
        m_schema.Load(m_connection->Handle(), m_subschemaDn, m_connection->TimeoutSeconds());
    }
    ADSTYPE t = m_schema.TypeOf(attribute);
    if (t != ADSTYPE_INVALID)
        return t;
    return SearchColumn::TypeWithoutSchema(values);
}

HRESULT DirectorySearch::GetColumn(ADS_SEARCH_HANDLE h, LPWSTR name, PADS_SEARCH_COLUMN column)
{
    SafePoint();
    Search* s = Find(h);
    if (!s)
        return E_ADS_INVALID_HANDLE;
    if (name == nullptr || column == nullptr)
        return E_ADS_BAD_PARAMETER;
    std::memset(column, 0, sizeof *column);
    if (!s->onRow || !s->pager->Entry())
        return E_ADS_COLUMN_NOT_SET;
    const HRESULT hr = winplat::Guarded(
        "DirectorySearch::GetColumn",
        [&]() -> HRESULT
        {
            if (!s->row.IsLoaded())
                s->row.Load(m_connection->Handle(), s->pager->Entry());
            std::string wanted = ToUtf8(std::u16string_view(name));
            berval** vals = s->row.Find(wanted);
            if (!vals || !vals[0])
                return E_ADS_COLUMN_NOT_SET;
            std::vector<std::string> raw;
            for (berval** v = vals; *v; ++v)
                raw.emplace_back((*v)->bv_val, (*v)->bv_len);

            SearchColumn::HandOut(
                std::make_unique<SearchColumn>(std::u16string(name), ColumnType(wanted, raw), raw),
                column);
            return S_OK;
        },
        kDirectoryGuard);
    // A call that fails hands out nothing.
    if (FAILED(hr))
        std::memset(column, 0, sizeof *column);
    return hr;
}

HRESULT DirectorySearch::FreeColumn(PADS_SEARCH_COLUMN column)
{
    SafePoint();
    if (column == nullptr)
        return E_ADS_BAD_PARAMETER;
    SearchColumn::Release(column);
    return S_OK;
}

HRESULT DirectorySearch::CloseSearchHandle(ADS_SEARCH_HANDLE h)
{
    SafePoint();
    auto it = std::find_if(m_searches.begin(), m_searches.end(),
                           [h](const auto& s) { return s.get() == h; });
    if (it == m_searches.end())
        return E_ADS_INVALID_HANDLE;
    m_searches.erase(it);
    return S_OK;
}

} // namespace winplat::ads
