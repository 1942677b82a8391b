#include "platform/win/WinVer.h"

#include "platform/base/CString.h"
#include "platform/win/Module.h"
#include "platform/win/Resources.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace
{

using winplat::Resources;
using winplat::VersionResource;

// The block: a header, one entry per string, then the strings' text (UTF-16, each with its
// terminating null). Offsets count bytes from the start of the block.
constexpr DWORD kBlockMagic = 0x49564D51;
// The string table's one translation: U.S. English, Unicode (code page 1200).
constexpr WORD kLanguage = 0x0409;
constexpr WORD kCodePage = 1200;

struct BlockHeader
{
    DWORD magic;
    DWORD size;
    VS_FIXEDFILEINFO fixed;
    DWORD translation;
    DWORD stringCount;
};

struct StringEntry
{
    DWORD keyOffset;
    DWORD valueOffset;
    DWORD valueLength; // characters, the terminating null included
};

DWORD BlockSize(const VersionResource& v)
{
    size_t size = sizeof(BlockHeader) + v.strings.size() * sizeof(StringEntry);
    for (const auto& [key, value] : v.strings)
        size += (key.size() + 1 + value.size() + 1) * sizeof(char16_t);
    return static_cast<DWORD>(size);
}

DWORD High(const WORD (&v)[4], int first)
{
    return (static_cast<DWORD>(v[first]) << 16) | v[first + 1];
}

// The registered version resource, when the file is the running program's own.
const VersionResource* VersionOf(LPCWSTR filename)
{
    const winplat::ResourceTable* table = Resources();
    if (filename == nullptr || *filename == 0 || table == nullptr || table->version.strings.empty())
        return nullptr;
    std::error_code ec;
    const bool own = std::filesystem::equivalent(
        std::filesystem::path(winplat::ToUtf8(filename)),
        std::filesystem::path(winplat::ToUtf8(winplat::ModulePath())), ec);
    return own && !ec ? &table->version : nullptr;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// Splits "\a\b\c" into its parts; empty parts (doubled or trailing backslashes) are dropped.
std::vector<std::u16string_view> PathParts(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t end = std::min(path.find(u'\\', start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::u16string TranslationName()
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    const DWORD value = (static_cast<DWORD>(kLanguage) << 16) | kCodePage;
    std::u16string name(8, u'0');
    for (int i = 0; i < 8; ++i)
        name[i] = kHex[(value >> (28 - 4 * i)) & 0xF];
    return name;
}

} // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle)
{
    if (lpdwHandle != nullptr)
        *lpdwHandle = 0;
    const VersionResource* v = VersionOf(lptstrFilename);
    return v ? BlockSize(*v) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData)
{
    const VersionResource* v = VersionOf(lptstrFilename);
    if (v == nullptr || lpData == nullptr || dwLen < BlockSize(*v))
        return FALSE;
    auto* block = static_cast<unsigned char*>(lpData);

    BlockHeader header{};
    header.magic = kBlockMagic;
    header.size = BlockSize(*v);
    header.fixed.dwSignature = VS_FFI_SIGNATURE;
    header.fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    header.fixed.dwFileVersionMS = High(v->fileVersion, 0);
    header.fixed.dwFileVersionLS = High(v->fileVersion, 2);
    header.fixed.dwProductVersionMS = High(v->productVersion, 0);
    header.fixed.dwProductVersionLS = High(v->productVersion, 2);
    header.fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    header.fixed.dwFileOS = VOS_NT_WINDOWS32;
    header.fixed.dwFileType = VFT_APP;
    header.translation = (static_cast<DWORD>(kCodePage) << 16) | kLanguage;
    header.stringCount = static_cast<DWORD>(v->strings.size());
    std::memcpy(block, &header, sizeof(header));

    size_t entryAt = sizeof(BlockHeader);
    size_t textAt = entryAt + v->strings.size() * sizeof(StringEntry);
    const auto putText = [&](std::u16string_view text)
    {
        const size_t at = textAt;
        std::memcpy(block + at, text.data(), text.size() * sizeof(char16_t));
        const char16_t nul = 0;
        std::memcpy(block + at + text.size() * sizeof(char16_t), &nul, sizeof(nul));
        textAt += (text.size() + 1) * sizeof(char16_t);
        return static_cast<DWORD>(at);
    };
    for (const auto& [key, value] : v->strings)
    {
        StringEntry entry{};
        entry.keyOffset = putText(key);
        entry.valueOffset = putText(value);
        entry.valueLength = static_cast<DWORD>(value.size() + 1);
        std::memcpy(block + entryAt, &entry, sizeof(entry));
        entryAt += sizeof(entry);
    }
    return TRUE;
}

BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen)
{
    if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr)
        return FALSE;
    const auto* block = static_cast<const unsigned char*>(pBlock);
    BlockHeader header;
    std::memcpy(&header, block, sizeof(header));
    if (header.magic != kBlockMagic)
        return FALSE;
    auto* base = const_cast<unsigned char*>(block);
    const auto answer = [&](size_t offset, UINT length)
    {
        *lplpBuffer = base + offset;
        if (puLen != nullptr)
            *puLen = length;
        return TRUE;
    };

    const std::vector<std::u16string_view> parts = PathParts(lpSubBlock);
    if (parts.empty())
        return answer(offsetof(BlockHeader, fixed), sizeof(VS_FIXEDFILEINFO));
    if (parts.size() == 2 && EqualsNoCase(parts[0], u"VarFileInfo") &&
        EqualsNoCase(parts[1], u"Translation"))
        return answer(offsetof(BlockHeader, translation), sizeof(DWORD));
    if (parts.size() != 3 || !EqualsNoCase(parts[0], u"StringFileInfo") ||
        !EqualsNoCase(parts[1], TranslationName()))
        return FALSE;
    for (DWORD i = 0; i < header.stringCount; ++i)
    {
        StringEntry entry;
        std::memcpy(&entry, block + sizeof(BlockHeader) + i * sizeof(StringEntry), sizeof(entry));
        const auto* key = reinterpret_cast<const char16_t*>(block + entry.keyOffset);
        if (EqualsNoCase(key, parts[2]))
            return answer(entry.valueOffset, entry.valueLength);
    }
    return FALSE;
}
