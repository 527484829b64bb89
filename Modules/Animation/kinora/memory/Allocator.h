#pragma once
// The two allocators of the animation runtime. Every routine that creates or
// frees compiled animation data takes one: the heap allocator for data freed
// piece by piece (animators, temporary work), the chained allocator for data
// that lives and dies as a whole (a clip's or a controller's compiled form).
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace kinora::memory
{
// The engine's labelled allocation under one label.
using HeapAllocator = RuntimeHeapAllocator;

// A pointer bump through a chain of blocks of at least m_BlockSize payload
// bytes each. Pieces are never freed one by one: Reset (and the destructor)
// frees every block at once. The rest of a block an allocation did not fit
// in is left unused.
class ChainedAllocator final : public RuntimeBaseAllocator
{
public:
    // The header in front of each block's payload.
    struct Block
    {
        Block* next;
        uint8_t* payload;
        uint64_t payloadSize;
    };
    static constexpr size_t kBlockHeaderSize = 24;

    ChainedAllocator(uint64_t blockSize, MemLabelId label) : m_BlockSize(blockSize), m_Label(label) {}
    ~ChainedAllocator() { Reset(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    // Null when a new block cannot be had. The alignment is a power of two.
    void* Allocate(size_t size, size_t alignment) override
    {
        // The common case, a piece that fits the current block, is a bump.
        if (m_CurrentBlock)
        {
            const uintptr_t mask = alignment > 1 ? alignment - 1 : 0;
            uint8_t* result = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_Cursor) + mask) & ~mask);
            const uint8_t* end = m_CurrentBlock->payload + m_CurrentBlock->payloadSize;
            if (result <= end && size <= static_cast<size_t>(end - result))
            {
                m_Cursor = result + size;
                return result;
            }
        }
        return AllocateInNewBlock(size, alignment);
    }
    // Nothing: the memory goes back with the whole chain.
    void Deallocate(void*) override {}

    // A block of exactly `size` payload bytes (16-aligned) becomes the
    // current one, so that the next `size` bytes asked for land in it
    // together. Size 0 does nothing; null when the block cannot be had.
    Block* ReserveBlock(uint64_t size);
    // Frees every block; the next allocation starts a new chain.
    void Reset();

    const Block* GetFirstBlock() const { return m_FirstBlock; }
    const Block* GetCurrentBlock() const { return m_CurrentBlock; }
    const uint8_t* GetCursor() const { return m_Cursor; }
    uint64_t GetBlockSize() const { return m_BlockSize; }
    MemLabelId GetLabel() const { return m_Label; }

private:
    // A block whose payload of `payloadSize` bytes starts at the given
    // alignment, linked after the current one and made current.
    Block* AppendBlock(uint64_t payloadSize, size_t alignment);
    // The piece at the start of a new block of max(m_BlockSize, size) payload bytes.
    void* AllocateInNewBlock(size_t size, size_t alignment);

    Block* m_FirstBlock = nullptr;
    Block* m_CurrentBlock = nullptr;
    uint8_t* m_Cursor = nullptr;
    uint64_t m_BlockSize;
    MemLabelId m_Label;
};
static_assert(sizeof(ChainedAllocator::Block) == ChainedAllocator::kBlockHeaderSize);

// Consecutive aligned pieces of one block the caller owns, so that a record
// and its arrays can share a single allocation. Pieces are not freed: the
// owner releases the block as a whole.
class InPlaceAllocator final : public RuntimeBaseAllocator
{
public:
    InPlaceAllocator(void* block, size_t size) : m_Cursor(static_cast<uint8_t*>(block)), m_Begin(static_cast<uint8_t*>(block)), m_Size(size) {}

    // Null, with the cursor left where it was, when the piece would pass the
    // block's end. The alignment is a power of two.
    void* Allocate(size_t size, size_t alignment) override
    {
        const uintptr_t mask = alignment > 1 ? alignment - 1 : 0;
        const uintptr_t cursor = reinterpret_cast<uintptr_t>(m_Cursor);
        const uintptr_t end = reinterpret_cast<uintptr_t>(m_Begin) + m_Size;
        const uintptr_t piece = (cursor + mask) & ~mask;
        if (piece < cursor || piece > end || size > end - piece)
            return nullptr;
        m_Cursor = reinterpret_cast<uint8_t*>(piece + size);
        return reinterpret_cast<void*>(piece);
    }
    void Deallocate(void*) override {}

    const uint8_t* GetCursor() const { return m_Cursor; }

private:
    uint8_t* m_Cursor;
    uint8_t* m_Begin;
    size_t m_Size;
};
} // namespace kinora::memory
