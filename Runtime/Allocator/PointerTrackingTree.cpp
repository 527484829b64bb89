/*
 * Records a set of pointers as single bits in a four-level table tree, one tree for each 4 GB
 * region of the address space. A pointer's upper 32 bits select a region slot and its lower 32
 * bits the path to its bit; when all slots are taken by other regions, the whole address goes into
 * an open-addressing hash table instead. Changes run under the owner's lock, while region lookups
 * may run without it, so emptied tables and regions stay allocated until the destructor.
 */
#include "Runtime/Allocator/PointerTrackingTree.h"
#include <cstring>
#include <new>

// Table layouts: child links plus the count of registered pointers below.
// Links and leaf words are atomics so that readers without the owner's lock
// see whole values; every change happens under that lock.
struct PointerTrackingTree::Node128
{
    std::atomic<void*> children[128];
    uint32_t count;
    uint32_t padding;
};
struct PointerTrackingTree::Node32
{
    std::atomic<void*> children[32];
    uint32_t count;
    uint32_t padding;
};
struct PointerTrackingTree::Leaf
{
    std::atomic<uint32_t> words[16];
    uint32_t count;
};
// A 4 GB region: its upper address bits never change once published.
struct PointerTrackingTree::Region
{
    uint32_t upperBits;
    uint32_t count; // pointers in the region; the root table counts while it is not 0
    std::atomic<void*> root;
    Region* nextParked;
};

