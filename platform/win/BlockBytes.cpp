#include "platform/win/BlockBytes.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace winplat
{

namespace
{

constexpr std::size_t kLarge = std::size_t{1} << 20;    // from here on, a mapping of its own
constexpr std::size_t kHugePage = std::size_t{2} << 20; // the alignment huge pages need

std::size_t RoundUp(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

} // namespace

BlockBytes::BlockBytes(BlockBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_mapping(std::exchange(other.m_mapping, nullptr)),
      m_mappingSize(std::exchange(other.m_mappingSize, 0))
{
}

BlockBytes& BlockBytes::operator=(BlockBytes&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_data = std::exchange(other.m_data, nullptr);
        m_mapping = std::exchange(other.m_mapping, nullptr);
        m_mappingSize = std::exchange(other.m_mappingSize, 0);
    }
    return *this;
}

BlockBytes::~BlockBytes()
{
    Release();
}

void BlockBytes::Release() noexcept
{
    if (m_mapping != nullptr)
        ::munmap(m_mapping, m_mappingSize);
    else
        std::free(m_data);
    m_data = nullptr;
    m_mapping = nullptr;
    m_mappingSize = 0;
}

bool BlockBytes::Resize(std::size_t bytes, std::size_t keep) noexcept
{
    if (bytes == 0)
        bytes = 1; // a block of size 0 still has an address
    if (bytes < kLarge && m_mapping == nullptr)
    {
        void* grown = std::realloc(m_data, bytes);
        if (grown == nullptr)
            return false;
        m_data = static_cast<char*>(grown);
        return true;
    }
    // A new mapping with room to align its start to a huge page.
    const std::size_t usable = RoundUp(bytes, kHugePage);
    if (usable < bytes || usable + kHugePage < usable)
        return false;
    const std::size_t size = usable + kHugePage;
    void* mapping =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return false;
    const auto start = RoundUp(reinterpret_cast<std::uintptr_t>(mapping), kHugePage);
    auto* data = reinterpret_cast<char*>(start);
    // Advice only: where huge pages are off, the block works the same with small pages.
    (void)::madvise(data, usable, MADV_HUGEPAGE);
    if (m_data != nullptr && keep > 0)
        std::memcpy(data, m_data, keep < bytes ? keep : bytes);
    Release();
    m_data = data;
    m_mapping = mapping;
    m_mappingSize = size;
    return true;
}

} // namespace winplat
