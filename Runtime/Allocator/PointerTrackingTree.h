#pragma once
// An exact record of the user pointers an allocator handed out: one bit per
// 16-byte granule, a four-level table tree per 4 GB region. Ownership is
// answered without touching the block, so foreign, interior and stack
// pointers can be tested safely. Not locked: the owner holds its own lock.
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
    bool Contains(const void* ptr) const;

    // Bytes of the tables in use.
    uint64_t GetBookkeepingBytes() const { return m_BookkeepingBytes; }
    // True once, after the first pointer had to go to the overflow table
    // because every region slot was taken; the owner logs it outside its lock.
    bool TakeOverflowRegionNotice();
    uint64_t GetOverflowCount() const { return m_OverflowCount; }

    struct Node128;
    struct Node32;
    struct Leaf;

private:
    struct RegionSlot
    {
        uint32_t upperBits;
        Node128* root;
    };

    RegionSlot* FindRegion(uint32_t upper) const;
    RegionSlot* ClaimRegion(uint32_t upper);
    bool RegisterInRegion(RegionSlot& slot, uint32_t lower);
    bool UnregisterInRegion(RegionSlot& slot, uint32_t lower);
    void* NewTable(size_t size);
    void FreeTable(void* table, size_t size);
    void** SpareFor(size_t size, bool forFree);

    bool OverflowInsert(uintptr_t key);
    bool OverflowErase(uintptr_t key);
    bool OverflowFind(uintptr_t key) const;
    bool OverflowGrow();

    TableAllocateFunction m_AllocateTable;
    TableFreeFunction m_FreeTable;
    RegionSlot m_Regions[kRegionSlotCount] = {};
    // Bytes of tables in the tree (spares are not counted).
    uint64_t m_BookkeepingBytes = 0;
    // One emptied table of each size is kept for reuse, so a block that comes
    // and goes alone does not create and release four tables every time.
    void* m_SpareNode128[2] = {};
    void* m_SpareNode32 = nullptr;
    void* m_SpareLeaf = nullptr;
    // Open-addressing set of pointers in regions beyond the slots.
    uintptr_t* m_Overflow = nullptr;
    uint64_t m_OverflowCapacity = 0;
    uint64_t m_OverflowCount = 0;
    bool m_OverflowNoticePending = false;
    bool m_OverflowNoticeGiven = false;
};
