#include "platform/base/Registry.h"

#include "platform/base/PlatformConfig.h"

#include <atomic>

namespace winplat
{

namespace
{

std::atomic<bool (*)(LONG*) noexcept> g_fault{nullptr};
std::atomic<LONG (*)() noexcept> g_flushCurrentUser{nullptr};

} // namespace

void SetRegistryHooks(RegistryHooks hooks) noexcept
{
    g_fault.store(hooks.fault);
    g_flushCurrentUser.store(hooks.flushCurrentUser);
}

std::optional<std::string> CurrentUserValue(std::string_view keyPath, std::string_view valueName)
{
    const auto config = PlatformConfig::Current();
    if (config == nullptr)
        return std::nullopt;
    return config->Get("HKEY_CURRENT_USER\\" + std::string(keyPath), valueName);
}

} // namespace winplat

LONG RegFlushKey(HKEY hKey) noexcept
{
    LONG result = ERROR_SUCCESS;
    if (auto fault = winplat::g_fault.load(); fault != nullptr && fault(&result))
        return result;
    const auto classesRoot = reinterpret_cast<HKEY>(ULONG_PTR{0x80000000u});
    if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_USERS || hKey == classesRoot)
        return ERROR_SUCCESS; // nothing of the machine's is kept here
    if (hKey != HKEY_CURRENT_USER)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    auto flush = winplat::g_flushCurrentUser.load();
    return flush != nullptr ? flush() : ERROR_SUCCESS;
}
