/*
 * Hands out fixed-size bubbles carved from larger blocks. Allocate pops the head of an intrusive
 * free list and Deallocate pushes onto it, so the bubble returned last is reused first. When the
 * list is empty, AllocNewBlock threads a further block into it. Blocks go back to the allocator
 * only in Reset, which the destructor also runs.
 */
#include "Runtime/Utilities/MemoryPool.h"
#include <cstdio>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Utilities/MemoryPool";

// Bubble sizes need not be multiples of the pointer size, so links are copied bytewise.
void* LoadLink(const void* bubble)
{
    void* next;
    memcpy(&next, bubble, sizeof(next));
    return next;
}

void StoreLink(void* bubble, void* next)
{
    memcpy(bubble, &next, sizeof(next));
}

uint32_t RoundUpToBlockGranularity(uint32_t size)
{
    const uint32_t granule = MemoryPool::kBlockGranularity;
    // Rounds up to whole granules: 5000 + 4095 = 9095, divided by 4096 gives 2, so 8192.
    const uint32_t rounded = (size + granule - 1) / granule * granule;
    return rounded == 0 ? granule : rounded;
}
}

MemoryPool::MemoryPool(MemLabelId label, bool allowNewBlocks, const char* /*name*/, uint32_t bubbleSize, uint32_t blockSize, int32_t alignment)
    : m_BubbleSize(bubbleSize < kMinBubbleSize ? kMinBubbleSize : bubbleSize)
    , m_BlockSize(RoundUpToBlockGranularity(blockSize))
    , m_BubblesPerBlock(0)
    , m_AllowNewBlocks(allowNewBlocks)
    , m_Blocks(label)
    , m_FreeHead(nullptr)
    , m_BlockAlignment(alignment)
    , m_Label(label)
{
    // At least one bubble must fit, because AllocNewBlock subtracts 1 from the unsigned
    // m_BubblesPerBlock.
    if (m_BlockSize < m_BubbleSize)
        m_BlockSize = RoundUpToBlockGranularity(m_BubbleSize);
    // The remainder of a block stays unused: 32768 / 232 gives 141 bubbles and leaves 56 bytes.
    m_BubblesPerBlock = m_BlockSize / m_BubbleSize;
}

MemoryPool::~MemoryPool()
{
    Reset();
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > m_BubbleSize)
    {
        char message[128];
        snprintf(message, sizeof(message), "requested larger amount than block size! requested: %d, blocksize: %d",
                 static_cast<int>(size), static_cast<int>(m_BubbleSize));
        SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, 148));
        return nullptr;
    }
    if (!m_FreeHead && m_AllowNewBlocks)
        AllocNewBlock();
    if (!m_FreeHead)
        return nullptr;
    void* bubble = m_FreeHead;
    m_FreeHead = LoadLink(bubble);
    return bubble;
}

void MemoryPool::Deallocate(void* bubble)
{
    if (!bubble)
        return;
    // The link overwrites the start of the bubble's contents. The bubble must belong to this pool
    // and not be free already.
    StoreLink(bubble, m_FreeHead);
    m_FreeHead = bubble;
}

void MemoryPool::AllocNewBlock()
{
    char* block = static_cast<char*>(AllocateMemory(m_BlockSize, static_cast<size_t>(m_BlockAlignment), m_Label, 0, kSourceFile, 118));
    if (block)
    {
        m_Blocks.push_back(block);
        // Front to back; the last bubble continues with the previous free list.
        for (uint32_t i = 0; i + 1 < m_BubblesPerBlock; ++i)
            StoreLink(block + i * m_BubbleSize, block + (i + 1) * m_BubbleSize);
        StoreLink(block + (m_BubblesPerBlock - 1) * m_BubbleSize, m_FreeHead);
        m_FreeHead = block;
    }
    // Tests the list rather than the block, so a failed allocation goes unlogged while older
    // bubbles are still free.
    if (!m_FreeHead)
        SubmitLogEntry(MakeLogEntry("out of memory!", kLogModeError, kSourceFile, 124));
}

void MemoryPool::Reset()
{
    for (void* block : m_Blocks)
        FreeMemory(block, m_Label);
    m_Blocks.clear_dealloc();
    // The links lived inside the freed blocks, so the head must be dropped with them.
    m_FreeHead = nullptr;
}