// These sizes are what the bookkeeping total adds and subtracts, and they hold only with 8-byte
// pointers: 128 * 8 + 8 = 1032.
static_assert(sizeof(PointerTrackingTree::Node128) == 1032);
static_assert(sizeof(PointerTrackingTree::Node32) == 264);
static_assert(sizeof(PointerTrackingTree::Leaf) == 68);
static_assert(sizeof(std::atomic<void*>) == sizeof(void*) && sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

namespace
{
struct Indices
{
    uint32_t root, second, third, word, bit;
};

// Cuts the lower address into 7, 7, 5, 4 and 5 bits and drops the last 4, so one bit stands for 16
// bytes and a leaf covers 8 KB. For example 0x12345670 gives root 9, second 13, third 2, word 11,
// bit 7.
inline Indices Split(uint32_t lower)
{
    return {(lower >> 25) & 127, (lower >> 18) & 127, (lower >> 13) & 31, (lower >> 9) & 15, (lower >> 4) & 31};
}

// The shift matters because the slot is taken from the low bits of the product. With 16-byte
// aligned keys left unshifted, those four bits would be 0 and only every sixteenth slot would be a
// home.
inline uint64_t HashKey(uintptr_t key) { return (static_cast<uint64_t>(key) >> 4) * 0x9E3779B97F4A7C15ull; }

// The acquire load pairs with the release store in ChildOrNew, so a reader that sees a link also
// sees the zeroed table behind it.
template <class Table>
Table* Follow(const std::atomic<void*>& link)
{
    return static_cast<Table*>(link.load(std::memory_order_acquire));
}

template <class Table>
void FreeTables(Table* table, PointerTrackingTree::TableFreeFunction freeTable);

template <>
void FreeTables(PointerTrackingTree::Leaf* leaf, PointerTrackingTree::TableFreeFunction freeTable)
{
    leaf->~Leaf();
    freeTable(leaf);
}

template <>
void FreeTables(PointerTrackingTree::Node32* node, PointerTrackingTree::TableFreeFunction freeTable)
{
    for (std::atomic<void*>& child : node->children)
        if (void* leaf = child.load(std::memory_order_relaxed))
            FreeTables(static_cast<PointerTrackingTree::Leaf*>(leaf), freeTable);
    node->~Node32();
    freeTable(node);
}

// Root (level 0) and second (level 1) tables share a layout.
void FreeNode128(PointerTrackingTree::Node128* node, int level, PointerTrackingTree::TableFreeFunction freeTable)
{
    for (std::atomic<void*>& child : node->children)
    {
        void* table = child.load(std::memory_order_relaxed);
        if (!table)
            continue;
        // Links are untyped, so the level alone decides the cast: children of the root are
        // Node128, children of a second table are Node32.
        if (level == 0)
            FreeNode128(static_cast<PointerTrackingTree::Node128*>(table), 1, freeTable);
        else
            FreeTables(static_cast<PointerTrackingTree::Node32*>(table), freeTable);
    }
    node->~Node128();
    freeTable(node);
}
}

PointerTrackingTree::PointerTrackingTree(TableAllocateFunction allocateTable, TableFreeFunction freeTable)
    : m_AllocateTable(allocateTable), m_FreeTable(freeTable)
{
}

PointerTrackingTree::~PointerTrackingTree()
{
    // Owners are never destroyed while they hold blocks; the tables all go now.
    for (std::atomic<Region*>& slot : m_Regions)
        if (Region* region = slot.load(std::memory_order_relaxed))
            FreeRegion(region);
    for (Region* region = m_Parked; region;)
    {
        // Read before FreeRegion, which destroys the record holding the link.
        Region* const next = region->nextParked;
        FreeRegion(region);
        region = next;
    }
    if (m_Overflow)
        m_FreeTable(m_Overflow);
}

void PointerTrackingTree::FreeRegion(Region* region)
{
    if (void* root = region->root.load(std::memory_order_relaxed))
        FreeNode128(static_cast<Node128*>(root), 0, m_FreeTable);
    region->~Region();
    m_FreeTable(region);
}

template <class Table>
Table* PointerTrackingTree::ChildOrNew(std::atomic<void*>& link)
{
    // Links change only under the owner's lock, which the caller holds, so a relaxed load is
    // enough here.
    if (void* table = link.load(std::memory_order_relaxed))
        return static_cast<Table*>(table);
    void* memory = m_AllocateTable(1, sizeof(Table));
    if (!memory)
        return nullptr;
    // The parentheses zero every link, word and count. This must be finished before the store
    // below makes the table visible to readers.
    Table* const table = new (memory) Table();
    link.store(table, std::memory_order_release);
    return table;
}

// The total covers tables in use, not tables allocated: a table adds its size when its count
// leaves 0 and gives it back in UncountTable when the count returns to 0.
void PointerTrackingTree::CountTable(uint32_t& count, size_t size)
{
    if (count++ == 0)
        m_BookkeepingBytes += size;
}

void PointerTrackingTree::UncountTable(uint32_t& count, size_t size)
{
    if (--count == 0)
        m_BookkeepingBytes -= size;
}

PointerTrackingTree::Region* PointerTrackingTree::FindRegion(uint32_t upper) const
{
    // Slot 0 is kept for the low 4 GB, so a high region can never alias it.
    if (upper == 0)
        return m_Regions[0].load(std::memory_order_acquire);
    for (int i = 1; i < kRegionSlotCount; ++i)
    {
        Region* const region = m_Regions[i].load(std::memory_order_acquire);
        if (region && region->upperBits == upper)
            return region;
    }
    return nullptr;
}

void PointerTrackingTree::ReleaseSlot(Region& region)
{
    // Slot 0 keeps the low region for good. Readers still holding a released
    // record find only clear bits in it.
    for (int i = 1; i < kRegionSlotCount; ++i)
    {
        if (m_Regions[i].load(std::memory_order_relaxed) != &region)
            continue;
        // The record moves to the parked list with its tables still attached, so a later claim of
        // the same upper bits can reuse them.
        m_Regions[i].store(nullptr, std::memory_order_release);
        region.nextParked = m_Parked;
        m_Parked = &region;
        return;
    }
}

// Null has two meanings: with outOfMemory set, no record could be allocated; without it, no slot
// is free and the caller turns to the overflow table.
PointerTrackingTree::Region* PointerTrackingTree::ClaimRegion(uint32_t upper, bool& outOfMemory)
{
    const int first = upper == 0 ? 0 : 1;
    const int last = upper == 0 ? 1 : kRegionSlotCount;
    for (int i = first; i < last; ++i)
    {
        if (m_Regions[i].load(std::memory_order_relaxed))
            continue;
        Region* region = nullptr;
        // A parked record is taken only for its own upper bits, since a reader may still hold it
        // and must not see it change region. Walking the links rather than the records lets the
        // first entry be unlinked like any other.
        for (Region** link = &m_Parked; *link; link = &(*link)->nextParked)
        {
            if ((*link)->upperBits != upper)
                continue;
            region = *link;
            *link = region->nextParked;
            break;
        }
        if (!region)
        {
            void* memory = m_AllocateTable(1, sizeof(Region));
            if (!memory)
            {
                outOfMemory = true;
                return nullptr;
            }
            region = new (memory) Region();
            region->upperBits = upper;
        }
        // The record is completed before the release store publishes it.
        region->nextParked = nullptr;
        m_Regions[i].store(region, std::memory_order_release);
        return region;
    }
    return nullptr;
}

bool PointerTrackingTree::Register(const void* ptr)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    const uint32_t upper = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    Region* region = FindRegion(upper);
    bool claimed = false;
    if (!region)
    {
        bool outOfMemory = false;
        region = ClaimRegion(upper, outOfMemory);
        if (outOfMemory)
            return false;
        claimed = region != nullptr;
    }
    if (region)
    {
        if (RegisterInRegion(*region, static_cast<uint32_t>(address)))
            return true;
        // A newly claimed region holds no pointer yet, so no Unregister would ever bring its count
        // to 0 and give the slot back.
        if (claimed)
            ReleaseSlot(*region);
        return false;
    }
    if (!OverflowInsert(address))
        return false;
    // The notice is raised by the first overflow only; later ones find the given flag set.
    if (!m_OverflowNoticeGiven)
    {
        m_OverflowNoticeGiven = true;
        m_OverflowNoticePending = true;
    }
    return true;
}

