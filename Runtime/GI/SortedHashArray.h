#pragma once
// Arrays of elements keyed by a 128-bit hash, sorted and freed of duplicate
// keys only when read, with a content hash over all keys. The GI runtime
// compares the content hashes of a desired and a current set before walking
// both to find what changed.
//
// An element type names its key through an overload of SortedHashKey.
#include <algorithm>
#include <cstdint>
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "Runtime/Utilities/dynamic_array.h"

inline const Hash128& SortedHashKey(const Hash128& hash) { return hash; }

// {data hash, solver identifier}: the GI runtime's systems and probe sets.
struct GIHashPair
{
    Hash128 key;
    Hash128 value;
};
inline const Hash128& SortedHashKey(const GIHashPair& pair) { return pair.key; }

// Unsigned order of the first word, then the second.
inline bool SortedHashKeyLess(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

template <class T>
class SortedHashArray
{
public:
    explicit SortedHashArray(MemLabelId label = kMemDefault) : m_Elements(label) {}

    // Sorts by key and keeps one element of each key.
    void Sort()
    {
        if (!m_NeedsSort)
            return;
        m_NeedsSort = false;
        if (m_Elements.size() < 2)
            return;
        auto less = [](const T& a, const T& b) { return SortedHashKeyLess(SortedHashKey(a), SortedHashKey(b)); };
        auto same = [](const T& a, const T& b) { return SortedHashKey(a) == SortedHashKey(b); };
        std::sort(m_Elements.begin(), m_Elements.end(), less);
        T* newEnd = std::unique(m_Elements.begin(), m_Elements.end(), same);
        m_Elements.erase(newEnd, m_Elements.end());
    }

    // SpookyHash of every key in key order, chained from zero seeds; zero when empty.
    Hash128 GetHash()
    {
        if (!m_HashStale)
            return m_Hash;
        Sort();
        uint64_t first = 0;
        uint64_t second = 0;
        for (const T& element : m_Elements)
        {
            const Hash128& key = SortedHashKey(element);
            SpookyHash::Hash128(key.u64, sizeof(key.u64), &first, &second);
        }
        m_Hash = Hash128(first, second);
        m_HashStale = false;
        return m_Hash;
    }

    // The first element whose key is not less than the given one.
    T* Find(const Hash128& key)
    {
        Sort();
        return std::lower_bound(m_Elements.begin(), m_Elements.end(), key,
                                [](const T& element, const Hash128& wanted) { return SortedHashKeyLess(SortedHashKey(element), wanted); });
    }

    void PushBack(const T& element)
    {
        m_Elements.push_back(element);
        MarkChanged();
    }

    // Moves the last element into the erased one's place; false when absent.
    bool EraseByKey(const Hash128& key)
    {
        T* found = Find(key);
        if (found == m_Elements.end() || !(SortedHashKey(*found) == key))
            return false;
        m_Elements.erase_swap_back(found);
        MarkChanged();
        return true;
    }

    // Erases the elements at the indices (ascending, unique) in one pass
    // from the highest down, each hole filled from the back.
    void EraseIndices(const uint32_t* indices, size_t count)
    {
        Sort();
        for (size_t i = count; i-- > 0;)
            if (indices[i] < m_Elements.size())
                m_Elements.erase_swap_back(m_Elements.begin() + indices[i]);
        if (count)
            MarkChanged();
    }

    void Assign(const T* elements, size_t count)
    {
        m_Elements.clear();
        m_Elements.reserve(count, true);
        for (size_t i = 0; i < count; ++i)
            m_Elements.push_back(elements[i]);
        MarkChanged();
    }

    void Clear()
    {
        m_Elements.clear_dealloc();
        MarkChanged();
    }

    size_t size() { Sort(); return m_Elements.size(); }
    bool empty() { return size() == 0; }
    T* begin() { Sort(); return m_Elements.begin(); }
    T* end() { Sort(); return m_Elements.end(); }
    T& operator[](size_t index) { Sort(); return m_Elements[index]; }

    bool NeedsSort() const { return m_NeedsSort; }
    bool IsHashStale() const { return m_HashStale; }

private:
    void MarkChanged()
    {
        m_NeedsSort = true;
        m_HashStale = true;
    }

    bool m_NeedsSort = false;
    dynamic_array<T> m_Elements;
    Hash128 m_Hash;
    bool m_HashStale = false;
};

// The keys of desired that current lacks (added) and of current that desired
// lacks (removed), each in key order: one walk over both sorted arrays.
template <class Current, class Desired>
void DiffSortedHashArrays(SortedHashArray<Current>& current, SortedHashArray<Desired>& desired, dynamic_array<Hash128>& added,
                          dynamic_array<Hash128>& removed)
{
    const Current* have = current.begin();
    const Current* haveEnd = current.end();
    const Desired* want = desired.begin();
    const Desired* wantEnd = desired.end();
    while (have != haveEnd || want != wantEnd)
    {
        if (want == wantEnd || (have != haveEnd && SortedHashKeyLess(SortedHashKey(*have), SortedHashKey(*want))))
            removed.push_back(SortedHashKey(*have++));
        else if (have == haveEnd || SortedHashKeyLess(SortedHashKey(*want), SortedHashKey(*have)))
            added.push_back(SortedHashKey(*want++));
        else
        {
            ++have;
            ++want;
        }
    }
}
