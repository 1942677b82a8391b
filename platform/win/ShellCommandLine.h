// Command lines as Windows writes and reads them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace winplat
{

// One argument, quoted only when it must be (blanks, tabs, quotation marks, or empty), with
// backslashes doubled before a quotation mark as the C runtime reads them back.
std::u16string QuoteWindowsArgument(std::u16string_view arg);

// The command line's first word as process creation reads it: up to the closing quotation
// mark when it starts with one, else up to the first blank or tab. `rest` gets what follows.
std::u16string SplitProgram(std::u16string_view line, std::u16string_view& rest);

// The arguments after the program, as the C runtime splits them: blanks separate; quotation
// marks group and are removed; 2n backslashes before a quotation mark are n backslashes, 2n+1
// are n and a literal quotation mark; two quotation marks inside a quoted part are one.
std::vector<std::u16string> SplitWindowsArguments(std::u16string_view args);

} // namespace winplat
