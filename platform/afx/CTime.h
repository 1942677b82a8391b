// A point in time, to the second, shown in the local time zone.
#pragma once

#include "platform/base/CString.h"

#include <ctime>

class CTime
{
public:
    CTime() noexcept = default;
    explicit CTime(std::time_t t) noexcept : m_time(t) {}
    static CTime GetCurrentTime() noexcept;
    std::time_t GetTime() const noexcept { return m_time; }
    // strftime's conversions (%d, %m, %Y, %H, %M, %S, ...) in local time.
    CString Format(LPCTSTR pszFormat) const;

private:
    std::time_t m_time = 0;
};
