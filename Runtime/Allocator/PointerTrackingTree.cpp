#include "Runtime/Allocator/PointerTrackingTree.h"
#include <cstring>
#include <initializer_list>

// Table layouts: child pointers plus the count of registered pointers below.
struct PointerTrackingTree::Node128
{
    void* children[128];
    uint32_t count;
    uint32_t padding;
};
struct PointerTrackingTree::Node32
{
    Leaf* children[32];
    uint32_t count;
    uint32_t padding;
};
struct PointerTrackingTree::Leaf
{
    uint32_t words[16];
    uint32_t count;
};

static_assert(sizeof(PointerTrackingTree::Node128) == 1032);
static_assert(sizeof(PointerTrackingTree::Node32) == 264);
static_assert(sizeof(PointerTrackingTree::Leaf) == 68);

namespace
{
struct Indices
{
    uint32_t root, second, third, word, bit;
};

inline Indices Split(uint32_t lower)
{
    return {(lower >> 25) & 127, (lower >> 18) & 127, (lower >> 13) & 31, (lower >> 9) & 15, (lower >> 4) & 31};
}

inline uint64_t HashKey(uintptr_t key) { return (static_cast<uint64_t>(key) >> 4) * 0x9E3779B97F4A7C15ull; }
}

PointerTrackingTree::PointerTrackingTree(TableAllocateFunction allocateTable, TableFreeFunction freeTable)
    : m_AllocateTable(allocateTable), m_FreeTable(freeTable)
{
}

PointerTrackingTree::~PointerTrackingTree()
{
    // Owners are never destroyed while they hold blocks; only the overflow
    // table may be left from a region that is empty now.
    if (m_Overflow && m_OverflowCount == 0)
        m_FreeTable(m_Overflow);
    for (void* spare : {m_SpareNode128[0], m_SpareNode128[1], m_SpareNode32, m_SpareLeaf})
        if (spare)
            m_FreeTable(spare);
}

// The slot to take a spare from (or to park one in when forFree).
void** PointerTrackingTree::SpareFor(size_t size, bool forFree)
{
    switch (size)
    {
    case sizeof(Node128):
        // Root and second level share a size: two spares.
        if (forFree)
            return m_SpareNode128[0] ? &m_SpareNode128[1] : &m_SpareNode128[0];
        return m_SpareNode128[1] ? &m_SpareNode128[1] : &m_SpareNode128[0];
    case sizeof(Node32): return &m_SpareNode32;
    case sizeof(Leaf): return &m_SpareLeaf;
    default: return nullptr;
    }
}

void* PointerTrackingTree::NewTable(size_t size)
{
    void* table = nullptr;
    void** spare = SpareFor(size, false);
    if (spare && *spare)
    {
        table = *spare; // emptied tables are all zero again
        *spare = nullptr;
    }
    else
    {
        table = m_AllocateTable(1, size);
    }
    if (table)
        m_BookkeepingBytes += size;
    return table;
}

void PointerTrackingTree::FreeTable(void* table, size_t size)
{
    m_BookkeepingBytes -= size;
    void** spare = SpareFor(size, true);
    if (spare && !*spare)
    {
        *spare = table;
        return;
    }
    m_FreeTable(table);
}

PointerTrackingTree::RegionSlot* PointerTrackingTree::FindRegion(uint32_t upper) const
{
    // Slot 0 is kept for the low 4 GB, so a high region can never alias it.
    RegionSlot* slots = const_cast<RegionSlot*>(m_Regions);
    if (upper == 0)
        return &slots[0];
    for (int i = 1; i < kRegionSlotCount; ++i)
        if (slots[i].root && slots[i].upperBits == upper)
            return &slots[i];
    return nullptr;
}

PointerTrackingTree::RegionSlot* PointerTrackingTree::ClaimRegion(uint32_t upper)
{
    for (int i = 1; i < kRegionSlotCount; ++i)
    {
        if (m_Regions[i].root)
            continue;
        m_Regions[i].upperBits = upper;
        return &m_Regions[i];
    }
    return nullptr;
}

bool PointerTrackingTree::Register(const void* ptr)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    const uint32_t upper = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    RegionSlot* slot = FindRegion(upper);
    if (!slot)
        slot = ClaimRegion(upper);
    if (slot)
        return RegisterInRegion(*slot, static_cast<uint32_t>(address));
    if (!OverflowInsert(address))
        return false;
    if (!m_OverflowNoticeGiven)
    {
        m_OverflowNoticeGiven = true;
        m_OverflowNoticePending = true;
    }
    return true;
}

bool PointerTrackingTree::RegisterInRegion(RegionSlot& slot, uint32_t lower)
{
    const Indices at = Split(lower);
    Node128* root = slot.root;
    if (!root && !(root = static_cast<Node128*>(NewTable(sizeof(Node128)))))
        return false;
    Node128* second = static_cast<Node128*>(root->children[at.root]);
    if (!second && !(second = static_cast<Node128*>(NewTable(sizeof(Node128)))))
    {
        if (!slot.root)
            FreeTable(root, sizeof(Node128));
        return false;
    }
    Node32* third = static_cast<Node32*>(second->children[at.second]);
    if (!third && !(third = static_cast<Node32*>(NewTable(sizeof(Node32)))))
    {
        if (!root->children[at.root])
            FreeTable(second, sizeof(Node128));
        if (!slot.root)
            FreeTable(root, sizeof(Node128));
        return false;
    }
    Leaf* leaf = third->children[at.third];
    if (!leaf && !(leaf = static_cast<Leaf*>(NewTable(sizeof(Leaf)))))
    {
        if (!second->children[at.second])
            FreeTable(third, sizeof(Node32));
        if (!root->children[at.root])
            FreeTable(second, sizeof(Node128));
        if (!slot.root)
            FreeTable(root, sizeof(Node128));
        return false;
    }
    slot.root = root;
    root->children[at.root] = second;
    second->children[at.second] = third;
    third->children[at.third] = leaf;

    const uint32_t mask = 1u << at.bit;
    if (leaf->words[at.word] & mask)
        return true; // already recorded: counts stay exact
    leaf->words[at.word] |= mask;
    ++leaf->count;
    ++third->count;
    ++second->count;
    ++root->count;
    return true;
}

