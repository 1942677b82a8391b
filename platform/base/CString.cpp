/*
 * Implements a reference-counted UTF-16 string and UTF-8 conversion. Each buffer has a header of
 * counts (references, length, capacity) followed by the characters. Copies share a buffer, and an
 * empty string points at a shared empty buffer (Nil) instead of allocating. Most edits call
 * PrepareWrite for a buffer this string alone owns, with room for the asked length, then call
 * SetLength to record the length and write the terminator. GetBuffer and GetBufferSetLength mark
 * the buffer locked so that Empty keeps it, and ReleaseBuffer unlocks it and fixes the final
 * length. Extracting and editing methods clamp their int positions and counts instead of failing.
 */
#include "platform/base/CString.h"

#include "platform/base/CodePage.h"
#include "platform/base/Diagnostics.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace
{

// Simple one-to-one case mapping for the scripts a directory name is likely to use.
char16_t FoldLower(char16_t c) noexcept
{
    // ASCII letters take the fast path. Every other code unit below 0x80 is returned unchanged by
    // the next test.
    if (c >= u'A' && c <= u'Z')
        return c + 0x20;
    if (c < 0x80)
        return c;
    // Latin-1 capitals sit 0x20 below their small letters; the multiplication sign in that block
    // has no case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    // Latin Extended-A pairs each capital with the next code unit. The parity of the capital flips
    // across the block, so the first pairs have even capitals, the middle run has odd ones, and so
    // on. For example, 0x100 gives 0x101, and 0x139 (odd run) gives 0x13A.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
        c != 0x17F)
    {
        bool evenUpper = (c < 0x139) || (c >= 0x14A && c < 0x179);
        if (evenUpper)
            return (c % 2 == 0) ? c + 1 : c;
        return (c % 2 == 1) ? c + 1 : c;
    }
    // Greek capitals lie 0x20 below their small letters. 0x3A2 is unassigned, so it is skipped.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 0x20;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    // The Cyrillic capitals 0x400 to 0x40F have their small letters 0x50 higher, at 0x450 to
    // 0x45F.
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

// Maps a code unit to upper case by inverting FoldLower, so the two functions always agree.
char16_t FoldUpper(char16_t c) noexcept
{
    if (c >= u'a' && c <= u'z')
        return c - 0x20;
    if (c < 0x80)
        return c;
    // Tries the three offsets that FoldLower uses and keeps the candidate that folds back to c.
    // For example, for 0x101: 0xE1 folds to itself, but 0x100 folds to 0x101, so the result is
    // 0x100. Likewise 0x450 gives 0x400 through the 0x50 offset.
    for (char16_t up : {char16_t(c - 0x20), char16_t(c - 1), char16_t(c - 0x50)})
    {
        if (up != c && FoldLower(up) == c)
            return up;
    }
    return c;
}

bool IsSpace(char16_t c) noexcept
{
    // Covers space, tab through carriage return, no-break space, ideographic space and line
    // separator.
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0 || c == 0x3000 || c == 0x2028;
}

// Turns an int position or count into a size_t in the range [0, hi]. For example, Clamp(-3, 5) is
// 0 and Clamp(9, 5) is 5.
size_t Clamp(int v, size_t hi) noexcept
{
    return v < 0 ? 0 : std::min(static_cast<size_t>(v), hi);
}

using Traits = std::char_traits<WCHAR>;

} // namespace

// Returns a buffer with one reference, length 0 and room for nCapacity characters plus the
// terminator.
CString::Data* CString::Allocate(size_t nCapacity)
{
    static_assert(offsetof(EmptyBuffer, chars) == sizeof(Data),
                  "the empty string's characters follow its counts as in every buffer");
    // A request above kMaxLength throws std::length_error before any memory is taken.
    if (nCapacity > kMaxLength)
        throw std::length_error("CString: text too long");
    // A single allocation holds both the header and the characters, so Chars() is the memory just
    // past the Data object.
    void* p = ::operator new(sizeof(Data) + (nCapacity + 1) * sizeof(WCHAR));
    auto* data = new (p) Data;
    data->nRefs.store(1, std::memory_order_relaxed);
    data->nDataLength = 0;
    data->nAllocLength = static_cast<int>(nCapacity);
    data->Chars()[0] = 0;
    return data;
}

// Pairs with Allocate: the header is destroyed in place and the raw block goes back to operator
// delete.
void CString::Free(Data* data) noexcept
{
    data->~Data();
    ::operator delete(data);
}

