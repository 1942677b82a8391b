/*
 * Implements a profile section as an in-memory copy of one section's properties, read from the
 * ProfileStore when Open runs. GetProps and GetPropList answer from that copy, so they show
 * changes made since opening even before those changes are saved. SetProps and DeleteProps change
 * the copy and record each change in m_pendingSet or m_pendingDelete. SaveChanges sends both lists
 * to the store's WriteSection and clears them only when the write succeeds. A section opened
 * without writable refuses SetProps, DeleteProps and SaveChanges with MAPI_E_NO_ACCESS.
 */
#include "platform/mapi/ProfSect.h"

#include "platform/mapi/MapiGuard.h"
#include "platform/mapi/NotSupported.h"
#include "platform/mapi/PropList.h"

#include <algorithm>

namespace winplat::mapi
{

namespace
{
// Flags SaveChanges accepts; any other bit gives MAPI_E_UNKNOWN_FLAGS.
constexpr ULONG kSaveFlags =
    KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE | FORCE_SAVE | MAPI_DEFERRED_ERRORS;
}

ProfSect::ProfSect(std::shared_ptr<ProfileStore> store, std::int64_t profile,
                   const MAPIUID& section, bool writable)
    : m_store(std::move(store)), m_profile(profile), m_section(section), m_writable(writable)
{
}

HRESULT ProfSect::Open(std::shared_ptr<ProfileStore> store, std::int64_t profile,
                       const MAPIUID& section, bool writable, LPPROFSECT* lppProfSect) noexcept
{
    *lppProfSect = nullptr;
    return Guarded(
        "ProfSect::Open",
        [&]() -> HRESULT
        {
            std::vector<PropValue> props;
            // The section is read before the object exists, so a failed read makes no object and
            // leaves the out pointer null.
            if (HRESULT hr = store->ReadSection(profile, section, &props); FAILED(hr))
                return hr;
            auto* sect = new ProfSect(std::move(store), profile, section, writable);
            // The copy starts as the stored properties, with nothing pending.
            sect->m_props = std::move(props);
            *lppProfSect = sect;
            return S_OK;
        },
        kMapiGuard);
}

HRESULT ProfSect::QueryExtra(REFIID riid, void** ppv)
{
    if (IsEqualIID(riid, IID_IMAPIProp))
    {
        *ppv = static_cast<IMAPIProp*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT ProfSect::GetLastError(HRESULT, ULONG, LPMAPIERROR* lppMAPIError)
{
    return NoExtendedError(lppMAPIError);
}

HRESULT ProfSect::SaveChanges(ULONG ulFlags)
{
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IProfSect::SaveChanges", ulFlags, &hr))
        return hr;
    if ((ulFlags & ~kSaveFlags) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    if (!m_writable)
        return MAPI_E_NO_ACCESS;
    // Sets and deletes go to the store together in one WriteSection call.
    std::vector<ULONG> deleted(m_pendingDelete.begin(), m_pendingDelete.end());
    hr = m_store->WriteSection(m_profile, m_section, m_pendingSet, deleted);
    if (hr == MAPI_E_NOT_FOUND)
        return MAPI_E_OBJECT_DELETED; // the profile went away meanwhile
    if (FAILED(hr))
        return hr;
    // Cleared only after a successful write, so after a failure the next SaveChanges sends the
    // same changes again.
    m_pendingSet.clear();
    m_pendingDelete.clear();
    return S_OK;
}

HRESULT ProfSect::GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                           LPSPropValue* lppPropArray)
{
    if (lpcValues)
        *lpcValues = 0;
    if (lppPropArray)
        *lppPropArray = nullptr;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IProfSect::GetProps", ulFlags, &hr))
        return hr;
    return GetPropsFrom(m_props, lpPropTagArray, ulFlags, lpcValues, lppPropArray);
}

HRESULT ProfSect::GetPropList(ULONG ulFlags, LPSPropTagArray* lppPropTagArray)
{
    if (lppPropTagArray)
        *lppPropTagArray = nullptr;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IProfSect::GetPropList", ulFlags, &hr))
        return hr;
    return GetPropListFrom(m_props, ulFlags, lppPropTagArray);
}

HRESULT ProfSect::SetProps(ULONG cValues, LPSPropValue lpPropArray,
                           LPSPropProblemArray* lppProblems)
{
    if (lppProblems)
        *lppProblems = nullptr;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IProfSect::SetProps", 0, &hr))
        return hr;
    // A zero count with a null array is allowed and changes nothing.
    if (cValues != 0 && lpPropArray == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    if (!m_writable)
        return MAPI_E_NO_ACCESS;
    return Guarded(
        "ProfSect::SetProps",
        [&]() -> HRESULT
        {
            std::vector<SPropProblem> problems;
            for (ULONG i = 0; i < cValues; ++i)
            {
                const SPropValue& in = lpPropArray[i];
                ULONG type = PROP_TYPE(in.ulPropTag);
                // Error values and identifier 0 are not properties one can set.
                std::optional<PropValue> v;
                // Example: a PT_NULL tag with a nonzero identifier gets MAPI_E_TYPE_NO_SUPPORT,
                // while a PT_ERROR tag or identifier 0 gets MAPI_E_INVALID_PARAMETER; a type
                // PropValue::From cannot convert also gets MAPI_E_TYPE_NO_SUPPORT.
                if (type != PT_ERROR && type != PT_NULL && PROP_ID(in.ulPropTag) != PROP_ID_NULL)
                    v = PropValue::From(in);
                if (!v)
                {
                    SCODE sc = type == PT_ERROR || PROP_ID(in.ulPropTag) == PROP_ID_NULL
                                   ? MAPI_E_INVALID_PARAMETER
                                   : MAPI_E_TYPE_NO_SUPPORT;
                    problems.push_back(SPropProblem{i, in.ulPropTag, sc});
                    // A bad value is reported and skipped; the other values in the same call are
                    // still applied.
                    continue;
                }
                ULONG id = v->Id();
                // Any earlier value with this identifier is dropped from the copy and from the
                // pending sets, whatever its type, and a pending delete of it is cancelled. Each
                // identifier therefore appears at most once and in only one pending list; if the
                // array names an identifier twice, the later value wins.
                std::erase_if(m_props, [id](const PropValue& p) { return p.Id() == id; });
                std::erase_if(m_pendingSet, [id](const PropValue& p) { return p.Id() == id; });
                m_pendingDelete.erase(id);
                m_props.push_back(*v);
                m_pendingSet.push_back(std::move(*v));
            }
            // The valid values are already applied when the problem array is made.
            return MakeProblems(problems, lppProblems);
        },
        kMapiGuard);
}

HRESULT ProfSect::DeleteProps(LPSPropTagArray lpPropTagArray, LPSPropProblemArray* lppProblems)
{
    if (lppProblems)
        *lppProblems = nullptr;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IProfSect::DeleteProps", 0, &hr))
        return hr;
    if (lpPropTagArray == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    if (!m_writable)
        return MAPI_E_NO_ACCESS;
    return Guarded(
        "ProfSect::DeleteProps",
        [&]() -> HRESULT
        {
            std::vector<SPropProblem> problems;
            for (ULONG i = 0; i < lpPropTagArray->cValues; ++i)
            {
                ULONG tag = lpPropTagArray->aulPropTag[i];
                ULONG id = PROP_ID(tag);
                // A property missing from the copy, including one deleted earlier in the same
                // call, is reported as MAPI_E_NOT_FOUND and not queued.
                if (FindById(m_props, tag) == nullptr)
                {
                    problems.push_back(SPropProblem{i, tag, MAPI_E_NOT_FOUND});
                    continue;
                }
                std::erase_if(m_props, [id](const PropValue& p) { return p.Id() == id; });
                std::erase_if(m_pendingSet, [id](const PropValue& p) { return p.Id() == id; });
                // Queued even when the property existed only through an unsaved SetProps, whose
                // pending set was just cancelled; the store sees the delete at the next
                // SaveChanges.
                m_pendingDelete.insert(id);
            }
            return MakeProblems(problems, lppProblems);
        },
        kMapiGuard);
}

} // namespace winplat::mapi
