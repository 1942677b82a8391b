/*
 * Keeps global memory blocks in one map keyed by handle and guarded by a mutex, with a running
 * total of reserved bytes that is checked against an optional limit set through automation. A
 * fixed block is keyed by the address of its data, and a moveable block by a counter value, so
 * GlobalLock only has to return the data pointer. Lock counts are kept for moveable blocks alone,
 * and a locked block cannot grow. Each entry point holds the heap mutex for its whole run.
 */
#include "platform/win/GlobalMemory.h"

#include "platform/base/Diagnostics.h"
#include "platform/win/Automation.h"
#include "platform/win/BlockBytes.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace winplat
{

namespace
{

// Size and capacity part once a block has grown ahead or shrunk. The heap's reserved total counts
// capacity, not size.
struct Block
{
    BlockBytes data;
    SIZE_T size = 0;     // what the owner asked for
    SIZE_T capacity = 0; // what is reserved
    UINT lockCount = 0;
    bool moveable = false;
};

struct Heap
{
    std::mutex mutex;
    std::map<std::uintptr_t, Block> blocks;
    std::uintptr_t nextHandle = 0x10000; // moveable handles; never reused
    SIZE_T reserved = 0;                 // bytes of every live block
    SIZE_T limit = 0;                    // 0: none
};

Heap& TheHeap()
{
    static Heap heap;
    return heap;
}

bool WithinLimit(const Heap& heap, SIZE_T more)
{
    // With limit 100 and 60 reserved, asking for 40 more passes and 50 fails. The second test
    // turns away any request larger than the limit outright, even when adding it to the total
    // would wrap around.
    return heap.limit == 0 || (heap.reserved + more <= heap.limit && more <= heap.limit);
}

Block* Find(Heap& heap, HGLOBAL h)
{
    auto it = heap.blocks.find(reinterpret_cast<std::uintptr_t>(h));
    return it == heap.blocks.end() ? nullptr : &it->second;
}

} // namespace

void automation::SetGlobalMemoryLimit(SIZE_T bytes) noexcept
{
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    heap.limit = bytes;
}

} // namespace winplat

using winplat::Block;

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) noexcept
{
    auto& heap = winplat::TheHeap();
    std::lock_guard lock(heap.mutex);
    if (!winplat::WithinLimit(heap, dwBytes))
        return nullptr;
    Block block;
    if (!block.data.Resize(dwBytes, 0))
        return nullptr;
    block.size = dwBytes;
    block.capacity = dwBytes;
    block.moveable = (uFlags & GMEM_MOVEABLE) != 0;
    if (uFlags & GMEM_ZEROINIT)
        std::memset(block.data.get(), 0, dwBytes);
    // Moveable handles count up from nextHandle in steps of 8, so the first one is 0x10008. A
    // fixed handle is the data's address.
    const std::uintptr_t handle = block.moveable
                                      ? (heap.nextHandle += 8)
                                      : reinterpret_cast<std::uintptr_t>(block.data.get());
    try
    {
        // If the map cannot take the entry, the block and its data are dropped here. The reserved
        // total is raised only afterwards, so it stays correct.
        heap.blocks.emplace(handle, std::move(block));
    }
    catch (...)
    {
        return nullptr;
    }
    heap.reserved += dwBytes;
    return reinterpret_cast<HGLOBAL>(handle);
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) noexcept
{
    auto& heap = winplat::TheHeap();
    std::lock_guard lock(heap.mutex);
    Block* block = winplat::Find(heap, hMem);
    if (block == nullptr)
        return nullptr;
    if (uFlags & GMEM_MODIFY)
    {
        winplat::Diagnose("GlobalReAlloc", "", "GMEM_MODIFY is not supported");
        return nullptr;
    }
    // The request fits in what is already reserved, so only size changes and the handle and data
    // stay put. Shrinking keeps the spare room, so reserved does not drop.
    if (dwBytes <= block->capacity)
    {
        if (dwBytes > block->size && (uFlags & GMEM_ZEROINIT))
            std::memset(block->data.get() + block->size, 0, dwBytes - block->size);
        block->size = dwBytes;
        return hMem;
    }
    // Growing: a fixed block may only move when asked to, and a locked one never.
    if ((!block->moveable && !(uFlags & GMEM_MOVEABLE)) || block->lockCount > 0)
        return nullptr;
    // Room for twice the old size, so that growing item by item stays linear.
    SIZE_T capacity = block->capacity * 2;
    // Example: a capacity of 100 asked to grow to 150 reserves 200. If the limit refuses those 100
    // extra bytes, it tries exactly 150, which needs 50 extra, before failing.
    if (capacity < dwBytes)
        capacity = dwBytes;
    if (!winplat::WithinLimit(heap, capacity - block->capacity))
        capacity = dwBytes;
    if (!winplat::WithinLimit(heap, capacity - block->capacity))
        return nullptr;
    if (!block->data.Resize(capacity, block->size))
        return nullptr;
    if (uFlags & GMEM_ZEROINIT)
        std::memset(block->data.get() + block->size, 0, dwBytes - block->size);
    heap.reserved += capacity - block->capacity;
    block->capacity = capacity;
    block->size = dwBytes;
    if (block->moveable)
        return hMem;
    // A fixed block's handle is its address: it moves with it.
    Block moved = std::move(*block);
    // The entry is keyed again under the new address, so the old handle stops working and the
    // caller must use the returned one.
    heap.blocks.erase(reinterpret_cast<std::uintptr_t>(hMem));
    const auto handle = reinterpret_cast<std::uintptr_t>(moved.data.get());
    try
    {
        heap.blocks.emplace(handle, std::move(moved));
    }
    catch (...)
    {
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(handle);
}

LPVOID GlobalLock(HGLOBAL hMem) noexcept
{
    auto& heap = winplat::TheHeap();
    std::lock_guard lock(heap.mutex);
    Block* block = winplat::Find(heap, hMem);
    if (block == nullptr)
        return nullptr;
    // Fixed blocks are not counted. GlobalUnlock on one therefore returns FALSE, and locking one
    // never stops it from growing.
    if (block->moveable)
        ++block->lockCount;
    return block->data.get();
}

BOOL GlobalUnlock(HGLOBAL hMem) noexcept
{
    auto& heap = winplat::TheHeap();
    std::lock_guard lock(heap.mutex);
    Block* block = winplat::Find(heap, hMem);
    if (block == nullptr || block->lockCount == 0)
        return FALSE;
    --block->lockCount;
    // FALSE both for a block that was not locked and for one whose last lock has just gone.
    return block->lockCount > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL hMem) noexcept
{
    auto& heap = winplat::TheHeap();
    std::lock_guard lock(heap.mutex);
    auto it = heap.blocks.find(reinterpret_cast<std::uintptr_t>(hMem));
    // An unknown handle comes back unchanged, which is how GlobalFree reports failure.
    if (it == heap.blocks.end())
        return hMem;
    // Subtracts capacity, matching what GlobalAlloc and GlobalReAlloc added to the total.
    heap.reserved -= it->second.capacity;
    heap.blocks.erase(it);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem) noexcept
{
    auto& heap = winplat::TheHeap();
    std::lock_guard lock(heap.mutex);
    const Block* block = winplat::Find(heap, hMem);
    return block == nullptr ? 0 : block->size;
}