CString::CString(WCHAR ch, int nRepeat) : CString()
{
    // A zero or negative count leaves the string empty, pointing at Nil.
    if (nRepeat <= 0)
        return;
    const auto n = static_cast<size_t>(nRepeat);
    // On a fresh string, PrepareWrite allocates exactly n characters.
    Traits::assign(PrepareWrite(n), n, ch);
    SetLength(n);
}

CString::CString(LPCSTR psz) : CString()
{
    if (psz)
    {
        // The narrow text is read in the ANSI code page. A null pointer leaves the string empty.
        const std::u16string wide = winplat::AnsiToWide(psz, CP_ACP);
        Assign(wide.data(), wide.size());
    }
}

void CString::ThrowOutOfRange()
{
    throw std::out_of_range("CString: index out of range");
}

// Gives this string a buffer of its own that holds its current text, exactly sized. The buffer
// m_pszData pointed at before is neither released nor changed here.
void CString::CopyLocked()
{
    const auto n = static_cast<size_t>(GetLength());
    if (n == 0)
    {
        m_pszData = Nil();
        return;
    }
    Data* data = Allocate(n);
    Traits::copy(data->Chars(), m_pszData, n);
    m_pszData = data->Chars();
    SetLength(n);
}

bool CString::Overlaps(LPCWSTR p) const noexcept
{
    // std::less gives a total order even for pointers into unrelated arrays, which plain < does
    // not guarantee.
    const std::less<LPCWSTR> before;
    // True when p lies anywhere in this string's buffer, including the terminator slot. Text taken
    // from there could move or be freed by a reallocation.
    return !before(p, m_pszData) && before(p, m_pszData + GetData()->nAllocLength + 1);
}

// Returns a buffer this string alone owns with room for nLength characters. The first min(nLength,
// old length) characters are kept. The recorded length is that kept count, so callers must call
// SetLength afterwards.
LPWSTR CString::PrepareWrite(size_t nLength, Growth growth)
{
    Data* old = GetData();
    const bool owned = old != NilData() && old->IsOwned();
    const auto capacity = static_cast<size_t>(old->nAllocLength);
    // A buffer owned outright that is already big enough is written in place, with no copy.
    if (owned && nLength <= capacity)
        return m_pszData;
    // A shared buffer is copied at the size asked for: most copies are never appended to.
    size_t room = nLength;
    // Growing an owned buffer adds half its capacity plus 8, capped at kMaxLength. For example, a
    // capacity of 10 asked for 11 gets room for 23, so repeated appends reallocate only now and
    // then.
    if (owned && growth == Growth::Amortised)
        room = std::max(nLength, std::min(capacity + capacity / 2 + 8, kMaxLength));
    // A new buffer; a lock of the old one ends with it, as the pointer handed out did.
    Data* data = Allocate(room);
    const size_t keep = std::min(nLength, static_cast<size_t>(old->nDataLength));
    Traits::copy(data->Chars(), m_pszData, keep);
    m_pszData = data->Chars();
    SetLength(keep);
    // The reference to the old buffer is dropped only after its text has been copied out.
    Release(old);
    return m_pszData;
}

// Requires nLength to be no more than the capacity. The terminator goes in the slot Allocate
// reserved past the last character.
void CString::SetLength(size_t nLength) noexcept
{
    GetData()->nDataLength = static_cast<int>(nLength);
    m_pszData[nLength] = 0;
}

void CString::Assign(LPCWSTR pch, size_t n)
{
    // Assigning nothing gives the buffer back rather than keeping an empty one.
    if (n == 0)
    {
        Empty();
        return;
    }
    Data* old = GetData();
    if (old != NilData() && old->IsOwned() && n <= static_cast<size_t>(old->nAllocLength))
    {
        // A move rather than a copy, because pch may point into this very buffer and the ranges
        // can overlap.
        Traits::move(m_pszData, pch, n);
        SetLength(n);
        return;
    }
    // Copied before the old buffer goes: pch may point into it.
    Data* data = Allocate(n);
    Traits::copy(data->Chars(), pch, n);
    m_pszData = data->Chars();
    SetLength(n);
    Release(old);
}

void CString::Append(LPCWSTR pch, size_t n)
{
    if (n == 0)
        return;
    // PrepareWrite may free the buffer pch points into, so such text is first copied to a
    // temporary and appended from there. The recursive call then no longer overlaps.
    if (Overlaps(pch))
    {
        const std::u16string own(pch, n);
        Append(own.data(), n);
        return;
    }
    const auto length = static_cast<size_t>(GetLength());
    Traits::copy(PrepareWrite(length + n, Growth::Amortised) + length, pch, n);
    SetLength(length + n);
}

