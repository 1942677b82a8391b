// Start and end of the messaging subsystem.
#include "platform/mapi/MapiInit.h"
#include "platform/mapi/MapiApi.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/RegistryHooks.h"

#include <mutex>

namespace
{

struct InitState
{
    std::mutex mutex;
    // The number of successful MAPIInitialize calls not yet matched by MAPIUninitialize; nested
    // starts stack.
    long count = 0;
};

InitState& TheInit()
{
    static InitState state;
    return state;
}

// Any flag bit outside these makes MAPIInitialize fail with MAPI_E_UNKNOWN_FLAGS.
constexpr ULONG kKnownInitFlags = MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT | MAPI_NT_SERVICE;

} // namespace

HRESULT MAPIInitialize(LPVOID lpMapiInit) noexcept
{
    winplat::mapi::InstallRegistryHooks();
    const auto* init = static_cast<const MAPIINIT_0*>(lpMapiInit);
    HRESULT hr = S_OK;
    // The fault check comes before validation, so an armed fault replaces even a version error.
    // The logged flags are those of init, or 0 when init is null.
    if (winplat::mapi::MapiFaults::Hit("MAPIInitialize", init ? init->ulFlags : 0, &hr))
        return hr;
    // A null init is accepted and counts as a start with default settings.
    if (init != nullptr && init->ulVersion != MAPI_INIT_VERSION)
        return MAPI_E_VERSION;
    if (init != nullptr && (init->ulFlags & ~kKnownInitFlags) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    InitState& s = TheInit();
    std::lock_guard lock(s.mutex);
    ++s.count;
    return S_OK;
}

void MAPIUninitialize() noexcept
{
    HRESULT ignored = S_OK;
    (void)winplat::mapi::MapiFaults::Hit("MAPIUninitialize", 0, &ignored);
    InitState& s = TheInit();
    std::lock_guard lock(s.mutex);
    // An end without a start is harmless: callers may tear down unconditionally.
    if (s.count > 0)
        --s.count;
}

namespace winplat::mapi
{

bool IsInitialized() noexcept
{
    InitState& s = TheInit();
    std::lock_guard lock(s.mutex);
    // True while at least one start is not yet matched by an end.
    return s.count > 0;
}

long MapiFaults::InitCount()
{
    InitState& s = TheInit();
    std::lock_guard lock(s.mutex);
    return s.count;
}

} // namespace winplat::mapi
