// The storage of one global memory block. Small blocks live on the C heap; large ones are
// mappings of their own, aligned so that the kernel may back them with huge pages: a block grown
// to megabytes (the text of a long list on its way to the clipboard) then costs a handful of page
// faults instead of thousands.
#pragma once

#include <cstddef>

namespace winplat
{

class BlockBytes final
{
public:
    BlockBytes() = default;
    BlockBytes(BlockBytes&& other) noexcept;
    BlockBytes& operator=(BlockBytes&& other) noexcept;
    BlockBytes(const BlockBytes&) = delete;
    BlockBytes& operator=(const BlockBytes&) = delete;
    ~BlockBytes();

    // Room for bytes (at least one), keeping the first `keep` bytes. False when out of memory;
    // the storage is then unchanged.
    bool Resize(std::size_t bytes, std::size_t keep) noexcept;

    char* get() const noexcept { return m_data; }
    explicit operator bool() const noexcept { return m_data != nullptr; }

private:
    void Release() noexcept;

    char* m_data = nullptr;
    void* m_mapping = nullptr; // large blocks only
    std::size_t m_mappingSize = 0;
};

} // namespace winplat
