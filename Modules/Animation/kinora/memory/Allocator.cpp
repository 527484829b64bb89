/*
 * Grows and frees the block chain behind the chained allocator's inline bump path. A piece that
 * does not fit the current block reaches AllocateInNewBlock, which has AppendBlock link a fresh
 * block and then takes the piece from its start; ReserveBlock uses the same step to size a block
 * in advance. Current block and cursor move together, so later pieces bump through the newest
 * block until Reset.
 */
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace kinora::memory
{
namespace
{
const char kSourceFile[] = "Modules/Animation/kinora/memory/Allocator";
constexpr uint64_t kBlockAlignment = 16;
// No request of the chain comes near this: sizes beyond it cannot be
// rounded and padded without overflowing.
constexpr uint64_t kLargestRequest = UINT64_MAX / 4;

uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    // Holds for powers of two: 20 at alignment 16 gives (20 + 15) & ~15 = 32.
    return (value + alignment - 1) & ~(alignment - 1);
}

uint8_t* AlignUp(uint8_t* pointer, uint64_t alignment)
{
    return reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(pointer), alignment));
}
} // namespace

ChainedAllocator::Block* ChainedAllocator::AppendBlock(uint64_t payloadSize, size_t alignment)
{
    if (payloadSize > kLargestRequest || alignment > kLargestRequest)
        return nullptr;
    // The block itself is 16-aligned, so the header and the padding up to a
    // larger alignment take at most alignment + 16 bytes (32 for the rest).
    const uint64_t front = alignment > kBlockAlignment ? alignment + kBlockAlignment : 2 * kBlockAlignment;
    // At alignment 64 a 100-byte payload takes 80 + 112 = 192 bytes.
    const uint64_t bytes = front + AlignUp(payloadSize, kBlockAlignment);
    void* memory = AllocateMemory(bytes, kBlockAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->payload = AlignUp(static_cast<uint8_t*>(memory) + kBlockHeaderSize, alignment);
    block->payloadSize = payloadSize;
    if (m_CurrentBlock)
    {
        block->next = m_CurrentBlock->next;
        m_CurrentBlock->next = block;
    }
    else
    {
        m_FirstBlock = block;
    }
    m_CurrentBlock = block;
    m_Cursor = block->payload;
    return block;
}

void* ChainedAllocator::AllocateInNewBlock(size_t size, size_t alignment)
{
    // With 0 the mask in AlignUp would clear every bit and yield a null piece.
    if (alignment == 0)
        alignment = 1;
    const uint64_t payloadSize = size > m_BlockSize ? size : m_BlockSize;
    // A failed append leaves chain and cursor as they were.
    if (!AppendBlock(payloadSize, alignment))
        return nullptr;
    uint8_t* result = AlignUp(m_Cursor, alignment);
    m_Cursor = result + size;
    return result;
}

ChainedAllocator::Block* ChainedAllocator::ReserveBlock(uint64_t size)
{
    if (size == 0)
        return nullptr;
    return AppendBlock(size, kBlockAlignment);
}

void ChainedAllocator::Reset()
{
    for (Block* block = m_FirstBlock; block;)
    {
        // Read before the free, since the link lies inside the freed memory.
        Block* next = block->next;
        FreeMemory(block, m_Label);
        block = next;
    }
    m_FirstBlock = nullptr;
    m_CurrentBlock = nullptr;
    m_Cursor = nullptr;
}
} // namespace kinora::memory
