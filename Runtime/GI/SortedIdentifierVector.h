#pragma once
// Solver identifiers (16 bytes) kept in key order without duplicates: the
// pending albedo work, served from the front in identifier order.
#include <cstddef>
#include <utility>
#include "Runtime/GI/SortedHashArray.h"

class SortedIdentifierVector
{
public:
    explicit SortedIdentifierVector(MemLabelId label = kMemGI) : m_Identifiers(label) {}

    // The identifier's position and whether it was not there before.
    std::pair<size_t, bool> Insert(const Hash128& identifier)
    {
        Hash128* at = LowerBound(identifier);
        const size_t position = size_t(at - m_Identifiers.begin());
        if (at != m_Identifiers.end() && *at == identifier)
            return {position, false};
        m_Identifiers.insert(at, identifier);
        return {position, true};
    }
    bool Erase(const Hash128& identifier)
    {
        Hash128* at = LowerBound(identifier);
        if (at == m_Identifiers.end() || !(*at == identifier))
            return false;
        m_Identifiers.erase(at);
        return true;
    }

    void clear() { m_Identifiers.clear(); }
    size_t size() const { return m_Identifiers.size(); }
    bool empty() const { return m_Identifiers.empty(); }
    const Hash128& front() const { return m_Identifiers[0]; }
    const Hash128& operator[](size_t index) const { return m_Identifiers[index]; }

private:
    Hash128* LowerBound(const Hash128& identifier)
    {
        return std::lower_bound(m_Identifiers.begin(), m_Identifiers.end(), identifier, SortedHashKeyLess);
    }

    dynamic_array<Hash128> m_Identifiers;
};