// Inserts n characters at a position clamped to [0, length] and returns the new length. An index
// past the end appends.
int CString::InsertChars(int iIndex, LPCWSTR pch, size_t n)
{
    if (n == 0)
        return GetLength();
    if (Overlaps(pch))
    {
        const std::u16string own(pch, n);
        return InsertChars(iIndex, own.data(), n);
    }
    const auto length = static_cast<size_t>(GetLength());
    const size_t at = Clamp(iIndex, length);
    LPWSTR p = PrepareWrite(length + n, Growth::Amortised);
    // Shifts the tail right before filling the gap. For example, "abc" with "XY" at 1 moves "bc"
    // to index 3, then writes "XY" at 1 to give "aXYbc".
    Traits::move(p + at + n, p + at, length - at);
    Traits::copy(p + at, pch, n);
    SetLength(length + n);
    return GetLength();
}

// Removes nCount characters starting at nFirst. Callers keep nFirst + nCount within the length.
void CString::Shorten(size_t nFirst, size_t nCount)
{
    const std::u16string_view text = View();
    if (nCount == 0)
        return;
    if (nCount == text.size())
    {
        Empty();
        return;
    }
    // A shared buffer must not be edited. The copy is built while this string still holds its
    // reference, so the text views stay valid until the assignment.
    if (!GetData()->IsOwned())
    {
        // What is left goes straight into a buffer of its own size.
        *this = Concat(text.substr(0, nFirst), text.substr(nFirst + nCount));
        return;
    }
    // In an owned buffer, the tail is moved left over the removed span.
    Traits::move(m_pszData + nFirst, m_pszData + nFirst + nCount, text.size() - nFirst - nCount);
    SetLength(text.size() - nCount);
}

CString CString::Sub(size_t nFirst, size_t nCount) const
{
    // The whole string is returned as a copy that shares this buffer.
    if (nFirst == 0 && nCount == static_cast<size_t>(GetLength()))
        return *this;
    return CString(View().substr(nFirst, nCount));
}

// Builds a + b in a buffer sized exactly for the two. Two empty inputs give an empty string with
// no allocation.
CString CString::Concat(std::u16string_view a, std::u16string_view b)
{
    CString joined;
    const size_t n = a.size() + b.size();
    if (n == 0)
        return joined;
    LPWSTR p = joined.PrepareWrite(n);
    Traits::copy(p, a.data(), a.size());
    Traits::copy(p + a.size(), b.data(), b.size());
    joined.SetLength(n);
    return joined;
}

CString operator+(const CString& a, const CString& b)
{
    // Adding nothing is a copy, and copies share.
    if (b.IsEmpty())
        return a;
    if (a.IsEmpty())
        return b;
    return CString::Concat(a.View(), b.View());
}

CString& CString::operator+=(const CString& s)
{
    // An empty string takes the other's buffer rather than a copy of its text.
    if (GetData() == NilData())
        return *this = s;
    Append(s.m_pszData, static_cast<size_t>(s.GetLength()));
    return *this;
}

void CString::Empty() noexcept
{
    Data* data = GetData();
    if (data == NilData())
        return;
    // The buffer handed out by GetBuffer stays valid until ReleaseBuffer.
    if (data->nRefs.load(std::memory_order_relaxed) == Data::kLocked)
    {
        SetLength(0);
        return;
    }
    m_pszData = Nil();
    Release(data);
}

void CString::SetAt(int i, WCHAR ch)
{
    CheckIndex(i);
    // PrepareWrite at the current length unshares a shared buffer first, so other copies keep the
    // old character.
    PrepareWrite(static_cast<size_t>(GetLength()))[i] = ch;
}

