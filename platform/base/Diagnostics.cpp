#include "platform/base/Diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace winplat
{

namespace
{

// One line is written in one call, so that lines from different threads never interleave.
void WriteLine(const std::string& line) noexcept
{
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string Prefix(std::string_view area, std::string_view call)
{
    std::string line(area);
    line += ": ";
    if (!call.empty())
    {
        line += call;
        line += ": ";
    }
    return line;
}

} // namespace

bool DiagnosticsQuiet() noexcept
{
    // Read at every line, not once: a test silences the layer around the failures it provokes
    // and listens again for the line it checks.
    const char* value = std::getenv("WINPLAT_QUIET");
    return value != nullptr && value[0] == '1';
}

void Diagnose(std::string_view area, std::string_view call, std::string_view what) noexcept
{
    if (DiagnosticsQuiet())
        return;
    try
    {
        std::string line = Prefix(area, call);
        line += what;
        line += '\n';
        WriteLine(line);
    }
    catch (...)
    {
        // Out of memory while reporting: nothing more useful can be done.
    }
}

void DiagnoseV(const char* area, const char* call, const char* format, std::va_list args) noexcept
{
    if (DiagnosticsQuiet())
        return;
    try
    {
        std::va_list copy;
        va_copy(copy, args);
        const int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n < 0)
            return;
        std::string what(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(what.data(), what.size(), format, args);
        what.resize(static_cast<size_t>(n));
        Diagnose(area, call != nullptr ? call : "", what);
    }
    catch (...)
    {
    }
}

void DiagnoseF(const char* area, const char* call, const char* format, ...) noexcept
{
    std::va_list args;
    va_start(args, format);
    DiagnoseV(area, call, format, args);
    va_end(args);
}

} // namespace winplat
