// Global memory blocks, as the clipboard takes them.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>

struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Null when the memory cannot be had. A moveable block is reached through GlobalLock; a fixed
// block's handle is its address.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) noexcept;
// A moveable block keeps its handle. Growing a block reserves room ahead, so a block enlarged
// step by step is copied only a few times overall. GMEM_ZEROINIT zeroes the added bytes.
// Null when the memory cannot be had: the block is then unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) noexcept;
LPVOID GlobalLock(HGLOBAL hMem) noexcept;
// Nonzero while the block is still locked.
BOOL GlobalUnlock(HGLOBAL hMem) noexcept;
// Null on success, else the handle.
HGLOBAL GlobalFree(HGLOBAL hMem) noexcept;
// The size asked for, 0 for an invalid handle.
SIZE_T GlobalSize(HGLOBAL hMem) noexcept;
