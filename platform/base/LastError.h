// The calling thread's last error, as the layer's calls that report through it set it.
#pragma once

#include "platform/base/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);
