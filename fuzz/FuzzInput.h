// Takes a fuzz input apart: bytes, integers, lines and the rest. Reading past the end gives
// zeros and empty text, so a target never has to check the length itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qmfuzz
{

class FuzzInput
{
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Empty() const noexcept { return m_pos >= m_size; }
    std::uint8_t Byte() noexcept;
    bool Bool() noexcept { return (Byte() & 1) != 0; }
    // Little-endian, as many bytes as the type has.
    std::uint32_t U32() noexcept;
    // Up to the next '\n' (which is consumed), or to the end: keeps seeds readable.
    std::string Line();
    // Up to the next NUL byte (consumed), or to the end: for parts that hold lines themselves.
    std::string Part();
    std::string Rest();
    // The rest as UTF-16LE code units; a final odd byte is dropped.
    std::u16string Utf16Rest();

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace qmfuzz
