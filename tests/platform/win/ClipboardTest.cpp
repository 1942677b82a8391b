// Global memory and the clipboard, by their documented rules.
#include "platform/win/Automation.h"
#include "platform/win/Windows.h"
#include "tests/util/GuiTest.h"

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

HGLOBAL TextBlock(const std::u16string& text)
{
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    auto* p = static_cast<char16_t*>(GlobalLock(h));
    std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(h);
    return h;
}

TEST(GlobalMemory, AMoveableBlockKeepsItsHandleAndContentWhileItGrows)
{
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 4u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0); // zeroed
    p[0] = 'a';
    EXPECT_FALSE(GlobalUnlock(h)); // no lock left
    // Grown step by step, far past its first size: the same handle, the old bytes kept.
    for (SIZE_T size = 5; size < 100000; size += 997)
    {
        ASSERT_EQ(GlobalReAlloc(h, size, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
        EXPECT_EQ(GlobalSize(h), size);
        p = static_cast<unsigned char*>(GlobalLock(h));
        EXPECT_EQ(p[0], 'a');
        EXPECT_EQ(p[size - 1], 0); // the added bytes are zeroed
        GlobalUnlock(h);
    }
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);      // gone
    EXPECT_EQ(GlobalLock(h), nullptr); // and not usable
    EXPECT_EQ(GlobalFree(h), h);       // a second free fails
}

TEST(GlobalMemory, BlocksGrownToMegabytesKeepEveryByte)
{
    // Past a megabyte a block is stored differently; its bytes and handle must not notice.
    std::vector<unsigned char> expected;
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1000);
    ASSERT_NE(h, nullptr);
    expected.assign(1000, 0);
    for (SIZE_T size = 1000; size < (SIZE_T{9} << 20); size = size * 17 / 10)
    {
        ASSERT_EQ(GlobalReAlloc(h, size, GMEM_MOVEABLE | GMEM_ZEROINIT), h) << size;
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        expected.resize(size, 0);
        ASSERT_EQ(std::memcmp(p, expected.data(), size), 0) << "at " << size;
        for (SIZE_T i = size / 2; i < size; i += 4093)
            p[i] = expected[i] = static_cast<unsigned char>(i % 251 + 1);
        GlobalUnlock(h);
    }
    EXPECT_EQ(GlobalFree(h), nullptr);

    // A fixed block moved into megabytes: its new handle is its new address, the bytes kept.
    const HGLOBAL fixed = GlobalAlloc(GPTR, 3);
    ASSERT_NE(fixed, nullptr);
    std::memcpy(fixed, "abc", 3);
    const HGLOBAL moved = GlobalReAlloc(fixed, SIZE_T{3} << 20, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(GlobalLock(moved), static_cast<void*>(moved));
    EXPECT_EQ(std::memcmp(moved, "abc", 3), 0);
    EXPECT_EQ(GlobalSize(moved), SIZE_T{3} << 20);
    EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST(GlobalMemory, LocksNestAndAFixedBlockIsItsOwnAddress)
{
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    GlobalLock(h);
    GlobalLock(h);
    EXPECT_TRUE(GlobalUnlock(h)); // still locked once
    // A locked block does not move.
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE), nullptr);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE), h);
    GlobalFree(h);

    const HGLOBAL fixed = GlobalAlloc(GPTR, 8);
    EXPECT_EQ(GlobalLock(fixed), static_cast<void*>(fixed));
    // Growing a fixed block needs leave to move it; it then comes back under a new address.
    EXPECT_EQ(GlobalReAlloc(fixed, 1 << 16, 0), nullptr);
    const HGLOBAL moved = GlobalReAlloc(fixed, 1 << 16, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(GlobalSize(moved), 1u << 16);
    EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST(GlobalMemory, ACeilingMakesAllocationsFail)
{
    winplat::automation::SetGlobalMemoryLimit(100);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 200), nullptr);
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 60);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalReAlloc(h, 120, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(h), 60u); // unchanged by the failure
    winplat::automation::SetGlobalMemoryLimit(0);
    EXPECT_EQ(GlobalReAlloc(h, 120, GMEM_MOVEABLE), h);
    GlobalFree(h);
}

TEST(Clipboard, CallsNeedTheClipboardOpenByAWindow)
{
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    const HGLOBAL h = TextBlock(u"x");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), nullptr);
    // Opened without a window, emptying leaves no owner, and no data can be set.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), nullptr);
    EXPECT_TRUE(CloseClipboard());
    GlobalFree(h); // never taken: still ours
}

TEST(Clipboard, TextGoesToTheDesktopAndTheClipboardOwnsTheBlock)
{
    const auto owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    const HGLOBAL h = TextBlock(u"ExchangeDN\r\n/o=Corp/cn=J\u00fcrgen \u5f20\r\n");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), h);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(QApplication::clipboard()->text().toStdU16String(),
              u"ExchangeDN\r\n/o=Corp/cn=J\u00fcrgen \u5f20\r\n");
    EXPECT_EQ(GetClipboardOwner(), owner);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));

    // The next emptying frees the block the clipboard took.
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));

    // Another program's text is read as a block of its own.
    QApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    const HANDLE read = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(static_cast<HGLOBAL>(read)))),
              u"from elsewhere");
    GlobalUnlock(static_cast<HGLOBAL>(read));
    EXPECT_TRUE(CloseClipboard());
}

TEST(Clipboard, MegabytesOfTextArriveWhole)
{
    std::u16string text;
    for (int i = 0; text.size() < (size_t{3} << 20); ++i)
        text += u"/o=Corp/cn=Recipients/cn=\u00e9l\u00e8ve" + std::u16string(1, u'a' + i % 26) +
                u"\r\n";
    const auto owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    const HGLOBAL h = TextBlock(text);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), h);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(QApplication::clipboard()->text().toStdU16String() == text);
    ASSERT_TRUE(OpenClipboard(owner));
    const HANDLE read = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(std::u16string(
                    static_cast<const char16_t*>(GlobalLock(static_cast<HGLOBAL>(read)))) == text);
    GlobalUnlock(static_cast<HGLOBAL>(read));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_TRUE(CloseClipboard());
}

TEST(Clipboard, OpenFailsWhileAnotherWindowOrThreadHoldsIt)
{
    const auto first = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));
    const auto second = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x2000));
    ASSERT_TRUE(OpenClipboard(first));
    EXPECT_TRUE(OpenClipboard(first)); // the holder itself may open again
    EXPECT_FALSE(OpenClipboard(second));
    std::atomic<int> fromThread{-1};
    std::thread other([&] { fromThread = OpenClipboard(nullptr); });
    other.join();
    EXPECT_EQ(fromThread.load(), FALSE);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(second));
    EXPECT_TRUE(CloseClipboard());
}

TEST(Clipboard, FromAWorkerThread)
{
    std::atomic<bool> done{false};
    std::atomic<bool> ok{false};
    const auto owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    std::thread worker(
        [&]
        {
            const HGLOBAL h = TextBlock(u"from a worker");
            ok = OpenClipboard(owner) && EmptyClipboard() &&
                 SetClipboardData(CF_UNICODETEXT, h) == h && CloseClipboard();
            done = true;
        });
    // The desktop's clipboard is reached on this thread, which keeps serving meanwhile.
    EXPECT_TRUE(guitest::WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(ok.load());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("from a worker"));
}

} // namespace
