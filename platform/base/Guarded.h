// The one place where an exception becomes an interface's result: a COM-style method never lets
// one escape to its caller. Out of memory gives the interface's own "not enough memory" code;
// anything else gives its "call failed" code and a diagnostic line naming the call.
#pragma once

#include "platform/base/Diagnostics.h"
#include "platform/base/WinTypes.h"

#include <exception>
#include <new>

namespace winplat
{

struct GuardResults
{
    HRESULT outOfMemory = E_OUTOFMEMORY;
    HRESULT failed = E_FAIL;
};

template <typename F>
HRESULT Guarded(const char* call, F&& body, GuardResults results = {}) noexcept
{
    try
    {
        return body();
    }
    catch (const std::bad_alloc&)
    {
        return results.outOfMemory;
    }
    catch (const std::exception& e)
    {
        Diagnose("layer", call, e.what());
    }
    catch (...)
    {
        Diagnose("layer", call, "ended with an exception");
    }
    return results.failed;
}

} // namespace winplat
