/*
 * Implements profile administration over a shared ProfileStore. MAPIAdminProfiles checks that MAPI
 * is initialized and that no flags are set, opens the store and wraps it in a ProfAdmin;
 * AdminServices passes the same store to every MsgServiceAdmin it makes. GetProfileTable copies
 * the current profile names into an in-memory table. CreateProfile, DeleteProfile and
 * AdminServices turn the name into wide text, validate it and hand it to the store. Copying,
 * renaming, passwords and default profiles are refused with MAPI_E_NO_SUPPORT.
 */
#include "platform/mapi/ProfAdmin.h"

#include "platform/mapi/MapiApi.h"
#include "platform/mapi/MapiGuard.h"
#include "platform/mapi/MapiInit.h"
#include "platform/mapi/MemoryTable.h"
#include "platform/mapi/MsgServiceAdmin.h"
#include "platform/mapi/NotSupported.h"

namespace winplat::mapi
{

namespace
{

// Flag values defined here for the masks below.
constexpr ULONG MAPI_DEFAULT_SERVICES = 0x00000001;
constexpr ULONG MAPI_DIALOG = 0x00000008;
constexpr ULONG kCreateFlags = MAPI_DEFAULT_SERVICES | MAPI_DIALOG | MAPI_UNICODE;
// AdminServices accepts the CreateProfile flags except MAPI_DEFAULT_SERVICES.
constexpr ULONG kAdminServicesFlags = MAPI_DIALOG | MAPI_UNICODE;

} // namespace

ProfAdmin::ProfAdmin(std::shared_ptr<ProfileStore> store) : m_store(std::move(store)) {}

HRESULT ProfAdmin::Create(std::shared_ptr<ProfileStore> store, LPPROFADMIN* lppProfAdmin) noexcept
{
    return Guarded(
        "ProfAdmin::Create",
        [&]() -> HRESULT
        {
            *lppProfAdmin = new ProfAdmin(std::move(store));
            return S_OK;
        },
        kMapiGuard);
}

HRESULT ProfAdmin::GetLastError(HRESULT, ULONG, LPMAPIERROR* lppMAPIError)
{
    return NoExtendedError(lppMAPIError);
}

HRESULT ProfAdmin::GetProfileTable(ULONG ulFlags, LPMAPITABLE* lppTable)
{
    // A null out-pointer is rejected before the hook runs, so no preset result is returned for it.
    if (lppTable == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IProfAdmin::GetProfileTable", ulFlags, &hr))
        return hr;
    // Only MAPI_UNICODE is allowed.
    if ((ulFlags & ~MAPI_UNICODE) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    return Guarded(
        "ProfAdmin::GetProfileTable",
        [&]() -> HRESULT
        {
            std::vector<std::u16string> names;
            if (HRESULT r = m_store->ListProfiles(&names); FAILED(r))
                return r;
            auto rows = std::make_shared<std::vector<Row>>();
            // Instance keys count from 1 in listing order: with names A and B the rows get keys 1
            // and 2, each holding sizeof key bytes. The rows are a copy, so the table does not
            // follow later changes to the store.
            LONG key = 0;
            for (std::u16string& name : names)
            {
                ++key;
                rows->push_back(Row{PropValue::Wide(PR_DISPLAY_NAME_W, std::move(name)),
                                    PropValue::Bool(PR_DEFAULT_PROFILE, false),
                                    PropValue::Binary(PR_INSTANCE_KEY, &key, sizeof key)});
            }
            // Row values are always wide; the flag picks PR_DISPLAY_NAME_W or PR_DISPLAY_NAME_A as
            // the name column and tells the table which form to give.
            const bool unicode = (ulFlags & MAPI_UNICODE) != 0;
            TableOptions options;
            options.unicode = unicode;
            options.columns = {unicode ? PR_DISPLAY_NAME_W : PR_DISPLAY_NAME_A, PR_DEFAULT_PROFILE,
                               PR_INSTANCE_KEY};
            return MemoryTable::Create(std::move(rows), std::move(options), lppTable);
        },
        kMapiGuard);
}

HRESULT ProfAdmin::CreateProfile(LPSTR lpszProfileName, LPSTR, ULONG_PTR, ULONG ulFlags)
{
    return Guarded(
        "ProfAdmin::CreateProfile",
        [&]() -> HRESULT
        {
            // ArgText reads the name as wide or narrow text according to ulFlags; the hook
            // receives it as UTF-8.
            std::u16string name = ArgText(lpszProfileName, ulFlags);
            HRESULT hr = S_OK;
            if (MapiFaults::Hit("IProfAdmin::CreateProfile", ulFlags, &hr, WideToUtf8(name)))
                return hr;
            if (lpszProfileName == nullptr)
                return MAPI_E_INVALID_PARAMETER;
            if ((ulFlags & ~kCreateFlags) != 0)
                return MAPI_E_UNKNOWN_FLAGS;
            // Any further rule on the name belongs to the store, whose HRESULT is returned
            // unchanged.
            return m_store->CreateProfile(name);
        },
        kMapiGuard);
}

HRESULT ProfAdmin::DeleteProfile(LPSTR lpszProfileName, ULONG ulFlags)
{
    return Guarded(
        "ProfAdmin::DeleteProfile",
        [&]() -> HRESULT
        {
            std::u16string name = ArgText(lpszProfileName, ulFlags);
            HRESULT hr = S_OK;
            if (MapiFaults::Hit("IProfAdmin::DeleteProfile", ulFlags, &hr, WideToUtf8(name)))
                return hr;
            if (lpszProfileName == nullptr)
                return MAPI_E_INVALID_PARAMETER;
            if ((ulFlags & ~MAPI_UNICODE) != 0)
                return MAPI_E_UNKNOWN_FLAGS;
            return m_store->DeleteProfile(name);
        },
        kMapiGuard);
}

HRESULT ProfAdmin::ChangeProfilePassword(LPSTR, LPSTR, LPSTR, ULONG)
{
    return NotSupported("IProfAdmin::ChangeProfilePassword");
}

HRESULT ProfAdmin::CopyProfile(LPSTR, LPSTR, LPSTR, ULONG_PTR, ULONG)
{
    return NotSupported("IProfAdmin::CopyProfile");
}

HRESULT ProfAdmin::RenameProfile(LPSTR, LPSTR, LPSTR, ULONG_PTR, ULONG)
{
    return NotSupported("IProfAdmin::RenameProfile");
}

HRESULT ProfAdmin::SetDefaultProfile(LPSTR, ULONG)
{
    return NotSupported("IProfAdmin::SetDefaultProfile");
}

HRESULT ProfAdmin::AdminServices(LPSTR lpszProfileName, LPSTR, ULONG_PTR, ULONG ulFlags,
                                 LPSERVICEADMIN* lppServiceAdmin)
{
    // Cleared before Guarded runs, so every failure below leaves the pointer null.
    if (lppServiceAdmin == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *lppServiceAdmin = nullptr;
    return Guarded(
        "ProfAdmin::AdminServices",
        [&]() -> HRESULT
        {
            std::u16string name = ArgText(lpszProfileName, ulFlags);
            HRESULT hr = S_OK;
            if (MapiFaults::Hit("IProfAdmin::AdminServices", ulFlags, &hr, WideToUtf8(name)))
                return hr;
            if (lpszProfileName == nullptr)
                return MAPI_E_INVALID_PARAMETER;
            if ((ulFlags & ~kAdminServicesFlags) != 0)
                return MAPI_E_UNKNOWN_FLAGS;
            std::int64_t id = 0;
            // The name is resolved to the profile's numeric id now; the MsgServiceAdmin works by
            // that id and shares m_store.
            if (HRESULT r = m_store->FindProfile(name, &id); FAILED(r))
                return r;
            return MsgServiceAdmin::Create(m_store, id, lppServiceAdmin);
        },
        kMapiGuard);
}

} // namespace winplat::mapi

using namespace winplat::mapi;

HRESULT MAPIAdminProfiles(ULONG ulFlags, LPPROFADMIN* lppProfAdmin) noexcept
{
    if (lppProfAdmin == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *lppProfAdmin = nullptr;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("MAPIAdminProfiles", ulFlags, &hr))
        return hr;
    // Checked after the hook and before the flags, so an uninitialized library reports
    // MAPI_E_NOT_INITIALIZED even when the flags are bad.
    if (!IsInitialized())
        return MAPI_E_NOT_INITIALIZED;
    if (ulFlags != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    std::shared_ptr<ProfileStore> store;
    // ProfileStore::Open runs on each call; if it fails, no ProfAdmin is made and its error is
    // returned.
    if (HRESULT r = ProfileStore::Open(&store); FAILED(r))
        return r;
    return ProfAdmin::Create(std::move(store), lppProfAdmin);
}
