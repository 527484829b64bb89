#pragma once
// Fixed-size bubbles carved from large blocks. Free bubbles form a singly
// linked list through their first word. Takes no locks.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryPool
{
public:
    static constexpr uint32_t kMinBubbleSize = 8;
    static constexpr uint32_t kBlockGranularity = 4096;

    // The name is only for the caller's bookkeeping; it is not stored.
    MemoryPool(MemLabelId label, bool allowNewBlocks, const char* name, uint32_t bubbleSize, uint32_t blockSize, int32_t alignment = 16);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // One bubble; null (after an error entry) when size exceeds the bubble size.
    void* Allocate(size_t size);
    void* Allocate() { return Allocate(m_BubbleSize); }
    void Deallocate(void* bubble);
    void AllocNewBlock();
    // Frees every block; outstanding bubbles become invalid.
    void Reset();

    uint32_t GetBubbleSize() const { return m_BubbleSize; }
    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetBubblesPerBlock() const { return m_BubblesPerBlock; }
    uint64_t GetAllocatedBlockCount() const { return m_Blocks.size(); }

private:
    uint32_t m_BubbleSize;
    uint32_t m_BlockSize;
    uint32_t m_BubblesPerBlock;
    bool m_AllowNewBlocks;
    dynamic_array<void*> m_Blocks;
    void* m_FreeHead;
    int32_t m_BlockAlignment;
    MemLabelId m_Label;
};
