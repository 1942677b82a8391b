// The layer's one way of telling a developer about a problem: a line on standard error naming
// the area, the call and what went wrong. WINPLAT_QUIET=1 silences every line (tests and
// benchmarks that provoke failures on purpose set it); it is read for every line.
#pragma once

#include <cstdarg>
#include <string_view>

namespace winplat
{

// Whether WINPLAT_QUIET=1 is set now.
bool DiagnosticsQuiet() noexcept;

// "<area>: <call>: <what>", or "<area>: <what>" when call is empty.
void Diagnose(std::string_view area, std::string_view call, std::string_view what) noexcept;

// The same with a printf-style text.
void DiagnoseF(const char* area, const char* call, const char* format, ...) noexcept
    __attribute__((format(printf, 3, 4)));
void DiagnoseV(const char* area, const char* call, const char* format, std::va_list args) noexcept;

} // namespace winplat
