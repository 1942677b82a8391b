// Registry key handles and the per-user and per-machine roots. (HKEY_CLASSES_ROOT and the
// reading calls come with the window system's shell services.)
#pragma once

#include "platform/base/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(ULONG_PTR{0x80000001u});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(ULONG_PTR{0x80000002u});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(ULONG_PTR{0x80000003u});

constexpr DWORD ERROR_INVALID_HANDLE = 6;

// Writes every change made under the key to disk before it returns. Nothing of the machine's
// is kept here; what is kept per user (the messaging profiles) is written by the layer that
// keeps it, through the hooks below.
LONG RegFlushKey(HKEY hKey) noexcept;

namespace winplat
{

// Installed by the layer that keeps configuration under HKEY_CURRENT_USER (the messaging layer,
// whose profiles it is). Each may be null.
struct RegistryHooks
{
    // Asked first on every flush: true ends the call with *result (a test's injected fault).
    bool (*fault)(LONG* result) noexcept = nullptr;
    // Writes the per-user configuration to disk.
    LONG (*flushCurrentUser)() noexcept = nullptr;
};

// Replaces the hooks; safe to call again and from any thread.
void SetRegistryHooks(RegistryHooks hooks) noexcept;

// A per-user value as the user set it, in the platform configuration's section named after the
// key ("[HKEY_CURRENT_USER\Software\Maker\Program\Settings]"); nullopt when it is not set.
// The key's path is compared without regard to case, as the registry's.
std::optional<std::string> CurrentUserValue(std::string_view keyPath, std::string_view valueName);

} // namespace winplat
