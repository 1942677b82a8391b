// Atomic reads and writes of a 32-bit integer that threads share without a lock.
#pragma once

#include "platform/base/SafePoint.h"
#include "platform/base/WinTypes.h"

// Each is a call into the layer, so a suspended thread stops here as at any other call.
inline LONG InterlockedExchange(LONG volatile* Target, LONG Value) noexcept
{
    winplat::SafePoint();
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}

inline LONG InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange,
                                       LONG Comparand) noexcept
{
    winplat::SafePoint();
    // The reading idiom (exchange what is there for itself) changes nothing: a load gives the
    // same answer without taking the value's cache line from the threads that read it too.
    if (Exchange == Comparand)
        return __atomic_load_n(Destination, __ATOMIC_SEQ_CST);
    __atomic_compare_exchange_n(Destination, &Comparand, Exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return Comparand;
}

// Both return the value after the change.
inline LONG InterlockedIncrement(LONG volatile* Addend) noexcept
{
    winplat::SafePoint();
    return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}

inline LONG InterlockedDecrement(LONG volatile* Addend) noexcept
{
    winplat::SafePoint();
    return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