bool PointerTrackingTree::Unregister(const void* ptr)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    const uint32_t upper = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    RegionSlot* slot = FindRegion(upper);
    if (slot && UnregisterInRegion(*slot, static_cast<uint32_t>(address)))
        return true;
    return m_OverflowCount != 0 && OverflowErase(address);
}

bool PointerTrackingTree::UnregisterInRegion(RegionSlot& slot, uint32_t lower)
{
    const Indices at = Split(lower);
    Node128* root = slot.root;
    if (!root)
        return false;
    Node128* second = static_cast<Node128*>(root->children[at.root]);
    if (!second)
        return false;
    Node32* third = static_cast<Node32*>(second->children[at.second]);
    if (!third)
        return false;
    Leaf* leaf = third->children[at.third];
    const uint32_t mask = 1u << at.bit;
    if (!leaf || !(leaf->words[at.word] & mask))
        return false;

    leaf->words[at.word] &= ~mask;
    if (--leaf->count == 0)
    {
        FreeTable(leaf, sizeof(Leaf));
        third->children[at.third] = nullptr;
    }
    if (--third->count == 0)
    {
        FreeTable(third, sizeof(Node32));
        second->children[at.second] = nullptr;
    }
    if (--second->count == 0)
    {
        FreeTable(second, sizeof(Node128));
        root->children[at.root] = nullptr;
    }
    if (--root->count == 0)
    {
        FreeTable(root, sizeof(Node128));
        slot.root = nullptr;
    }
    return true;
}

bool PointerTrackingTree::Contains(const void* ptr) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    const uint32_t upper = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    if (const RegionSlot* slot = FindRegion(upper); slot && slot->root)
    {
        const Indices at = Split(static_cast<uint32_t>(address));
        const Node128* second = static_cast<const Node128*>(slot->root->children[at.root]);
        const Node32* third = second ? static_cast<const Node32*>(second->children[at.second]) : nullptr;
        const Leaf* leaf = third ? third->children[at.third] : nullptr;
        if (leaf && (leaf->words[at.word] & (1u << at.bit)))
            return true;
    }
    return m_OverflowCount != 0 && OverflowFind(address);
}

bool PointerTrackingTree::TakeOverflowRegionNotice()
{
    const bool pending = m_OverflowNoticePending;
    m_OverflowNoticePending = false;
    return pending;
}

bool PointerTrackingTree::OverflowFind(uintptr_t key) const
{
    if (!key || !m_Overflow)
        return false;
    const uint64_t mask = m_OverflowCapacity - 1;
    for (uint64_t i = HashKey(key) & mask;; i = (i + 1) & mask)
    {
        if (m_Overflow[i] == key)
            return true;
        if (m_Overflow[i] == 0)
            return false;
    }
}

bool PointerTrackingTree::OverflowGrow()
{
    const uint64_t capacity = m_OverflowCapacity ? m_OverflowCapacity * 2 : 64;
    uintptr_t* table = static_cast<uintptr_t*>(NewTable(capacity * sizeof(uintptr_t)));
    if (!table)
        return false;
    const uint64_t mask = capacity - 1;
    for (uint64_t i = 0; i < m_OverflowCapacity; ++i)
    {
        const uintptr_t key = m_Overflow[i];
        if (!key)
            continue;
        uint64_t j = HashKey(key) & mask;
        while (table[j])
            j = (j + 1) & mask;
        table[j] = key;
    }
    if (m_Overflow)
        FreeTable(m_Overflow, m_OverflowCapacity * sizeof(uintptr_t));
    m_Overflow = table;
    m_OverflowCapacity = capacity;
    return true;
}

bool PointerTrackingTree::OverflowInsert(uintptr_t key)
{
    if (!key)
        return false;
    if (OverflowFind(key))
        return true;
    if ((m_OverflowCount + 1) * 2 > m_OverflowCapacity && !OverflowGrow())
        return false;
    const uint64_t mask = m_OverflowCapacity - 1;
    uint64_t i = HashKey(key) & mask;
    while (m_Overflow[i])
        i = (i + 1) & mask;
    m_Overflow[i] = key;
    ++m_OverflowCount;
    return true;
}

bool PointerTrackingTree::OverflowErase(uintptr_t key)
{
    if (!key || !m_Overflow)
        return false;
    const uint64_t mask = m_OverflowCapacity - 1;
    uint64_t i = HashKey(key) & mask;
    while (m_Overflow[i] != key)
    {
        if (m_Overflow[i] == 0)
            return false;
        i = (i + 1) & mask;
    }
    // Backward-shift deletion keeps every probe chain unbroken.
    for (uint64_t j = (i + 1) & mask; m_Overflow[j]; j = (j + 1) & mask)
    {
        const uint64_t home = HashKey(m_Overflow[j]) & mask;
        const bool movable = (i <= j) ? (home <= i || home > j) : (home <= i && home > j);
        if (movable)
        {
            m_Overflow[i] = m_Overflow[j];
            i = j;
        }
    }
    m_Overflow[i] = 0;
    if (--m_OverflowCount == 0)
    {
        FreeTable(m_Overflow, m_OverflowCapacity * sizeof(uintptr_t));
        m_Overflow = nullptr;
        m_OverflowCapacity = 0;
    }
    return true;
}