int CString::Compare(LPCWSTR psz) const noexcept
{
    int r = View().compare(ViewOf(psz));
    // Compares UTF-16 code units in order and reduces the result to -1, 0 or 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Folds each code unit with FoldLower before comparing. When one string is a prefix of the other,
// the shorter sorts first. For example, "ab" against "ABC" gives -1.
int CString::CompareNoCase(LPCWSTR psz) const noexcept
{
    const std::u16string_view self = View();
    const std::u16string_view other = ViewOf(psz);
    size_t n = std::min(self.size(), other.size());
    for (size_t i = 0; i < n; ++i)
    {
        char16_t a = FoldLower(self[i]);
        char16_t b = FoldLower(other[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (self.size() == other.size())
        return 0;
    return self.size() < other.size() ? -1 : 1;
}

int CString::Find(WCHAR ch, int iStart) const noexcept
{
    // A start at or past the end finds nothing.
    if (iStart < 0 || iStart >= GetLength())
        return -1;
    size_t p = View().find(ch, static_cast<size_t>(iStart));
    return p == std::u16string_view::npos ? -1 : static_cast<int>(p);
}

int CString::Find(LPCWSTR psz, int iStart) const noexcept
{
    // Unlike the character search, a start equal to the length is allowed. An empty needle there
    // is found at that position, so "abc" searched from 3 returns 3.
    if (psz == nullptr || iStart < 0 || iStart > GetLength())
        return -1;
    size_t p = View().find(psz, static_cast<size_t>(iStart));
    return p == std::u16string_view::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(WCHAR ch) const noexcept
{
    size_t p = View().rfind(ch);
    return p == std::u16string_view::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(LPCWSTR pszCharSet) const noexcept
{
    if (pszCharSet == nullptr)
        return -1;
    // Returns the first position holding any character of the set, or -1 when there is none or the
    // set is null.
    size_t p = View().find_first_of(pszCharSet);
    return p == std::u16string_view::npos ? -1 : static_cast<int>(p);
}

// Left, Mid and Right clamp their arguments to the text, so out-of-range values shorten the result
// instead of failing. For example, "hello".Mid(-1, 2) is "he", and Right(10) is the whole string,
// shared.
CString CString::Left(int nCount) const
{
    return Sub(0, Clamp(nCount, View().size()));
}

CString CString::Mid(int iFirst) const
{
    const size_t first = Clamp(iFirst, View().size());
    return Sub(first, View().size() - first);
}

CString CString::Mid(int iFirst, int nCount) const
{
    const size_t first = Clamp(iFirst, View().size());
    return Sub(first, Clamp(nCount, View().size() - first));
}

CString CString::Right(int nCount) const
{
    const size_t n = Clamp(nCount, View().size());
    return Sub(View().size() - n, n);
}

// Clamps both arguments and returns the new length. For example, "hello".Delete(3, 10) removes 2
// characters and returns 3.
int CString::Delete(int iIndex, int nCount)
{
    const size_t at = Clamp(iIndex, View().size());
    Shorten(at, Clamp(nCount, View().size() - at));
    return GetLength();
}

int CString::Insert(int iIndex, LPCWSTR psz)
{
    const std::u16string_view text = ViewOf(psz);
    return InsertChars(iIndex, text.data(), text.size());
}

int CString::Insert(int iIndex, WCHAR ch)
{
    // ch is a local copy, so it never overlaps the buffer and InsertChars uses it directly.
    return InsertChars(iIndex, &ch, 1);
}

int CString::Replace(LPCWSTR pszOld, LPCWSTR pszNew)
{
    const std::u16string_view from = ViewOf(pszOld);
    const std::u16string_view to = ViewOf(pszNew);
    const std::u16string_view text = View();
    // An empty pattern matches nothing and leaves the text unchanged.
    if (from.empty())
        return 0;
    // Matches left to right, none overlapping the one before; a replacement is never searched.
    size_t count = 0;
    // The first pass only counts matches, so the exact result length is known before allocating.
    for (size_t p = text.find(from); p != std::u16string_view::npos;
         p = text.find(from, p + from.size()))
        ++count;
    if (count == 0)
        return 0;
    // The new length is the old one minus the removed text plus the inserted text. For example,
    // replacing "X" with "YY" in "aXbXc" gives 5 - 2 + 4 = 7.
    const size_t length = text.size() - count * from.size() + count * to.size();
    // Built in a buffer of its own: the old and new texts may point into this string.
    CString result;
    LPWSTR out = result.PrepareWrite(length);
    size_t done = 0;
    for (size_t p = text.find(from); p != std::u16string_view::npos;
         p = text.find(from, p + from.size()))
    {
        // Copies the unmatched text before the match, then the replacement. done is where the next
        // unmatched run starts.
        out = Traits::copy(out, text.data() + done, p - done) + (p - done);
        out = Traits::copy(out, to.data(), to.size()) + to.size();
        done = p + from.size();
    }
    Traits::copy(out, text.data() + done, text.size() - done);
    result.SetLength(length);
    *this = std::move(result);
    return static_cast<int>(count);
}

int CString::Replace(WCHAR chOld, WCHAR chNew)
{
    const std::u16string_view text = View();
    const size_t first = text.find(chOld);
    if (first == std::u16string_view::npos)
        return 0;
    const auto count = static_cast<int>(std::count(text.begin() + first, text.end(), chOld));
    // Replacing a character with itself only counts. A shared buffer then stays shared.
    if (chOld != chNew)
    {
        LPWSTR p = PrepareWrite(text.size());
        std::replace(p + first, p + GetLength(), chOld, chNew);
    }
    return count;
}

int CString::Remove(WCHAR ch)
{
    const std::u16string_view text = View();
    const size_t first = text.find(ch);
    if (first == std::u16string_view::npos)
        return 0;
    const auto count = static_cast<int>(std::count(text.begin() + first, text.end(), ch));
    // When every character is ch, the buffer is given back instead of being kept empty.
    if (static_cast<size_t>(count) == text.size())
    {
        Empty();
        return count;
    }
    LPWSTR p = PrepareWrite(text.size());
    // std::remove compacts the kept characters to the front; SetLength then cuts off the rest. For
    // example, removing '-' from "a-b-" counts 2 and leaves "ab".
    std::remove(p + first, p + GetLength(), ch);
    SetLength(static_cast<size_t>(GetLength() - count));
    return count;
}

void CString::MapChars(WCHAR (*fold)(WCHAR))
{
    const std::u16string_view text = View();
    // Finds the first character the fold would change. An unchanged string is neither copied nor
    // unshared.
    const auto first =
        std::find_if(text.begin(), text.end(), [&](char16_t c) { return fold(c) != c; });
    if (first == text.end())
        return;
    LPWSTR p = PrepareWrite(text.size());
    for (size_t i = static_cast<size_t>(first - text.begin()); i < static_cast<size_t>(GetLength());
         ++i)
        p[i] = fold(p[i]);
}

CString& CString::MakeUpper()
{
    MapChars(FoldUpper);
    return *this;
}

CString& CString::MakeLower()
{
    MapChars(FoldLower);
    return *this;
}

CString& CString::Trim()
{
    // Trimming the right side first leaves TrimLeft less text to move.
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft()
{
    const std::u16string_view text = View();
    // A string of nothing but spaces gives a count equal to its length, so Shorten empties it.
    const auto it = std::find_if(text.begin(), text.end(), [](char16_t c) { return !IsSpace(c); });
    Shorten(0, static_cast<size_t>(it - text.begin()));
    return *this;
}

CString& CString::TrimRight()
{
    const std::u16string_view text = View();
    size_t keep = text.size();
    while (keep > 0 && IsSpace(text[keep - 1]))
        --keep;
    Shorten(keep, text.size() - keep);
    return *this;
}

LPWSTR CString::GetBuffer(int nMinLength)
{
    const auto length = static_cast<size_t>(GetLength());
    // The length never shrinks below the current text. Asking for less still returns the whole
    // buffer, with its length as it was.
    return GetBufferSetLength(static_cast<int>(std::max(length, Clamp(nMinLength, kMaxLength))));
}

LPWSTR CString::GetBufferSetLength(int nLength)
{
    const auto length = static_cast<size_t>(GetLength());
    // An oversized request becomes kMaxLength + 1, which reaches Allocate's length check and
    // throws. A negative request gives length 0.
    const size_t n = Clamp(nLength, kMaxLength + 1);
    LPWSTR p = PrepareWrite(n);
    if (n > length)
        Traits::assign(p + length, n - length, 0);
    SetLength(n);
    // Ours alone now (PrepareWrite saw to it), so no other string reads the count.
    GetData()->nRefs.store(Data::kLocked, std::memory_order_relaxed);
    return p;
}

void CString::ReleaseBuffer(int nNewLength)
{
    Data* data = GetData();
    // Unlocking restores the single reference that GetBufferSetLength had ensured.
    if (data->nRefs.load(std::memory_order_relaxed) == Data::kLocked)
        data->nRefs.store(1, std::memory_order_relaxed);
    const std::u16string_view text = View();
    const size_t length =
        nNewLength < 0 ? std::min(text.find(u'\0'), text.size()) : Clamp(nNewLength, text.size());
    // An empty text gives its buffer back, whatever GetBuffer made room for.
    if (length == 0)
        Empty();
    else
        Shorten(length, text.size() - length);
}

void CString::Format(LPCWSTR pszFormat, ...)
{
    std::u16string out;
    va_list args;
    va_start(args, pszFormat);
    // Appends value in the given base, with a minus sign for negative signed values; unsigned
    // types never take the sign. The digits are produced least significant first and inserted at
    // the front, so 255 in base 16 upper case becomes "FF".
    auto number = [&out](auto value, unsigned base, bool upper)
    {
        const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        const bool negative = value < 0;
        // Through the unsigned type, so that the most negative value converts too.
        auto magnitude = static_cast<std::make_unsigned_t<decltype(value)>>(value);
        if (negative)
            magnitude = 0 - magnitude;
        std::u16string text;
        do
        {
            text.insert(text.begin(), static_cast<char16_t>(digits[magnitude % base]));
            magnitude /= base;
        } while (magnitude != 0);
        if (negative)
            out += u'-';
        out += text;
    };
    // Only %d, %i, %u, %x, %X, %s, %c and %%, with an optional l, are understood. No width,
    // precision or flags are parsed, and a null format gives an empty string.
    for (LPCWSTR p = pszFormat ? pszFormat : u""; *p != 0; ++p)
    {
        if (*p != u'%')
        {
            out += *p;
            continue;
        }
        const LPCWSTR start = p++;
        const bool isLong = *p == u'l';
        if (isLong)
            ++p;
        switch (*p)
        {
        case u'd':
        case u'i':
            if (isLong)
                number(va_arg(args, long), 10, false);
            else
                number(va_arg(args, int), 10, false);
            break;
        case u'u':
        case u'x':
        case u'X':
        {
            const unsigned base = *p == u'u' ? 10 : 16;
            if (isLong)
                number(va_arg(args, unsigned long), base, *p == u'X');
            else
                number(va_arg(args, unsigned), base, *p == u'X');
            break;
        }
        case u's':
            // %s takes a UTF-16 string pointer. A null pointer prints "(null)".
            if (LPCWSTR s = va_arg(args, LPCWSTR))
                out += s;
            else
                out += u"(null)";
            break;
        case u'c':
            // A character passed through ... arrives promoted to int, so it is read as int.
            out += static_cast<char16_t>(va_arg(args, int));
            break;
        case u'%':
            out += u'%';
            break;
        default:
            // Not supported here: left visible rather than guessed at.
            winplat::DiagnoseF("CString::Format", nullptr, "unsupported directive in \"%s\"",
                               winplat::ToUtf8(pszFormat).c_str());
            // The directive is copied through as written. A format ending in a lone "%" (as in
            // "100%") copies just the "%". p then steps back so that the loop's increment lands on
            // the terminator and ends the loop.
            out.append(start, p - start + (*p != 0 ? 1 : 0));
            if (*p == 0)
                --p;
            break;
        }
    }
    va_end(args);
    // The whole text is assigned at once, so an empty result empties the string.
    Assign(out.data(), out.size());
}

namespace winplat
{

// Encodes UTF-16 as UTF-8. The reserve is only a lower bound, as non-ASCII characters take two to
// four bytes.
std::string ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF)
        {
            // Joins a high and low surrogate into one code point. For example, D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
        {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (c < 0x80)
        {
            out += static_cast<char>(c);
        }
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Decodes UTF-8 to UTF-16, replacing each byte that cannot start a valid sequence with U+FFFD.
std::u16string FromUtf8(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size())
    {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t c = 0;
        size_t len = 0;
        char32_t min = 0;
        if (b < 0x80)
        {
            c = b;
            len = 1;
        }
        else if ((b & 0xE0) == 0xC0)
        {
            c = b & 0x1F;
            len = 2;
            min = 0x80;
        }
        else if ((b & 0xF0) == 0xE0)
        {
            c = b & 0x0F;
            len = 3;
            min = 0x800;
        }
        else if ((b & 0xF8) == 0xF0)
        {
            c = b & 0x07;
            len = 4;
            min = 0x10000;
        }
        // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up set no length and fail here, as
        // does a sequence cut short by the end of the input.
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k)
        {
            auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cb & 0x3F);
        }
        // Rejects overlong forms (C0 80 decodes to 0, below the minimum of 0x80), values above
        // 0x10FFFF and encoded surrogates.
        if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok)
        {
            out += char16_t(0xFFFD);
            // Only one byte is skipped, so decoding resumes at the next byte and a valid character
            // after a broken one is still read.
            ++i;
            continue;
        }
        i += len;
        if (c >= 0x10000)
        {
            // Code points above 0xFFFF are split into a high and a low surrogate, which reverses
            // the joining in ToUtf8.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
        {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace winplat
