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

// R is the interface's result type: HRESULT for COM-style calls, a Win32 status for the others.
template <typename R = HRESULT> struct GuardResults
{
    R outOfMemory;
    R failed;
    // The area named on the diagnostic line.
    const char* area = "layer";
};

template <typename R, typename F>
R Guarded(const char* call, F&& body, GuardResults<R> results) noexcept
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
        Diagnose(results.area, call, e.what());
    }
    catch (...)
    {
        Diagnose(results.area, call, "ended with an exception");
    }
    return results.failed;
}

template <typename F> HRESULT Guarded(const char* call, F&& body) noexcept
{
    return Guarded(call, body, GuardResults<HRESULT>{E_OUTOFMEMORY, E_FAIL});
}

} // namespace winplat
