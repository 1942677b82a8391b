// Text conversions of the platform layer: UTF-8 (well-formed or not), UTF-16 with lone
// surrogates, ISO 8859-1 in a locale of its own and the C locale; and CString::Format with
// every directive it knows, and some it does not. Each result is held against an independent
// reading: the well-formed sequences of UTF-8, one byte per character for Latin-1, printf for
// numbers.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/Utf8Oracle.h"
#include "platform/base/CString.h"
#include "platform/base/CodePage.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <vector>

using namespace winplat;

namespace
{

locale_t g_latin1 = nullptr;

// Code points of UTF-16: pairs joined, a lone surrogate standing for itself.
std::vector<char32_t> CodePoints(std::u16string_view w)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < w.size(); ++i)
    {
        char32_t c = w[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 &&
            w[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
        out.push_back(c);
    }
    return out;
}

bool HasLoneSurrogate(std::u16string_view w)
{
    for (char32_t c : CodePoints(w))
        if (c >= 0xD800 && c <= 0xDFFF)
            return true;
    return false;
}

std::u16string WithoutLoneSurrogates(std::u16string_view w)
{
    std::u16string out;
    for (char32_t c : CodePoints(w))
    {
        if (c >= 0xD800 && c <= 0xDFFF)
            out += u'\xFFFD';
        else if (c >= 0x10000)
        {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c);
    }
    return out;
}

void CheckUtf8(const std::string& bytes)
{
    const std::u16string wide = FromUtf8(bytes);
    FUZZ_CHECK(!HasLoneSurrogate(wide));
    const std::string back = ToUtf8(wide);
    FUZZ_CHECK(qmfuzz::IsWellFormedUtf8(back));
    FUZZ_CHECK(qmfuzz::IsWellFormedUtf8(bytes) == (back == bytes));
    FUZZ_CHECK(FromUtf8(back) == wide);
    // The C locale's code page is UTF-8 too.
    FUZZ_CHECK(AnsiToWide(bytes, CP_UTF8) == wide);
    FUZZ_CHECK(AnsiToWide(bytes, CP_THREAD_ACP) == wide);
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF)
        return;
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    FUZZ_CHECK(n == static_cast<int>(wide.size()));
    std::u16string out(static_cast<size_t>(n), u'\0');
    FUZZ_CHECK(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                   out.data(), n) == n);
    FUZZ_CHECK(out == wide);
}

void CheckUtf16(const std::u16string& wide)
{
    const std::string utf8 = ToUtf8(wide);
    FUZZ_CHECK(qmfuzz::IsWellFormedUtf8(utf8));
    FUZZ_CHECK(FromUtf8(utf8) == WithoutLoneSurrogates(wide));
    FUZZ_CHECK(WideToAnsi(wide, CP_UTF8) == utf8);
    FUZZ_CHECK(WideToAnsi(wide, CP_THREAD_ACP) == utf8);
    if (wide.empty() || wide.size() > 0x7FFFFFFF)
        return;
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    FUZZ_CHECK(n == static_cast<int>(utf8.size()));
}

