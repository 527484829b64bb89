#pragma once
// A ring buffer of variable-sized chunks: freed in any order, reclaimed in the
// order they were allocated. No lock: the owner serialises allocation and
// reclaiming (a free only marks its chunk).
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class QueueAllocator
{
public:
    static constexpr uint16_t kChunkMarker = 0xABCD;
    static constexpr uint32_t kHeaderSize = 8;

    // The capacity is the size rounded up to a multiple of 4.
    QueueAllocator(size_t size, MemLabelId label);
    ~QueueAllocator();
    QueueAllocator(const QueueAllocator&) = delete;
    QueueAllocator& operator=(const QueueAllocator&) = delete;

    // A payload 4-byte aligned, or null when no gap holds the chunk.
    void* Allocate(size_t size);
    // Marks the chunk freed; it is reclaimed once every older chunk is.
    void Free(void* ptr);
    // Reclaims, then answers whether no chunk is left.
    bool IsEmpty();

    uint32_t GetCapacity() const { return m_Capacity; }
    const char* GetBuffer() const { return m_Buffer; }

private:
    struct Chunk;
    void Reclaim(bool force);
    uint32_t OffsetOf(const Chunk* chunk) const;

    Chunk* m_Newest = nullptr;
    Chunk* m_Oldest = nullptr;
    char* m_Buffer = nullptr;
    uint32_t m_Capacity = 0;
    MemLabelId m_Label;
};