bool PointerTrackingTree::RegisterInRegion(Region& region, uint32_t lower)
{
    // Tables made on the way stay linked (uncounted) when a later one cannot be had.
    const Indices at = Split(lower);
    // Each step runs only if the one before it produced a table. Counts are touched after the leaf
    // is in hand, so a failure leaves them as they were.
    Node128* const root = ChildOrNew<Node128>(region.root);
    Node128* const second = root ? ChildOrNew<Node128>(root->children[at.root]) : nullptr;
    Node32* const third = second ? ChildOrNew<Node32>(second->children[at.second]) : nullptr;
    Leaf* const leaf = third ? ChildOrNew<Leaf>(third->children[at.third]) : nullptr;
    if (!leaf)
        return false;

    const uint32_t mask = 1u << at.bit;
    const uint32_t word = leaf->words[at.word].load(std::memory_order_relaxed);
    if (word & mask)
        return true; // already recorded: counts stay exact
    leaf->words[at.word].store(word | mask, std::memory_order_relaxed);
    // Every level counts the pointers below it, so all four rise together. The first pointer in an
    // empty region adds 68 + 264 + 1032 + 1032 = 2396 bytes; a second one in the same 8 KB adds
    // none.
    CountTable(leaf->count, sizeof(Leaf));
    CountTable(third->count, sizeof(Node32));
    CountTable(second->count, sizeof(Node128));
    CountTable(region.count, sizeof(Node128));
    return true;
}

bool PointerTrackingTree::Unregister(const void* ptr)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    const uint32_t upper = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    Region* const region = FindRegion(upper);
    if (region && UnregisterInRegion(*region, static_cast<uint32_t>(address)))
        return true;
    // A pointer registered while the slots were full stays in the overflow table even if its
    // region gets a slot later, so a miss in the region is not final.
    return GetOverflowCount() != 0 && OverflowErase(address);
}

bool PointerTrackingTree::UnregisterInRegion(Region& region, uint32_t lower)
{
    const Indices at = Split(lower);
    Node128* const root = Follow<Node128>(region.root);
    Node128* const second = root ? Follow<Node128>(root->children[at.root]) : nullptr;
    Node32* const third = second ? Follow<Node32>(second->children[at.second]) : nullptr;
    Leaf* const leaf = third ? Follow<Leaf>(third->children[at.third]) : nullptr;
    const uint32_t mask = 1u << at.bit;
    if (!leaf)
        return false;
    const uint32_t word = leaf->words[at.word].load(std::memory_order_relaxed);
    // Leaving before any count changes keeps a repeated or unknown pointer from driving the counts
    // below zero.
    if (!(word & mask))
        return false;

    // The tables stay linked even when their counts reach 0, because a reader without the lock may
    // be walking through them.
    leaf->words[at.word].store(word & ~mask, std::memory_order_relaxed);
    UncountTable(leaf->count, sizeof(Leaf));
    UncountTable(third->count, sizeof(Node32));
    UncountTable(second->count, sizeof(Node128));
    UncountTable(region.count, sizeof(Node128));
    if (region.count == 0)
        ReleaseSlot(region); // free for another region
    return true;
}