void CheckLatin1(const std::u16string& wide, const std::string& bytes)
{
    if (g_latin1 == nullptr)
        return;
    const locale_t before = uselocale(g_latin1);
    std::string expected;
    bool substituted = false;
    for (char32_t c : CodePoints(wide))
    {
        expected += c <= 0xFF ? static_cast<char>(c) : '#';
        substituted = substituted || c > 0xFF;
    }
    bool used = false;
    const std::string latin1 = WideToAnsi(wide, CP_THREAD_ACP, &used, '#');
    const std::u16string widened = AnsiToWide(bytes, CP_THREAD_ACP);
    const std::string narrowed = WideToAnsi(widened, CP_THREAD_ACP);
    uselocale(before);
    FUZZ_CHECK(latin1 == expected);
    FUZZ_CHECK(used == substituted);
    FUZZ_CHECK(widened.size() == bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        FUZZ_CHECK(widened[i] == static_cast<unsigned char>(bytes[i]));
    FUZZ_CHECK(narrowed == bytes);
}

// Text without directives of its own.
std::u16string Literal(std::u16string text)
{
    std::erase(text, u'%');
    std::erase(text, u'\0');
    return text;
}

template <typename T> std::u16string Printf(const char* format, T value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

void CheckFormat(qmfuzz::FuzzInput& in)
{
    const std::uint8_t which = in.Byte();
    const std::uint64_t bits = in.U32() | (static_cast<std::uint64_t>(in.U32()) << 32);
    const std::u16string rest = in.Utf16Rest();
    const size_t half = rest.size() / 2;
    const std::u16string prefix = Literal(rest.substr(0, half / 2));
    const std::u16string argument = Literal(rest.substr(half / 2, half - half / 2));
    const std::u16string suffix = Literal(rest.substr(half));

    const auto i = static_cast<int>(bits);
    const auto u = static_cast<unsigned>(bits);
    const auto l = static_cast<long>(bits);
    const auto ul = static_cast<unsigned long>(bits);
    CString s;
    std::u16string directive;
    std::u16string expected;
    auto format = [&](const char16_t* d, auto value, std::u16string result)
    {
        directive = d;
        expected = std::move(result);
        s.Format((prefix + directive + suffix).c_str(), value);
    };
    switch (which % 16)
    {
    case 0:
        format(u"%d", i, Printf("%d", i));
        break;
    case 1:
        format(u"%i", i, Printf("%d", i));
        break;
    case 2:
        format(u"%u", u, Printf("%u", u));
        break;
    case 3:
        format(u"%x", u, Printf("%x", u));
        break;
    case 4:
        format(u"%X", u, Printf("%X", u));
        break;
    case 5:
        format(u"%ld", l, Printf("%ld", l));
        break;
    case 6:
        format(u"%li", l, Printf("%ld", l));
        break;
    case 7:
        format(u"%lu", ul, Printf("%lu", ul));
        break;
    case 8:
        format(u"%lx", ul, Printf("%lx", ul));
        break;
    case 9:
        format(u"%lX", ul, Printf("%lX", ul));
        break;
    case 10:
        format(u"%s", argument.c_str(), argument);
        break;
    case 11:
        format(u"%s", static_cast<const char16_t*>(nullptr), u"(null)");
        break;
    case 12:
        format(u"%c", i, std::u16string(1, static_cast<char16_t>(i)));
        break;
    case 13:
        format(u"%%", 0, u"%");
        break;
    case 14:
        // Unsupported: shown as written, taking no argument.
        format(u"%5d", 0, u"%5d");
        break;
    default:
        format(u"%lq", 0, u"%lq");
        break;
    }
    FUZZ_CHECK(std::u16string(s.GetString(), static_cast<size_t>(s.GetLength())) ==
               prefix + expected + suffix);

    // A directive cut off by the end of the format is shown as it is.
    CString cut;
    cut.Format((prefix + u"%").c_str());
    FUZZ_CHECK(cut.GetString() == prefix + u"%");
    cut.Format((prefix + u"%l").c_str());
    FUZZ_CHECK(cut.GetString() == prefix + u"%l");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A Latin-1 locale of our own: machines rarely have one generated.
    const std::string dir = qmfuzz::FuzzScratch::Dir();
    const std::string command =
        "localedef -i en_US -f ISO-8859-1 " + dir + "/en_US.ISO-8859-1 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
    {
        std::fprintf(stderr, "no Latin-1 locale (localedef failed): its checks are skipped\n");
        return 0;
    }
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ::setenv("LOCPATH", dir.c_str(), 1);
    if (std::setlocale(LC_ALL, "en_US.ISO-8859-1") != nullptr)
        g_latin1 = duplocale(LC_GLOBAL_LOCALE);
    ::unsetenv("LOCPATH");
    std::setlocale(LC_ALL, before.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qmfuzz::FuzzInput in(data, size);
    switch (in.Byte() % 4)
    {
    case 0:
        CheckUtf8(in.Rest());
        break;
    case 1:
        CheckUtf16(in.Utf16Rest());
        break;
    case 2:
    {
        const std::string bytes = in.Rest();
        std::u16string wide;
        for (size_t k = 0; k + 1 < bytes.size(); k += 2)
            wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[k]) |
                                          (static_cast<unsigned char>(bytes[k + 1]) << 8));
        CheckLatin1(wide, bytes);
        break;
    }
    default:
        CheckFormat(in);
        break;
    }
    return 0;
}
