// The last few lookups one thread made in a shared map that changes rarely (window handles, their
// framework objects). Every message looks its window up, and a control's messages come in runs,
// so these spare the map's lock. An entry holds while the map's change count is what it was when
// the value was found: any change makes every entry stale. Keep one per thread (thread_local).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace winplat
{

template <typename Key, typename Value, std::size_t N = 4> class RecentLookups final
{
public:
    // The value remembered for key at this change count, or nullptr.
    const Value* Find(const Key& key, std::uint64_t changes) const noexcept
    {
        for (const Entry& entry : m_entries)
            if (entry.used && entry.key == key && entry.changes == changes)
                return &entry.value;
        return nullptr;
    }

    // Replaces the oldest entry.
    void Remember(const Key& key, std::uint64_t changes, Value value) noexcept
    {
        Entry& entry = m_entries[m_next++ % N];
        entry.key = key;
        entry.changes = changes;
        entry.value = std::move(value);
        entry.used = true;
    }

private:
    struct Entry
    {
        Key key{};
        std::uint64_t changes = 0;
        Value value{};
        bool used = false;
    };
    std::array<Entry, N> m_entries{};
    std::size_t m_next = 0;
};

} // namespace winplat
