/*
 * Shared helpers: NotSupported logs the refused operation under messaging and returns
 * MAPI_E_NO_SUPPORT, LogProblem forwards printf-style arguments to that log, and NoExtendedError
 * clears an error out-pointer.
 */
#include "platform/mapi/NotSupported.h"
#include "platform/base/Diagnostics.h"
#include "platform/mapi/MapiDefs.h"

#include <cstdarg>

namespace winplat::mapi
{

HRESULT NotSupported(const char* operation) noexcept
{
    DiagnoseF("messaging", nullptr, "%s is not supported", operation);
    return MAPI_E_NO_SUPPORT;
}

void LogProblem(const char* format, ...) noexcept
{
    std::va_list args;
    va_start(args, format);
    DiagnoseV("messaging", nullptr, format, args);
    va_end(args);
}

} // namespace winplat::mapi

namespace winplat::mapi
{

// Takes void* so any error pointer type fits; null gives MAPI_E_INVALID_PARAMETER.
HRESULT NoExtendedError(void* lppMAPIError) noexcept
{
    if (lppMAPIError == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *static_cast<void**>(lppMAPIError) = nullptr;
    return S_OK;
}

} // namespace winplat::mapi
