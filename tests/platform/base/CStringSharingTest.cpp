// Copies of a CString share one buffer until one of them changes. Sharing is seen through
// GetString(): two strings that share a buffer return the same pointer.
#include "platform/base/CString.h"
#include "platform/base/CStringArray.h"

#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The two spaces at each end give the trim cases something to remove. Counting from 0, 'Q' is at
// index 2, the inner space at 7, and the length is 14.
const std::u16string kText = u"  Quill mere  ";

std::u16string Text(const CString& s)
{
    // Str returns the whole text as a u16string, so the tests compare text here and buffers
    // through GetString.
    return s.Str();
}

// Ways of making a string from another one, each of which shares its buffer.
struct CopyCase
{
    const char* name;
    std::function<CString(const CString&)> copy;
};

class CStringCopy : public testing::TestWithParam<CopyCase>
{
};

TEST_P(CStringCopy, SharesTheBufferExceptWhileItIsOut)
{
    CString source = kText.c_str();
    // Every way of copying must leave the copy on the very same buffer as the source.
    CString shared = GetParam().copy(source);
    EXPECT_EQ(shared.GetString(), source.GetString());

    // The buffer is shared with shared, so GetBuffer must first give source a buffer of its own;
    // otherwise the write below would also change shared.
    LPWSTR buffer = source.GetBuffer();
    buffer[2] = u'K';
    // While the buffer is out, writes through it could still come, so a copy made now gets its own
    // buffer holding the text of this moment.
    CString whileOut = GetParam().copy(source);
    EXPECT_NE(whileOut.GetString(), buffer);
    EXPECT_EQ(Text(whileOut), u"  Kuill mere  ");
    buffer[2] = u'T'; // the copy keeps the text it was made with
    EXPECT_EQ(Text(whileOut), u"  Kuill mere  ");
    EXPECT_EQ(Text(shared), kText);

    // ReleaseBuffer makes the buffer shareable again at the same address, and copies made later
    // share it.
    source.ReleaseBuffer();
    EXPECT_EQ(source.GetString(), buffer); // the buffer itself stays
    CString afterwards = GetParam().copy(source);
    EXPECT_EQ(afterwards.GetString(), source.GetString());
    EXPECT_EQ(Text(afterwards), u"  Tuill mere  ");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CStringCopy,
    testing::Values(CopyCase{"CopyConstruct", [](const CString& s) { return CString(s); }},
                    CopyCase{"CopyAssign",
                             [](const CString& s)
                             {
                                 // The target starts with other text, so the assignment has to
                                 // give up a buffer that it already holds.
                                 CString t = u"other";
                                 t = s;
                                 return t;
                             }},
                    CopyCase{"ByValueArgument", [](const CString& s)
                             { return [](CString byValue) { return byValue; }(s); }},
                    CopyCase{"WholeMid", [](const CString& s) { return s.Mid(0); }},
                    CopyCase{"WholeLeft", [](const CString& s) { return s.Left(1000); }},
                    CopyCase{"ArrayAdd",
                             [](const CString& s)
                             {
                                 CStringArray a;
                                 a.Add(s);
                                 return a[0];
                             }},
                    CopyCase{"ArraySetAt",
                             [](const CString& s)
                             {
                                 CStringArray a;
                                 a.Add(u"x");
                                 a.SetAt(0, s);
                                 return a.GetAt(0);
                             }},
                    CopyCase{"ArrayInsertAt",
                             [](const CString& s)
                             {
                                 CStringArray a;
                                 a.Add(u"x");
                                 // InsertAt with a count of 2 puts two copies of s at index 0;
                                 // a[1] is the second copy, and "x" moves to index 2.
                                 a.InsertAt(0, s, 2);
                                 return a[1];
                             }},
                    CopyCase{"ArrayCopyAndAppend",
                             [](const CString& s)
                             {
                                 CStringArray a, b, c;
                                 a.Add(s);
                                 // The text passes through two arrays, by Copy and then by Append,
                                 // and must still be shared at the end.
                                 b.Copy(a);
                                 c.Append(b);
                                 return c[0];
                             }},
                    CopyCase{"ArrayGrowth",
                             [](const CString& s)
                             {
                                 CStringArray a;
                                 a.Add(s);
                                 // The 100 further adds make the array's storage grow; moving its
                                 // elements must keep a[0] on the source's buffer.
                                 for (int i = 0; i < 100; ++i)
                                     a.Add(u"x");
                                 return a[0];
                             }}),
    [](const testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

// Every member that changes the text, with what it makes of kText.
struct ChangeCase
{
    const char* name;
    std::function<void(CString&)> change;
    std::u16string result;
};

class CStringChange : public testing::TestWithParam<ChangeCase>
{
};

// Whichever of two sharing strings changes, the other keeps the text and the buffer.
TEST_P(CStringChange, PartsTheCopyFromTheOriginal)
{
    const ChangeCase& c = GetParam();
    // Each change runs twice, once on the original and once on the copy; whichever side changes
    // must get its own buffer.
    for (const bool changeOriginal : {false, true})
    {
        SCOPED_TRACE(changeOriginal ? "original changed" : "copy changed");
        CString original = kText.c_str();
        CString copy = original;
        ASSERT_EQ(copy.GetString(), original.GetString());
        const LPCWSTR buffer = original.GetString();

        CString& changed = changeOriginal ? original : copy;
        CString& kept = changeOriginal ? copy : original;
        c.change(changed);
        EXPECT_EQ(Text(changed), c.result);
        EXPECT_EQ(Text(kept), kText);
        EXPECT_EQ(kept.GetString(), buffer);
        EXPECT_NE(changed.GetString(), buffer);
        // The changed text must stay terminated at its new length.
        EXPECT_EQ(changed.GetString()[changed.GetLength()], u'\0');
    }
}

// Delete(2, 6) removes "Quill " and leaves "  mere  "; Delete(7, 100) asks for more than remains
// and stops at the end. Insert at 7 goes in before the inner space. ReleaseBuffer(4) without
// GetBuffer cuts the text to 4 characters.
INSTANTIATE_TEST_SUITE_P(
    Members, CStringChange,
    testing::Values(
        ChangeCase{"AssignText", [](CString& s) { s = u"new"; }, u"new"},
        ChangeCase{"AssignChar", [](CString& s) { s = u'n'; }, u"n"},
        ChangeCase{"AssignString", [](CString& s) { s = CString(u"other"); }, u"other"},
        ChangeCase{"AppendString", [](CString& s) { s += CString(u"!"); }, kText + u"!"},
        ChangeCase{"AppendText", [](CString& s) { s += u"!!"; }, kText + u"!!"},
        ChangeCase{"AppendChar", [](CString& s) { s += u'!'; }, kText + u"!"},
        ChangeCase{"SetAt", [](CString& s) { s.SetAt(2, u'K'); }, u"  Kuill mere  "},
        ChangeCase{"Delete", [](CString& s) { s.Delete(2, 6); }, u"  mere  "},
        ChangeCase{"DeleteTail", [](CString& s) { s.Delete(7, 100); }, u"  Quill"},
        ChangeCase{"InsertText", [](CString& s) { s.Insert(7, u"-"); }, u"  Quill- mere  "},
        ChangeCase{"InsertChar", [](CString& s) { s.Insert(0, u'>'); }, u">  Quill mere  "},
        ChangeCase{"ReplaceText", [](CString& s) { s.Replace(u"ll", u"L"); }, u"  QuiL mere  "},
        ChangeCase{"ReplaceChar", [](CString& s) { s.Replace(u'e', u'E'); }, u"  Quill mErE  "},
        ChangeCase{"Remove", [](CString& s) { s.Remove(u' '); }, u"Quillmere"},
        ChangeCase{"MakeUpper", [](CString& s) { s.MakeUpper(); }, u"  QUILL MERE  "},
        ChangeCase{"MakeLower", [](CString& s) { s.MakeLower(); }, u"  quill mere  "},
        ChangeCase{"Trim", [](CString& s) { s.Trim(); }, u"Quill mere"},
        ChangeCase{"TrimLeft", [](CString& s) { s.TrimLeft(); }, u"Quill mere  "},
        ChangeCase{"TrimRight", [](CString& s) { s.TrimRight(); }, u"  Quill mere"},
        ChangeCase{"Format", [](CString& s) { s.Format(u"%s=%d", u"n", 7); }, u"n=7"},
        ChangeCase{"Empty", [](CString& s) { s.Empty(); }, u""},
        ChangeCase{"GetBuffer",
                   [](CString& s)
                   {
                       s.GetBuffer()[2] = u'K';
                       s.ReleaseBuffer();
                   },
                   u"  Kuill mere  "},
        ChangeCase{"GetBufferLonger",
                   [](CString& s)
                   {
                       // GetBuffer(40) gives room for at least 40 characters. The '!' goes over
                       // the old terminator at index 14, and ReleaseBuffer with no length counts
                       // up to the first null.
                       LPWSTR p = s.GetBuffer(40);
                       p[14] = u'!';
                       s.ReleaseBuffer();
                   },
                   kText + u"!"},
        ChangeCase{"GetBufferSetLength",
                   [](CString& s)
                   {
                       // GetBufferSetLength(7) keeps the first 7 characters, "  Quill", and the
                       // write turns index 0 into '>'.
                       s.GetBufferSetLength(7)[0] = u'>';
                       s.ReleaseBuffer(7);
                   },
                   u"> Quill"},
        ChangeCase{"ReleaseBufferShorter", [](CString& s) { s.ReleaseBuffer(4); }, u"  Qu"}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST(CStringSharing, MembersThatChangeNothingKeepTheBufferShared)
{
    const CString original = u"QUILL MERE";
    CString copy = original;
    // None of these calls change the text, so none may part the copy from the original.
    // Replace('Q', 'Q') counts one match but writes nothing. Delete of 0 characters and Insert of
    // "" return the unchanged length 10, and MakeUpper and Trim find nothing to change.
    EXPECT_EQ(copy.Replace(u"XYZ", u"abc"), 0);
    EXPECT_EQ(copy.Replace(u'Z', u'Y'), 0);
    EXPECT_EQ(copy.Replace(u'Q', u'Q'), 1);
    EXPECT_EQ(copy.Remove(u'Z'), 0);
    EXPECT_EQ(copy.Delete(3, 0), 10);
    EXPECT_EQ(copy.Insert(3, u""), 10);
    copy += u"";
    copy.MakeUpper().Trim();
    copy.ReleaseBuffer();
    EXPECT_EQ(copy.GetString(), original.GetString());
}

// Strings whose text points into their own buffer, which the change may move.
TEST(CStringSharing, TextTakenFromTheStringItself)
{
    CString s = u"abc";
    // The appended text is the string itself: "abc" becomes "abcabc".
    s += s;
    EXPECT_EQ(Text(s), u"abcabc");
    // Inserting the whole six-character text of s at 3 gives "abc" + "abcabc" + "abc".
    s.Insert(3, s.GetString());
    EXPECT_EQ(Text(s), u"abcabcabcabc");
    // The text assigned starts at index 9 of the string's own buffer, the last "abc".
    s = s.GetString() + 9;
    EXPECT_EQ(Text(s), u"abc");
    // Replace looks for "bc", the text from index 1, and replaces it with the whole text "abc",
    // giving "a" + "abc".
    s.Replace(s.GetString() + 1, s.GetString());
    EXPECT_EQ(Text(s), u"aabc");
    for (int i = 0; i < 5; ++i)
        s += s.GetString() + s.GetLength() - 1; // the last character, from a buffer that grows
    EXPECT_EQ(Text(s), u"aabcccccc");
}

// Every empty string points at the same static buffer: none of them allocates.
struct EmptyCase
{
    const char* name;
    std::function<CString()> make;
};

class CStringEmpty : public testing::TestWithParam<EmptyCase>
{
};

TEST_P(CStringEmpty, SharesTheOneEmptyBuffer)
{
    const CString made = GetParam().make();
    EXPECT_EQ(made.GetLength(), 0);
    // A default-constructed CString stands for the one static empty buffer; every way of making an
    // empty string must point at it.
    EXPECT_EQ(made.GetString(), CString().GetString());
    EXPECT_EQ(made.GetString()[0], u'\0');
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CStringEmpty,
    testing::Values(EmptyCase{"Default", [] { return CString(); }},
                    EmptyCase{"NullText", [] { return CString(static_cast<LPCWSTR>(nullptr)); }},
                    EmptyCase{"EmptyText", [] { return CString(u""); }},
                    EmptyCase{"NoCharacters", [] { return CString(u"abc", 0); }},
                    EmptyCase{"NoRepeats", [] { return CString(u'x', 0); }},
                    EmptyCase{"EmptyStdString", [] { return CString(std::u16string()); }},
                    EmptyCase{"EmptyAnsi", [] { return CString(""); }},
                    EmptyCase{"Left0", [] { return CString(u"abc").Left(0); }},
                    EmptyCase{"MidPastEnd", [] { return CString(u"abc").Mid(9); }},
                    EmptyCase{"SumOfEmpties", [] { return CString() + CString(); }},
                    EmptyCase{"Emptied",
                              []
                              {
                                  CString s = u"abc";
                                  s.Empty();
                                  return s;
                              }},
                    EmptyCase{"AssignedEmptyText",
                              []
                              {
                                  CString s = u"abc";
                                  s = u"";
                                  return s;
                              }},
                    EmptyCase{"DeletedAll",
                              []
                              {
                                  CString s = u"abc";
                                  s.Delete(0, 3);
                                  return s;
                              }},
                    EmptyCase{"TrimmedAll",
                              []
                              {
                                  CString s = u"   ";
                                  s.Trim();
                                  return s;
                              }},
                    EmptyCase{"RemovedAll",
                              []
                              {
                                  CString s = u"xx";
                                  s.Remove(u'x');
                                  return s;
                              }},
                    EmptyCase{"MovedFrom",
                              []
                              {
                                  // Moving leaves the source empty and back on the static buffer.
                                  CString s = u"abc";
                                  CString t = std::move(s);
                                  return s;
                              }}),
    [](const testing::TestParamInfo<EmptyCase>& info) { return info.param.name; });

TEST(CStringSharing, GetBufferOfAnEmptyStringIsWritable)
{
    CString s;
    LPWSTR p = s.GetBuffer();
    // GetBuffer on an empty string must hand out a writable buffer of its own, never the static
    // one that all empty strings share.
    EXPECT_NE(p, CString().GetString());
    EXPECT_EQ(p[0], u'\0');
    s.ReleaseBuffer();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetString(), CString().GetString()); // the buffer is given back
}

TEST(CStringSharing, AppendingInALoopReallocatesRarely)
{
    CString s;
    int reallocations = 0;
    // The test counts how often the address changes over 100000 appends. Doubling would take about
    // 17 moves, since 2 to the 17th is just over 100000, well under the limit of 40.
    for (int i = 0; i < 100000; ++i)
    {
        const LPCWSTR before = s.GetString();
        s += u'x';
        reallocations += s.GetString() != before;
    }
    EXPECT_EQ(s.GetLength(), 100000);
    EXPECT_LT(reallocations, 40); // geometric growth: about log(n) of them
}

// Threads copy, release and change copies of the same strings at once, as a scan's worker and its
// probes do with directory names. Afterwards every count is back where it was: the first change of
// the source needs no copy. Run under ThreadSanitizer as well.
TEST(CStringSharing, ThreadsCopyAndReleaseTheSameBuffers)
{
    CStringArray names;
    for (int i = 0; i < 8; ++i)
    {
        CString dn;
        dn.Format(u"/o=Corp/ou=Site/cn=Recipients/cn=user%d", i);
        names.Add(dn);
    }
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&names, &mismatches, t]
            {
                // Each round shares a name through an array, a copy and an assignment, then
                // changes two of the copies while other threads hold the same buffer. Sharing and
                // unsharing must keep the counts right under that load.
                for (int round = 0; round < 20000; ++round)
                {
                    const CString& name = names[round % names.GetSize()];
                    CStringArray held;
                    held.Add(name);
                    CString copy = name;
                    CString assigned;
                    assigned = copy;
                    held.Add(assigned + u"  -Failed to open folder.");
                    copy += u'!';
                    assigned.MakeUpper();
                    // A round counts as wrong if the changed copy no longer starts with the name,
                    // or if the held copy differs from it.
                    mismatches[t] += copy.Left(name.GetLength()) != name || held[0] != name;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    // Now only the array holds each name, so SetAt must write in place. A new address means a
    // count was left too high somewhere.
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
    {
        const LPCWSTR buffer = names[i].GetString();
        names[i].SetAt(0, u'\\');
        EXPECT_EQ(names[i].GetString(), buffer) << "a count was lost for name " << i;
    }
}

// Every round hands one new string to each thread, and all change their copies at once. A thread
// whose copy is still shared writes into a buffer of its own; once the others have let go, the last
// holder may write in place, right after their reads of it. Nobody may see another's change, and in
// no round may two threads have written in place. Run under ThreadSanitizer as well.
TEST(CStringSharing, ThreadsChangingCopiesOfOneBufferSeeOnlyTheirOwnChanges)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    // Each round the main thread puts a copy of one new name into every slot. The local name ends
    // before the handout, so the kThreads slots are that buffer's only holders.
    std::vector<CString> slots(kThreads);
    std::vector<std::vector<char>> wroteInPlace(kThreads, std::vector<char>(kRounds, 0));
    std::vector<int> mismatches(kThreads, 0);
    // Both barriers count kThreads + 1 parties, the main thread included, so the slots are written
    // only while every worker waits at a barrier.
    std::barrier handedOut(kThreads + 1);
    std::barrier changed(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    handedOut.arrive_and_wait();
                    // Moving out of the slot leaves this thread's string as its only hold on the
                    // buffer, so the last one to change finds the count at one.
                    CString mine = std::move(slots[static_cast<size_t>(t)]);
                    const LPCWSTR before = mine.GetString();
                    mine.SetAt(0, static_cast<WCHAR>(u'a' + t));
                    // An unchanged address means this thread was the last holder and changed the
                    // buffer in place.
                    wroteInPlace[static_cast<size_t>(t)][static_cast<size_t>(round)] =
                        mine.GetString() == before;
                    CString expected;
                    // The thread's letter replaces '#' at index 0; for example thread 2 in round 5
                    // expects "c=mailbox5".
                    expected.Format(u"%c=mailbox%d", u'a' + t, round);
                    mismatches[static_cast<size_t>(t)] += mine != expected;
                    changed.arrive_and_wait();
                }
            });
    }
    for (int round = 0; round < kRounds; ++round)
    {
        {
            CString name;
            name.Format(u"#=mailbox%d", round);
            for (CString& slot : slots)
                slot = name;
        }
        handedOut.arrive_and_wait();
        changed.arrive_and_wait();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
    for (int round = 0; round < kRounds; ++round)
    {
        int inPlace = 0;
        for (const std::vector<char>& rounds : wroteInPlace)
            inPlace += rounds[static_cast<size_t>(round)];
        // Only one thread per round can have been the last holder, so at most one may have written
        // in place.
        ASSERT_LE(inPlace, 1) << "round " << round;
    }
}

TEST(CStringSharing, IndexOutOfRangeThrowsAndChangesNothing)
{
    const CString original = u"abc";
    CString copy = original;
    // Index 3 of a three-character string and index -1 both throw out_of_range; the failed SetAt
    // must not have unshared the copy.
    EXPECT_THROW(copy.GetAt(3), std::out_of_range);
    EXPECT_THROW(copy.SetAt(-1, u'x'), std::out_of_range);
    EXPECT_EQ(copy.GetString(), original.GetString());
}

TEST(CStringSharing, StrKeepsEmbeddedTerminators)
{
    // The length constructor takes all 3 characters, the embedded null included; Str keeps them,
    // and converting back gives an equal string.
    const CString s(u"a\0b", 3);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.Str(), std::u16string(u"a\0b", 3));
    EXPECT_EQ(CString(s.Str()), s);
}

} // namespace
