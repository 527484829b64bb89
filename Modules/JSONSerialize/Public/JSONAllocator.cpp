#include "Modules/JSONSerialize/Public/JSONAllocator.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char* const kSourceFile = "Modules/JSONSerialize/Public/JSONAllocator";
constexpr size_t kJSONAlignment = 16;
// The first chunk fits a small document; each next one is twice as large,
// up to a size that keeps the waste of a large document's last chunk small.
constexpr size_t kFirstChunkSize = 16384;
constexpr size_t kLargestChunkSize = 1 << 20;

size_t AlignUp(size_t size)
{
    return (size + kJSONAlignment - 1) & ~(kJSONAlignment - 1);
}
} // namespace

struct JSONAllocator::Chunk
{
    Chunk* previous;
    size_t size;
};

JSONAllocator::~JSONAllocator()
{
    while (m_Chunks)
    {
        Chunk* previous = m_Chunks->previous;
        FreeMemory(m_Chunks, kMemTempAlloc);
        m_Chunks = previous;
    }
}

bool JSONAllocator::AddChunk(size_t minimumSize)
{
    if (m_NextChunkSize == 0)
        m_NextChunkSize = kFirstChunkSize;
    const size_t header = AlignUp(sizeof(Chunk));
    size_t size = m_NextChunkSize;
    if (size < minimumSize + header)
        size = AlignUp(minimumSize + header);
    void* memory = AllocateMemory(size, kJSONAlignment, kMemTempAlloc, 0, kSourceFile, __LINE__);
    if (!memory)
        return false;
    Chunk* chunk = static_cast<Chunk*>(memory);
    chunk->previous = m_Chunks;
    chunk->size = size;
    m_Chunks = chunk;
    m_Next = static_cast<uint8_t*>(memory) + header;
    m_End = static_cast<uint8_t*>(memory) + size;
    m_Last = nullptr;
    if (m_NextChunkSize < kLargestChunkSize)
        m_NextChunkSize *= 2;
    return true;
}

void* JSONAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    const size_t aligned = AlignUp(size);
    if (aligned < size || (static_cast<size_t>(m_End - m_Next) < aligned && !AddChunk(aligned)))
        return nullptr;
    m_Last = m_Next;
    m_Next += aligned;
    return m_Last;
}

void* JSONAllocator::Realloc(void* originalPtr, size_t originalSize, size_t newSize)
{
    if (newSize == 0)
        return nullptr;
    if (!originalPtr)
        return Malloc(newSize);
    const size_t aligned = AlignUp(newSize);
    if (originalPtr == m_Last && aligned >= newSize && static_cast<size_t>(m_End - m_Last) >= aligned)
    {
        m_Next = m_Last + aligned;
        return originalPtr;
    }
    if (newSize <= originalSize)
        return originalPtr;
    void* moved = Malloc(newSize);
    if (moved)
        std::memcpy(moved, originalPtr, originalSize);
    return moved;
}