// Takes no lock and ignores the overflow table. Addresses within the same 16 bytes share a bit and
// get the same answer.
bool PointerTrackingTree::ContainsInRegions(const void* ptr) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    const Region* const region = FindRegion(static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32));
    if (!region)
        return false;
    const Indices at = Split(static_cast<uint32_t>(address));
    const Node128* const root = Follow<Node128>(region->root);
    const Node128* const second = root ? Follow<Node128>(root->children[at.root]) : nullptr;
    const Node32* const third = second ? Follow<Node32>(second->children[at.second]) : nullptr;
    const Leaf* const leaf = third ? Follow<Leaf>(third->children[at.third]) : nullptr;
    return leaf && (leaf->words[at.word].load(std::memory_order_relaxed) & (1u << at.bit));
}

// Unlike the region lookup, this must not overlap a change: growing or emptying the overflow table
// frees the array being searched.
bool PointerTrackingTree::OverflowContains(const void* ptr) const
{
    return GetOverflowCount() != 0 && OverflowFind(reinterpret_cast<uintptr_t>(ptr));
}

// Reading the notice clears it, so it is handed out once.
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
    // Capacity is a power of two, so the mask wraps the index. The table is at most half full, so
    // the probe always reaches an empty slot and ends.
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
    // The memory must come back zeroed, because 0 marks an empty slot. On failure the old table is
    // still in place and valid.
    uintptr_t* table = static_cast<uintptr_t*>(m_AllocateTable(capacity, sizeof(uintptr_t)));
    if (!table)
        return false;
    m_BookkeepingBytes += capacity * sizeof(uintptr_t);
    const uint64_t mask = capacity - 1;
    for (uint64_t i = 0; i < m_OverflowCapacity; ++i)
    {
        const uintptr_t key = m_Overflow[i];
        if (!key)
            continue;
        // Homes depend on the capacity, so each key is placed anew. Keys are already unique and
        // need no comparison.
        uint64_t j = HashKey(key) & mask;
        while (table[j])
            j = (j + 1) & mask;
        table[j] = key;
    }
    if (m_Overflow)
    {
        m_BookkeepingBytes -= m_OverflowCapacity * sizeof(uintptr_t);
        m_FreeTable(m_Overflow);
    }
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
    // Growing before the insert keeps the load at one half or less: 64 slots take 32 keys, and the
    // 33rd gives 66 > 64 and doubles the table. The first insert finds capacity 0 and creates it.
    if ((GetOverflowCount() + 1) * 2 > m_OverflowCapacity && !OverflowGrow())
        return false;
    // Computed after a possible growth, which changes the mask and every home.
    const uint64_t mask = m_OverflowCapacity - 1;
    uint64_t i = HashKey(key) & mask;
    while (m_Overflow[i])
        i = (i + 1) & mask;
    m_Overflow[i] = key;
    m_OverflowCount.fetch_add(1, std::memory_order_release);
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
        // A key may fill the hole at i only if its home does not lie after i and up to j, going
        // round the end. With i = 5 and j = 6, home 5 moves and home 6 stays; with i = 62 and j =
        // 1 of 64 slots, home 62 moves while 63 and 0 stay.
        const bool movable = (i <= j) ? (home <= i || home > j) : (home <= i && home > j);
        if (movable)
        {
            m_Overflow[i] = m_Overflow[j];
            i = j;
        }
    }
    m_Overflow[i] = 0;
    // fetch_sub returns the old count, so 1 means the last key has gone and the table is freed.
    // Capacity returns to 0, and the next insert starts again at 64.
    if (m_OverflowCount.fetch_sub(1, std::memory_order_release) == 1)
    {
        m_BookkeepingBytes -= m_OverflowCapacity * sizeof(uintptr_t);
        m_FreeTable(m_Overflow);
        m_Overflow = nullptr;
        m_OverflowCapacity = 0;
    }
    return true;
}
