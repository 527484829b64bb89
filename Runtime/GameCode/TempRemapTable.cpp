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

TempRemapTable::TempRemapTable() : m_Pairs(kMemTempAlloc), m_Scene(nullptr)
{
    m_Pairs.reserve(kInitialCapacity);
}

void TempRemapTable::Add(Object& original, Object& copy)
{
    m_Pairs.push_back(TempRemapPair{original.GetInstanceID(), copy.GetInstanceID(), &original, &copy});
}

void TempRemapTable::Sort()
{
    // A radix sort, a byte a pass from the lowest bit in which the ids
    // differ: the ids of one hierarchy differ in a few low bits only, so
    // one or two passes sort them. Unlike a comparison sort it takes no
    // branch that depends on the order of the ids.
    const uint64_t count = m_Pairs.size();
    if (count < 2)
        return;
    uint32_t shared = ~0u;
    uint32_t seen = 0;
    for (const TempRemapPair& pair : m_Pairs)
    {
        shared &= SortKey(pair);
        seen |= SortKey(pair);
    }
    const uint32_t varying = shared ^ seen;
    if (varying == 0)
        return;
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
}

bool TempRemapTable::Find(int32_t original, int32_t& copy) const
{
    // Most references outside a copied hierarchy (assets, other scene
    // objects, 0) lie outside the range of its ids.
    if (m_Pairs.empty() || original < m_Pairs.front().original || original > m_Pairs.back().original)
        return false;
    // A lower bound whose halving picks the half by a select, not a branch.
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
