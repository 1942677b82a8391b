// A UTF-16 string with the framework's operations.
//
// Copies share one buffer until one of them changes (copy on write): a directory name read once can
// sit in the scanner's work list, in a probe and in a result list, on different threads, as one
// allocation. The buffer holds its counts and then its characters; every empty string points at one
// static empty buffer and allocates nothing.
#pragma once

#include "platform/base/WinTypes.h"

#include <atomic>
#include <climits>
#include <string>
#include <string_view>
#include <utility>

class CString
{
public:
    CString() noexcept : m_pszData(Nil()) {}
    CString(const CString& s) : m_pszData(s.m_pszData)
    {
        Data* data = GetData();
        if (data == NilData())
            return;
        // Relaxed: a buffer is locked only while one string owns it, so only that string's own
        // thread can see the lock come or go; a new reference needs no ordering of its own.
        if (data->nRefs.load(std::memory_order_relaxed) == Data::kLocked)
            CopyLocked();
        else
            data->nRefs.fetch_add(1, std::memory_order_relaxed);
    }
    CString(CString&& s) noexcept : m_pszData(std::exchange(s.m_pszData, Nil())) {}
    CString(LPCWSTR psz) : CString() { *this = psz; }
    CString(LPCWSTR pch, int nLength) : CString()
    {
        if (pch != nullptr && nLength > 0)
            Assign(pch, static_cast<size_t>(nLength));
    }
    CString(WCHAR ch, int nRepeat = 1);
    // 8-bit text is taken in the thread's ANSI code page.
    explicit CString(LPCSTR psz);
    explicit CString(const std::u16string& s) : CString(std::u16string_view(s)) {}
    explicit CString(std::u16string_view s) : CString() { Assign(s.data(), s.size()); }
    ~CString() { Release(GetData()); }

    int GetLength() const noexcept { return GetData()->nDataLength; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;
    WCHAR GetAt(int i) const
    {
        CheckIndex(i);
        return m_pszData[i];
    }
    WCHAR operator[](int i) const { return GetAt(i); }
    void SetAt(int i, WCHAR ch);
    LPCWSTR GetString() const noexcept { return m_pszData; }
    operator LPCWSTR() const noexcept { return m_pszData; }
    // A copy of the text, embedded terminators included.
    std::u16string Str() const { return std::u16string(View()); }

    CString& operator=(const CString& s)
    {
        if (s.m_pszData != m_pszData)
            CString(s).Swap(*this);
        return *this;
    }
    CString& operator=(CString&& s) noexcept
    {
        CString(std::move(s)).Swap(*this);
        return *this;
    }
    CString& operator=(LPCWSTR psz)
    {
        const std::u16string_view text = ViewOf(psz);
        Assign(text.data(), text.size());
        return *this;
    }
    CString& operator=(WCHAR ch)
    {
        Assign(&ch, 1);
        return *this;
    }
    CString& operator+=(const CString& s);
    CString& operator+=(LPCWSTR psz)
    {
        const std::u16string_view text = ViewOf(psz);
        Append(text.data(), text.size());
        return *this;
    }
    CString& operator+=(WCHAR ch)
    {
        Append(&ch, 1);
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCWSTR b) { return Concat(a.View(), ViewOf(b)); }
    friend CString operator+(LPCWSTR a, const CString& b) { return Concat(ViewOf(a), b.View()); }
    friend CString operator+(const CString& a, WCHAR b) { return Concat(a.View(), {&b, 1}); }
    friend CString operator+(WCHAR a, const CString& b) { return Concat({&a, 1}, b.View()); }

    friend bool operator==(const CString& a, const CString& b) noexcept
    {
        return a.m_pszData == b.m_pszData || a.View() == b.View();
    }
    friend bool operator==(const CString& a, LPCWSTR b) noexcept { return a.Compare(b) == 0; }
    friend bool operator<(const CString& a, const CString& b) noexcept
    {
        return a.View() < b.View();
    }

    // Ordinal comparison, code unit by code unit.
    int Compare(LPCWSTR psz) const noexcept;
    // Comparison with simple case folding of each character.
    int CompareNoCase(LPCWSTR psz) const noexcept;

    int Find(WCHAR ch, int iStart = 0) const noexcept;
    int Find(LPCWSTR psz, int iStart = 0) const noexcept;
    int ReverseFind(WCHAR ch) const noexcept;
    int FindOneOf(LPCWSTR pszCharSet) const noexcept;

    // The whole text comes back as a copy sharing this string's buffer.
    CString Left(int nCount) const;
    CString Mid(int iFirst) const;
    CString Mid(int iFirst, int nCount) const;
    CString Right(int nCount) const;

    // Returns the new length.
    int Delete(int iIndex, int nCount = 1);
    int Insert(int iIndex, LPCWSTR psz);
    int Insert(int iIndex, WCHAR ch);
    // Returns the number of replacements.
    int Replace(LPCWSTR pszOld, LPCWSTR pszNew);
    int Replace(WCHAR chOld, WCHAR chNew);
    int Remove(WCHAR ch);

    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();

    // printf-style formatting with the directives %d, %i, %u, %x, %X (optionally with l), %s (a
    // wide string), %c and %%. Any other directive is written out as it stands and reported on
    // standard error.
    void Format(LPCWSTR pszFormat, ...);

    // Direct buffer access: GetBuffer gives room for at least nMinLength characters;
    // ReleaseBuffer(-1) takes the length up to the first terminator. Until ReleaseBuffer the buffer
    // belongs to this string alone: copies made meanwhile get buffers of their own.
    LPWSTR GetBuffer(int nMinLength = 0);
    LPWSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);

private:
    // The allocation behind a non-empty string: the counts, then room for nAllocLength characters
    // and a terminator.
    struct Data
    {
        // How many strings share the buffer, or kLocked while GetBuffer's pointer is out (one owner
        // then, whose copies get buffers of their own).
        std::atomic<int> nRefs;
        int nDataLength;
        int nAllocLength;

