#include "fuzz/FuzzInput.h"

namespace qmfuzz
{

std::uint8_t FuzzInput::Byte() noexcept
{
    return m_pos < m_size ? m_data[m_pos++] : 0;
}

std::uint32_t FuzzInput::U32() noexcept
{
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= static_cast<std::uint32_t>(Byte()) << (8 * k);
    return v;
}

std::string FuzzInput::Line()
{
    std::string out;
    while (m_pos < m_size && m_data[m_pos] != '\n')
        out += static_cast<char>(m_data[m_pos++]);
    if (m_pos < m_size)
        ++m_pos;
    return out;
}

std::string FuzzInput::Part()
{
    std::string out;
    while (m_pos < m_size && m_data[m_pos] != 0)
        out += static_cast<char>(m_data[m_pos++]);
    if (m_pos < m_size)
        ++m_pos;
    return out;
}

std::string FuzzInput::Rest()
{
    std::string out(reinterpret_cast<const char*>(m_data) + m_pos,
                    reinterpret_cast<const char*>(m_data) + (m_pos < m_size ? m_size : m_pos));
    m_pos = m_size;
    return out;
}

std::u16string FuzzInput::Utf16Rest()
{
    std::u16string out;
    while (m_pos + 1 < m_size)
    {
        out += static_cast<char16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
    }
    m_pos = m_size;
    return out;
}

} // namespace qmfuzz
