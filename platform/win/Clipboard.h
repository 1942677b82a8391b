// The clipboard: the desktop's own, so that other programs paste what is put there.
#pragma once

#include "platform/win/GlobalMemory.h"
#include "platform/win/WinUser.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

// One window (or, with null, one thread) has the clipboard open at a time: opening fails while
// another window or thread of this program holds it open. Any thread.
BOOL OpenClipboard(HWND hWndNewOwner) noexcept;
BOOL CloseClipboard() noexcept;
// Only while open: empties the desktop's clipboard and makes the opening window its owner.
BOOL EmptyClipboard() noexcept;
// Only while open and after EmptyClipboard by a window: CF_UNICODETEXT (UTF-16 up to its zero)
// or CF_TEXT (ANSI code page) from a global block, which the clipboard owns from then on and
// frees at the next EmptyClipboard. Returns hMem, or null on failure (the caller keeps hMem).
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) noexcept;
// Only while open: the desktop clipboard's text as a global block that the clipboard owns.
HANDLE GetClipboardData(UINT uFormat) noexcept;
BOOL IsClipboardFormatAvailable(UINT format) noexcept;
// The window that emptied the clipboard last, while its content is still ours.
HWND GetClipboardOwner() noexcept;
