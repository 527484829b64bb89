#pragma once
// The allocator the JSON documents run on: a pool owned by one document (or
// one output buffer). Blocks are carved from chunks taken under the
// per-thread temporary label, 16-byte aligned; nothing is freed one value at
// a time, the chunks go when the pool does. Resizing the newest block grows
// it in place while its chunk has room.
#include <cstddef>
#include <cstdint>

class JSONAllocator
{
public:
    static constexpr bool kNeedFree = false;

    JSONAllocator() = default;
    ~JSONAllocator();
    JSONAllocator(const JSONAllocator&) = delete;
    JSONAllocator& operator=(const JSONAllocator&) = delete;

    // Null for a size of 0 or when no memory could be had.
    void* Malloc(size_t size);
    // A new size of 0 gives null; the old block stays in the pool.
    void* Realloc(void* originalPtr, size_t originalSize, size_t newSize);
    // Blocks live as long as their pool.
    static void Free(void*) {}

private:
    struct Chunk;
    bool AddChunk(size_t minimumSize);

    Chunk* m_Chunks = nullptr;
    uint8_t* m_Next = nullptr;
    uint8_t* m_End = nullptr;
    // The newest block, the one that can grow in place.
    uint8_t* m_Last = nullptr;
    size_t m_NextChunkSize = 0;
};
