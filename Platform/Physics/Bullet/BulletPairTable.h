#pragma once
// An index from an unordered pair of addresses to a number, kept in one flat
// array with open addressing: the pair reports fill and empty it every step,
// so it allocates only when a step holds more pairs than any before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace PhysicsKit
{
class BulletPairTable
{
public:
    using Key = std::pair<const void*, const void*>;

    static Key KeyOf(const void* a, const void* b) { return std::less<const void*>()(a, b) ? Key{a, b} : Key{b, a}; }

    // Empties the table, ready for about count entries.
    void Reset(size_t count)
    {
        size_t capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        if (m_Slots.size() < capacity)
            m_Slots.resize(capacity);
        std::fill(m_Slots.begin(), m_Slots.end(), Slot{});
        m_Count = 0;
    }

    // The value stored under the key, or null.
    const uint32_t* Find(const Key& key) const
    {
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Hash(key) & mask;; i = (i + 1) & mask)
        {
            const Slot& slot = m_Slots[i];
            if (!slot.used)
                return nullptr;
            if (slot.key == key)
                return &slot.value;
        }
    }

    // Stores a key that is not in the table yet.
    void Insert(const Key& key, uint32_t value)
    {
        if ((m_Count + 1) * 2 > m_Slots.size())
            Grow();
        Place(key, value);
        ++m_Count;
    }

private:
    struct Slot
    {
        Key key{nullptr, nullptr};
        uint32_t value = 0;
        bool used = false;
    };

    static size_t Hash(const Key& key)
    {
        const uint64_t a = reinterpret_cast<uintptr_t>(key.first) >> 3;
        const uint64_t b = reinterpret_cast<uintptr_t>(key.second) >> 3;
        const uint64_t mixed = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full);
        return static_cast<size_t>(mixed ^ (mixed >> 29));
    }

    void Place(const Key& key, uint32_t value)
    {
        const size_t mask = m_Slots.size() - 1;
        size_t i = Hash(key) & mask;
        while (m_Slots[i].used)
            i = (i + 1) & mask;
        m_Slots[i] = Slot{key, value, true};
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_Slots);
        m_Slots.resize(old.empty() ? 16 : old.size() * 2);
        for (const Slot& slot : old)
            if (slot.used)
                Place(slot.key, slot.value);
    }

    std::vector<Slot> m_Slots = std::vector<Slot>(16);
    size_t m_Count = 0;
};
} // namespace PhysicsKit
