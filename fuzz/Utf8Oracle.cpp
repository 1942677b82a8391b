#include "fuzz/Utf8Oracle.h"

namespace qmfuzz
{

bool IsWellFormedUtf8(std::string_view s) noexcept
{
    auto in = [](unsigned char c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
    for (size_t i = 0; i < s.size();)
    {
        const auto b = static_cast<unsigned char>(s[i]);
        auto at = [&](size_t k) -> unsigned char
        { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
        size_t len = 0;
        if (b <= 0x7F)
            len = 1;
        else if (in(b, 0xC2, 0xDF))
            len = in(at(1), 0x80, 0xBF) ? 2 : 0;
        else if (b == 0xE0)
            len = in(at(1), 0xA0, 0xBF) && in(at(2), 0x80, 0xBF) ? 3 : 0;
        else if (in(b, 0xE1, 0xEC) || in(b, 0xEE, 0xEF))
            len = in(at(1), 0x80, 0xBF) && in(at(2), 0x80, 0xBF) ? 3 : 0;
        else if (b == 0xED)
            len = in(at(1), 0x80, 0x9F) && in(at(2), 0x80, 0xBF) ? 3 : 0;
        else if (b == 0xF0)
            len = in(at(1), 0x90, 0xBF) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
        else if (in(b, 0xF1, 0xF3))
            len = in(at(1), 0x80, 0xBF) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
        else if (b == 0xF4)
            len = in(at(1), 0x80, 0x8F) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

} // namespace qmfuzz
