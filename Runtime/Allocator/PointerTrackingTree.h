#pragma once
// An exact record of the user pointers an allocator handed out: one bit per
// 16-byte granule, a four-level table tree per 4 GB region. Ownership is
// answered without touching the block, so foreign, interior and stack
// pointers can be tested safely.
//
// Changes (Register, Unregister) are made under the owner's lock. The regions
// can be read without it (ContainsInRegions) while another thread changes
// them: a table, once linked into the tree, stays linked at its place until
// the tree is destroyed, so a reader never follows a table that was freed or
// moved. A table whose count returns to 0 is released in the bookkeeping only
// and taken up again when a pointer needs it.
#include <atomic>
#include <cstddef>
#include <cstdint>

class PointerTrackingTree
{
public:
    using TableAllocateFunction = void* (*)(size_t count, size_t size); // zero-filled
    using TableFreeFunction = void (*)(void* ptr);

    static constexpr int kRegionSlotCount = 5;

    PointerTrackingTree(TableAllocateFunction allocateTable, TableFreeFunction freeTable);
    ~PointerTrackingTree();
    PointerTrackingTree(const PointerTrackingTree&) = delete;
    PointerTrackingTree& operator=(const PointerTrackingTree&) = delete;

    // False when a table could not be obtained; nothing is recorded then.
    bool Register(const void* ptr);
    // False when the pointer was not registered.
    bool Unregister(const void* ptr);
    // Both of the checks below (under the owner's lock).
    bool Contains(const void* ptr) const { return ContainsInRegions(ptr) || OverflowContains(ptr); }
    // The regions only; safe without the owner's lock.
    bool ContainsInRegions(const void* ptr) const;
    // Whether pointers beyond the region slots are recorded; safe without the lock.
    bool HasOverflow() const { return m_OverflowCount.load(std::memory_order_acquire) != 0; }
    // The pointers beyond the region slots (under the owner's lock).
    bool OverflowContains(const void* ptr) const;

    // Bytes of the tables in use.
    uint64_t GetBookkeepingBytes() const { return m_BookkeepingBytes; }
    // True once, after the first pointer had to go to the overflow table
    // because every region slot was taken; the owner logs it outside its lock.
    bool TakeOverflowRegionNotice();
    uint64_t GetOverflowCount() const { return m_OverflowCount.load(std::memory_order_relaxed); }

    struct Node128;
    struct Node32;
    struct Leaf;
    struct Region;

private:
    Region* FindRegion(uint32_t upper) const;
    // Null when every slot is taken, or (outOfMemory set) when no record could be had.
    Region* ClaimRegion(uint32_t upper, bool& outOfMemory);
    void ReleaseSlot(Region& region);
    bool RegisterInRegion(Region& region, uint32_t lower);
    bool UnregisterInRegion(Region& region, uint32_t lower);
    template <class Table>
    Table* ChildOrNew(std::atomic<void*>& link);
    void CountTable(uint32_t& count, size_t size);
    void UncountTable(uint32_t& count, size_t size);
    void FreeRegion(Region* region);

    bool OverflowInsert(uintptr_t key);
    bool OverflowErase(uintptr_t key);
    bool OverflowFind(uintptr_t key) const;
    bool OverflowGrow();

    TableAllocateFunction m_AllocateTable;
    TableFreeFunction m_FreeTable;
    // Slot 0 holds the low 4 GB for good; the others hold a region while it
    // has pointers. A region whose slot was given up is parked, and taken up
    // again when its addresses come back.
    std::atomic<Region*> m_Regions[kRegionSlotCount] = {};
    Region* m_Parked = nullptr;
    // Bytes of tables that hold pointers.
    uint64_t m_BookkeepingBytes = 0;
    // Open-addressing set of pointers in regions beyond the slots.
    uintptr_t* m_Overflow = nullptr;
    uint64_t m_OverflowCapacity = 0;
    std::atomic<uint64_t> m_OverflowCount{0};
    bool m_OverflowNoticePending = false;
    bool m_OverflowNoticeGiven = false;
};
