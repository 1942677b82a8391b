// The directory interfaces' results for an exception inside one of their calls. What throws
// there is the growth of strings and lists, so every exception is reported as out of memory
// (one that is not bad_alloc also gets a diagnostic line).
#pragma once

#include "platform/base/Guarded.h"

namespace winplat::ads
{

inline constexpr GuardResults<HRESULT> kDirectoryGuard{E_OUTOFMEMORY, E_OUTOFMEMORY, "directory"};

} // namespace winplat::ads