        static constexpr int kLocked = -1;

        WCHAR* Chars() noexcept { return reinterpret_cast<WCHAR*>(this + 1); }
        // Only one string points here, so it may change the characters in place.
        bool IsOwned() const noexcept
        {
            // Acquire: the reads of the strings that let go of it come before our writes.
            const int refs = nRefs.load(std::memory_order_acquire);
            return refs == 1 || refs == kLocked;
        }
    };
    // What every empty string points at: never written, never counted.
    struct EmptyBuffer
    {
        Data header;
        WCHAR chars[2];
    };
    static constinit inline EmptyBuffer s_empty{};
    // The longest text a buffer holds: its length and its size in bytes fit an int.
    static constexpr size_t kMaxLength = (INT_MAX - sizeof(Data)) / sizeof(WCHAR) - 1;

    static LPWSTR Nil() noexcept { return s_empty.chars; }
    static Data* NilData() noexcept { return &s_empty.header; }
    // Drops one reference; the last one frees the buffer.
    static void Release(Data* data) noexcept
    {
        if (data == NilData())
            return;
        // A buffer nobody else holds needs no read-modify-write: nobody can take a new reference to
        // it but its one owner.
        const int refs = data->nRefs.load(std::memory_order_acquire);
        if (refs == 1 || refs == Data::kLocked ||
            data->nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Free(data);
    }
    // A buffer with one reference, no text and room for nCapacity characters.
    static Data* Allocate(size_t nCapacity);
    static void Free(Data* data) noexcept;
    static std::u16string_view ViewOf(LPCWSTR psz) noexcept
    {
        return psz ? std::u16string_view(psz) : std::u16string_view();
    }
    static CString Concat(std::u16string_view a, std::u16string_view b);
    [[noreturn]] static void ThrowOutOfRange();

    // How a buffer that must grow grows: to the size asked for, or geometrically so that appending
    // in a loop copies each character a bounded number of times.
    enum class Growth
    {
        Exact,
        Amortised
    };

    Data* GetData() const noexcept { return reinterpret_cast<Data*>(m_pszData) - 1; }
    std::u16string_view View() const noexcept
    {
        return {m_pszData, static_cast<size_t>(GetLength())};
    }
    void Swap(CString& other) noexcept { std::swap(m_pszData, other.m_pszData); }
    void CheckIndex(int i) const
    {
        if (static_cast<unsigned>(i) >= static_cast<unsigned>(GetLength()))
            ThrowOutOfRange();
    }

    // Gives this string a buffer of its own for a copy made while its source's buffer is out.
    void CopyLocked();
    // Makes the buffer this string's own with room for nLength characters, keeping the text up to
    // that length; the length itself is left for the caller to set.
    LPWSTR PrepareWrite(size_t nLength, Growth growth = Growth::Exact);
    // Sets the length of a buffer this string owns and terminates the text there.
    void SetLength(size_t nLength) noexcept;
    // The text becomes pch[0, n); pch may point into this string's own buffer.
    void Assign(LPCWSTR pch, size_t n);
    void Append(LPCWSTR pch, size_t n);
    int InsertChars(int iIndex, LPCWSTR pch, size_t n);
    // Takes nCount characters out from nFirst.
    void Shorten(size_t nFirst, size_t nCount);
    void MapChars(WCHAR (*fold)(WCHAR));
    CString Sub(size_t nFirst, size_t nCount) const;
    // Whether p points into this string's buffer, which a change may move or free.
    bool Overlaps(LPCWSTR p) const noexcept;

    LPWSTR m_pszData;
};

namespace winplat
{
std::string ToUtf8(std::u16string_view s);
std::u16string FromUtf8(std::string_view s);
inline std::string ToUtf8(const char16_t* s)
{
    return ToUtf8(std::u16string_view(s ? s : u""));
}
inline std::string ToUtf8(const CString& s)
{
    return ToUtf8(std::u16string_view(s.GetString(), static_cast<size_t>(s.GetLength())));
}
} // namespace winplat
