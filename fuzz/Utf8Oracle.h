// An independent reading of UTF-8 for the properties of the text conversions: the well-formed
// byte sequences of the Unicode standard (table 3-7), byte range by byte range.
#pragma once

#include <string_view>

namespace qmfuzz
{

bool IsWellFormedUtf8(std::string_view s) noexcept;

} // namespace qmfuzz
