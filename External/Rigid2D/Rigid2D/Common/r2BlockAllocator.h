#pragma once
// Small-object allocator of one world: blocks of 14 size classes up to 640
// bytes cut from 16 KiB chunks, with one free list per class. Larger requests
// go to the heap. Chunks are returned only when the allocator dies.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

struct r2BlockChunk
{
    int32_t blockSize;
    void* blocks;
};

class r2BlockAllocator
{
public:
    static constexpr int kSizeClassCount = 14;
    static constexpr int32_t kMaxBlockSize = 640;
    static constexpr int32_t kChunkSize = 16384;
    static constexpr int32_t kChunkArrayIncrement = 128;

    explicit r2BlockAllocator(MemLabelId label);
    ~r2BlockAllocator();
    r2BlockAllocator(const r2BlockAllocator&) = delete;
    r2BlockAllocator& operator=(const r2BlockAllocator&) = delete;

    // Null for 0 bytes.
    void* Allocate(int32_t size);
    // The caller passes the size it allocated with; 0 does nothing.
    void Free(void* ptr, int32_t size);

    int32_t GetChunkCount() const { return m_ChunkCount; }
    int32_t GetChunkSpace() const { return m_ChunkSpace; }
    const r2BlockChunk* GetChunks() const { return m_Chunks; }
    // The block size that serves a request of 1 to 640 bytes.
    static int32_t GetSizeClassBlockSize(int32_t size);

private:
    r2BlockChunk* m_Chunks;
    int32_t m_ChunkCount;
    int32_t m_ChunkSpace;
    MemLabelId m_Label;
    struct r2FreeBlock* m_FreeLists[kSizeClassCount];
};
