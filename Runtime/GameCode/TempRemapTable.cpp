#include "Runtime/GameCode/TempRemapTable.h"
#include <algorithm>
#include "Runtime/BaseClasses/Object.h"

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
    std::sort(m_Pairs.begin(), m_Pairs.end(), [](const TempRemapPair& a, const TempRemapPair& b) { return a.original < b.original; });
}

bool TempRemapTable::Find(int32_t original, int32_t& copy) const
{
    // Most references outside a copied hierarchy (assets, other scene
    // objects, 0) lie outside the range of its ids.
    if (m_Pairs.empty() || original < m_Pairs.front().original || original > m_Pairs.back().original)
        return false;
    const TempRemapPair* found =
        std::lower_bound(m_Pairs.begin(), m_Pairs.end(), original, [](const TempRemapPair& pair, int32_t id) { return pair.original < id; });
    if (found == m_Pairs.end() || found->original != original)
        return false;
    copy = found->copy;
    return true;
}
