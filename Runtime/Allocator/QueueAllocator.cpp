/*
 * Carves chunks from one fixed buffer used as a ring, each with a small header in front of its
 * payload. Allocate first reclaims freed chunks at the old end, then places the new one after the
 * newest or back at the start. Free only sets a flag, which Reclaim later reads. A null oldest
 * chunk means empty, so a completely full ring is not mistaken for an empty one.
 */
#include "Runtime/Allocator/QueueAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Allocator/QueueAllocator";
// A multiple of 4, so adding 3 when rounding up cannot overflow 32 bits.
constexpr uint32_t kMaxCapacity = UINT32_MAX & ~3u;
}

struct QueueAllocator::Chunk
{
    uint16_t marker;
    uint8_t freed;
    uint8_t wraps; // the next chunk starts at the buffer's beginning
    uint32_t size; // header included
};

QueueAllocator::QueueAllocator(size_t size, MemLabelId label) : m_Label(label)
{
    if (size > kMaxCapacity)
    {
        SubmitLogEntry(MakeLogEntry("Queue allocator size is too large.", kLogModeError, kSourceFile, 14));
        return;
    }
    // A size of 10 becomes 12.
    const uint32_t capacity = (static_cast<uint32_t>(size) + 3) & ~3u;
    // The whole rounded capacity is allocated: the last chunk may reach its end.
    m_Buffer = static_cast<char*>(AllocateMemory(capacity, 16, label, kAllocateOptionNone, kSourceFile, 16));
    m_Capacity = m_Buffer ? capacity : 0;
}

QueueAllocator::~QueueAllocator()
{
    // Forced: chunks not yet freed are dropped too, and their pointers die with the buffer.
    Reclaim(true);
    FreeMemory(m_Buffer, m_Label);
}

uint32_t QueueAllocator::OffsetOf(const Chunk* chunk) const { return static_cast<uint32_t>(reinterpret_cast<const char*>(chunk) - m_Buffer); }

void* QueueAllocator::Allocate(size_t size)
{
    static_assert(sizeof(Chunk) == kHeaderSize);
    Reclaim(false);
    // Size 10 gives 21, rounded down to 20. The sum is 64-bit, and the size is also tested alone
    // below in case a huge one wraps.
    const uint64_t chunkSize = (static_cast<uint64_t>(size) + kHeaderSize + 3) & ~uint64_t(3);
    if (size > m_Capacity || chunkSize > m_Capacity)
        return nullptr;
    const uint32_t need = static_cast<uint32_t>(chunkSize);

    uint32_t offset = 0;
    bool wrapped = false;
    if (m_Oldest)
    {
        const uint32_t end = OffsetOf(m_Newest) + m_Newest->size;
        const uint32_t oldest = OffsetOf(m_Oldest);
        if (m_Newest < m_Oldest)
        {
            // The live region wraps: only the gap up to the oldest chunk is free.
            if (oldest - end < need)
                return nullptr;
            offset = end;
        }
        else if (m_Capacity - end >= need)
        {
            offset = end;
        }
        else if (oldest >= need)
        {
            // The tail is too short, so the chunk goes to offset 0. With capacity 64, the newest
            // ending at 56, the oldest at 24 and a need of 16, the last 8 bytes stay unused.
            wrapped = true;
        }
        else
        {
            return nullptr;
        }
    }

    Chunk* chunk = reinterpret_cast<Chunk*>(m_Buffer + offset);
    chunk->marker = kChunkMarker;
    chunk->freed = 0;
    chunk->wraps = 0;
    chunk->size = need;
    if (!m_Oldest)
        m_Oldest = chunk;
    else if (wrapped)
        m_Newest->wraps = 1;
    // Moved last, since the wrap mark belongs on the previous newest chunk.
    m_Newest = chunk;
    return chunk + 1;
}

void QueueAllocator::Free(void* ptr)
{
    if (!ptr)
        return;
    char* const payload = static_cast<char*>(ptr);
    Chunk* chunk = reinterpret_cast<Chunk*>(payload) - 1;
    // The range is tested before the marker, so a pointer outside the buffer is not read through.
    if (!m_Buffer || payload < m_Buffer + kHeaderSize || payload >= m_Buffer + m_Capacity || chunk->marker != kChunkMarker)
    {
        SubmitLogEntry(MakeLogEntry("Queue allocator asked to free a pointer it did not hand out.", kLogModeError, kSourceFile, 60));
        return;
    }
    // Any thread may free while the owner reclaims: the flag is the hand-over.
    __atomic_store_n(&chunk->freed, uint8_t(1), __ATOMIC_RELEASE);
}

bool QueueAllocator::IsEmpty()
{
    Reclaim(false);
    return m_Oldest == nullptr;
}

void QueueAllocator::Reclaim(bool force)
{
    // Stops at the first chunk still in use, even if younger ones are already freed.
    while (m_Oldest && (force || __atomic_load_n(&m_Oldest->freed, __ATOMIC_ACQUIRE)))
    {
        // The last chunk has no successor to step to; the next allocation starts again at offset
        // 0.
        if (m_Oldest == m_Newest)
        {
            m_Oldest = nullptr;
            m_Newest = nullptr;
            return;
        }
        m_Oldest = m_Oldest->wraps ? reinterpret_cast<Chunk*>(m_Buffer) : reinterpret_cast<Chunk*>(reinterpret_cast<char*>(m_Oldest) + m_Oldest->size);
    }
}
