// The messaging profiles are the per-user configuration this layer keeps: a flush of
// HKEY_CURRENT_USER writes them to disk, and the "RegFlushKey" fault applies to it.
#include "platform/mapi/RegistryHooks.h"

#include "platform/base/Registry.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/ProfileStore.h"

namespace winplat::mapi
{

namespace
{

bool FlushFault(LONG* result) noexcept
{
    HRESULT hr = S_OK;
    if (!MapiFaults::Hit("RegFlushKey", 0, &hr))
        return false;
    *result = static_cast<LONG>(HRESULT_CODE(hr));
    return true;
}

LONG FlushProfiles() noexcept
{
    std::shared_ptr<ProfileStore> store;
    if (FAILED(ProfileStore::Open(&store)) || FAILED(store->Flush()))
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    return ERROR_SUCCESS;
}

} // namespace

void InstallRegistryHooks() noexcept
{
    SetRegistryHooks({&FlushFault, &FlushProfiles});
}

} // namespace winplat::mapi
