/*
 * Passes variable-length records from several writers to one reader through a ring of bytes,
 * without a lock. Reserve claims space by moving the reserved position, Write can fill the payload
 * in pieces, and Commit moves the committed position on in the order of reservation. Read and
 * PeekLength trust only what is committed, and Read gives the space back by moving the read
 * position.
 */
#include "Runtime/Threads/MultiWriterSingleReaderAtomicCircularBuffer.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/YieldProcessor.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Threads/MultiWriterSingleReaderAtomicCircularBuffer";

constexpr int kCommitSpins = 256;
constexpr int kCommitYields = 64;

bool IsValidSize(int32_t size)
{
    // Positions wrap with & (size - 1), which needs a power of two: 16 & 15 is 0, while 12 & 11 is
    // 8 and is refused.
    return size >= 8 && (size & (size - 1)) == 0;
}
}

MultiWriterSingleReaderAtomicCircularBuffer::MultiWriterSingleReaderAtomicCircularBuffer(int32_t size)
    : m_Buffer(nullptr)
    , m_End(nullptr)
    , m_Size(0)
{
    if (!IsValidSize(size))
    {
        SubmitLogEntry(MakeLogEntry("Circular buffer size must be a power of two of at least 8 bytes", kLogModeError, kSourceFile, __LINE__));
        return;
    }
    m_Buffer = static_cast<char*>(AllocateMemory(static_cast<size_t>(size), 16, kMemThread, 0, kSourceFile, __LINE__));
    if (!m_Buffer)
        return;
    m_End = m_Buffer + size;
    m_Size = size;
}

MultiWriterSingleReaderAtomicCircularBuffer::~MultiWriterSingleReaderAtomicCircularBuffer()
{
    FreeMemory(m_Buffer, kMemThread);
}

void* MultiWriterSingleReaderAtomicCircularBuffer::Reserve(uint32_t length)
{
    if (m_Size == 0)
        return nullptr;
    const int64_t need = RecordSize(length);
    const int32_t mask = m_Size - 1;
    for (;;)
    {
        int32_t reserved = m_Reserved.load();
        const int32_t read = m_Read.load();
        if (read - reserved == 1 || (read == 0 && reserved == mask))
            return nullptr;
        const int64_t end = reserved + need;
        // The end may not even touch the read position, because equal positions mean an empty
        // ring.
        if (read > reserved && end >= read)
            return nullptr;
        const int32_t wrapped = static_cast<int32_t>(end & mask);
        // The same rule after a wrap: with size 16, read 4 and reserved 12, a need of 8 ends at
        // 20, wraps to 4 and is refused.
        if (read <= reserved && wrapped >= read && end != wrapped)
            return nullptr;
        // A record larger than the whole ring wraps onto itself.
        if (need >= m_Size)
            return nullptr;
        // A failed swap means another writer claimed this space first, so both positions are
        // loaded afresh.
        if (!m_Reserved.compare_exchange_strong(reserved, wrapped))
            continue;
        char* const record = m_Buffer + reserved;
        memcpy(record, &length, sizeof(length));
        return record;
    }
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyIn(int32_t position, const void* data, uint32_t count)
{
    const char* source = static_cast<const char*>(data);
    // Splits the copy at the end of the ring: with size 16, position 12 and count 10, 4 bytes go
    // to the end and 6 to the start.
    const uint32_t first = static_cast<uint32_t>(m_Size - position) < count ? static_cast<uint32_t>(m_Size - position) : count;
    memcpy(m_Buffer + position, source, first);
    memcpy(m_Buffer, source + first, count - first);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyOut(int32_t position, void* destination, uint32_t count) const
{
    char* target = static_cast<char*>(destination);
    const uint32_t first = static_cast<uint32_t>(m_Size - position) < count ? static_cast<uint32_t>(m_Size - position) : count;
    memcpy(target, m_Buffer + position, first);
    memcpy(target + first, m_Buffer, count - first);
}

void MultiWriterSingleReaderAtomicCircularBuffer::Write(void* record, const void* data, uint32_t offset, uint32_t count)
{
    const int32_t start = static_cast<int32_t>(static_cast<char*>(record) - m_Buffer);
    // The 4 skips the length that Reserve stored at the front of the record.
    const int32_t position = static_cast<int32_t>((static_cast<int64_t>(start) + 4 + offset) & (m_Size - 1));
    CopyIn(position, data, count);
}

void MultiWriterSingleReaderAtomicCircularBuffer::Commit(void* record, const void* data, uint32_t offset, uint32_t count)
{
    if (data && count > 0)
        Write(record, data, offset, count);
    // The step comes from the stored length, not from count, which may cover only the last piece
    // of the payload.
    uint32_t length;
    memcpy(&length, record, sizeof(length));
    const int32_t need = static_cast<int32_t>(RecordSize(length));
    for (int waits = 0;; ++waits)
    {
        // Each writer waits until the committed position reaches its own record, so a reserved
        // record that is never committed holds up all later ones.
        int32_t committed = m_Committed.load();
        if (m_Buffer + committed != record)
        {
            // An earlier record is still being copied in, which takes
            // nanoseconds: spin, then yield, and sleep only if its writer was
            // preempted (a sleep lasts tens of microseconds at least).
            if (waits < kCommitSpins)
                YieldProcessor();
            else if (waits < kCommitSpins + kCommitYields)
                ThreadYield();
            else
                ThreadSleep(0.000001);
            continue;
        }
        if (m_Committed.compare_exchange_strong(committed, (committed + need) & (m_Size - 1)))
            return;
    }
}

uint32_t MultiWriterSingleReaderAtomicCircularBuffer::PeekLength() const
{
    const int32_t read = m_Read.load();
    // A committed record of length 0 also yields 0 here; Read tells it from an empty ring by
    // returning true.
    if (m_Committed.load() == read)
        return 0;
    uint32_t length;
    memcpy(&length, m_Buffer + read, sizeof(length));
    return length;
}

bool MultiWriterSingleReaderAtomicCircularBuffer::Read(void* destination)
{
    const int32_t read = m_Read.load();
    if (m_Committed.load() == read)
        return false;
    uint32_t length;
    memcpy(&length, m_Buffer + read, sizeof(length));
    // Rounding keeps the next length on a four-byte boundary, so the end of the ring cannot split
    // it. Length 5 copies 8 bytes, for which the destination needs room, and moves the read
    // position by 12.
    const uint32_t rounded = (length + 3) & ~3u;
    CopyOut((read + 4) & (m_Size - 1), destination, rounded);
    // Stored only after the copy, since writers may reuse the space from here on; a plain store is
    // enough with a single reader.
    m_Read.store(static_cast<int32_t>((static_cast<int64_t>(read) + rounded + 4) & (m_Size - 1)));
    return true;
}

void MultiWriterSingleReaderAtomicCircularBuffer::SetPositionsForTests(int32_t read, int32_t committed, int32_t reserved)
{
    // The positions are taken unchecked and stored one by one, so no reader or writer may be
    // active.
    m_Read.store(read);
    m_Committed.store(committed);
    m_Reserved.store(reserved);
}
