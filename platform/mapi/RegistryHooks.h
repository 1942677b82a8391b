// Hands the base layer's RegFlushKey what it needs of the messaging layer: the profiles to
// write and the fault hook. Installed by every entry point that can touch a profile
// (MAPIInitialize, the profile store, a fault being set).
#pragma once

namespace winplat::mapi
{
void InstallRegistryHooks() noexcept;
} // namespace winplat::mapi
