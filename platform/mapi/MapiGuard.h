// The messaging interfaces' results for an exception inside one of their methods.
#pragma once

#include "platform/base/Guarded.h"
#include "platform/mapi/MapiDefs.h"

namespace winplat::mapi
{

inline constexpr GuardResults<HRESULT> kMapiGuard{MAPI_E_NOT_ENOUGH_MEMORY, MAPI_E_CALL_FAILED,
                                                  "messaging"};

} // namespace winplat::mapi
