#include "Runtime/GameCode/TempRemapTable.h"
#include <cstring>
#include <utility>
#include "Runtime/BaseClasses/Object.h"

namespace
{
// The original id with its sign bit flipped: the unsigned order of keys is
// the signed order of ids.
uint32_t SortKey(const TempRemapPair& pair) { return static_cast<uint32_t>(pair.original) ^ 0x80000000u; }
}

TempRemapTable::TempRemapTable() : m_Pairs(kMemTempAlloc), m_Slots(kMemTempAlloc), m_SlotShift(31), m_Scene(nullptr)
{
    m_Pairs.reserve(kInitialCapacity);
}

void TempRemapTable::Add(Object& original, Object& copy)
{
    m_Pairs.push_back(TempRemapPair{original.GetInstanceID(), copy.GetInstanceID(), &original, &copy});
    m_Slots.clear();
}

void TempRemapTable::Sort()
{
    // A radix sort, a byte a pass from the lowest bit in which the ids
    // differ: the ids of one hierarchy differ in a few low bits only, so
    // one or two passes sort them. Unlike a comparison sort it takes no
    // branch that depends on the order of the ids.
    const uint64_t count = m_Pairs.size();
    if (count < 2)
    {
        BuildIndex();
        return;
    }
    uint32_t shared = ~0u;
    uint32_t seen = 0;
    for (const TempRemapPair& pair : m_Pairs)
    {
        shared &= SortKey(pair);
        seen |= SortKey(pair);
    }
    const uint32_t varying = shared ^ seen;
    if (varying == 0)
    {
        BuildIndex();
        return;
    }
    const uint32_t lowest = static_cast<uint32_t>(__builtin_ctz(varying));
    const uint32_t highest = 31u - static_cast<uint32_t>(__builtin_clz(varying));
    dynamic_array<TempRemapPair> scratch(kMemTempAlloc);
    scratch.resize_uninitialized(count);
    TempRemapPair* from = m_Pairs.data();
    TempRemapPair* to = scratch.data();
    for (uint32_t shift = lowest; shift <= highest; shift += 8)
    {
        uint32_t starts[256] = {};
        for (uint64_t i = 0; i < count; ++i)
            ++starts[(SortKey(from[i]) >> shift) & 0xFFu];
        uint32_t next = 0;
        for (uint32_t& start : starts)
        {
            const uint32_t size = start;
            start = next;
            next += size;
        }
        for (uint64_t i = 0; i < count; ++i)
            to[starts[(SortKey(from[i]) >> shift) & 0xFFu]++] = from[i];
        std::swap(from, to);
    }
    if (from != m_Pairs.data())
        std::memcpy(m_Pairs.data(), from, count * sizeof(TempRemapPair));
    BuildIndex();
}

void TempRemapTable::BuildIndex()
{
    // At most half the slots are taken, so a probe meets an empty one soon.
    const uint64_t count = m_Pairs.size();
    uint32_t bits = 1;
    while (bits < 31 && (uint64_t{1} << bits) < count * 2)
        ++bits;
    m_SlotShift = 32 - bits;
    const uint32_t mask = (1u << bits) - 1;
    m_Slots.resize_filled(uint64_t{1} << bits, kNoPair);
    // In pair order, so that the first pair of an original comes first in its probe.
    for (uint64_t i = 0; i < count; ++i)
    {
        uint32_t slot = SlotOf(m_Pairs[i].original);
        while (m_Slots[slot] != kNoPair)
            slot = (slot + 1) & mask;
        m_Slots[slot] = static_cast<uint32_t>(i);
    }
}

bool TempRemapTable::Find(int32_t original, int32_t& copy) const
{
    // Most references outside a copied hierarchy (assets, other scene
    // objects, 0) lie outside the range of its ids.
    if (m_Pairs.empty() || original < m_Pairs.front().original || original > m_Pairs.back().original)
        return false;
    if (m_Slots.empty())
    {
        // Pairs added after Sort: a lower bound by halving.
        const TempRemapPair* base = m_Pairs.data();
        for (uint64_t n = m_Pairs.size(); n > 1;)
        {
            const uint64_t half = n / 2;
            base = base[half].original < original ? base + half : base;
            n -= half;
        }
        base += base->original < original;
        if (base->original != original)
            return false;
        copy = base->copy;
        return true;
    }
    const uint32_t mask = static_cast<uint32_t>(m_Slots.size() - 1);
    for (uint32_t slot = SlotOf(original);; slot = (slot + 1) & mask)
    {
        const uint32_t at = m_Slots[slot];
        if (at == kNoPair)
            return false;
        if (m_Pairs[at].original == original)
        {
            copy = m_Pairs[at].copy;
            return true;
        }
    }
}
