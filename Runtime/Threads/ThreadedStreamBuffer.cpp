/*
 * Carries padded blocks of bytes from one writer to one reader through a buffer that grows, a
 * fixed ring, a ring shared by two threads, or a read-only view of a caller's block. Each side
 * keeps a private position and lap base and publishes their sum as a running 32-bit total, from
 * which the other side works out its limit. WriteRaw and ReadRaw reserve a range and copy; the
 * overflow handlers grow, wrap, refuse or wait. The reader must ask for the same sizes and
 * alignments in the order they were written.
 */
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Posix/OsCalls.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/YieldProcessor.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Threads/ThreadedStreamBuffer";
constexpr uint32_t kGrowMinimum = 4096;
constexpr uint32_t kBufferAlignment = 64;
constexpr int32_t kNoBlockLimit = 0x7fffffff;

uint32_t RoundUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Where a chunk of this length starts and how much room it occupies.
uint32_t ChunkStart(uint32_t position, uint32_t alignment)
{
    return alignment >= 5 ? RoundUp(position, alignment) : position;
}

uint32_t ChunkFootprint(uint32_t length, uint32_t alignment)
{
    return RoundUp(length, alignment > 4 ? alignment : 4);
}

// Totals wrap at 32 bits, so the distance is read as signed: a side with no room yet gets a
// negative value and a limit of 0. With a size of 1024, a read total of 900 and a writer base of
// 2048, 900 + 1024 - 2048 gives -124, so 0.
uint32_t ClampLimit(uint32_t difference, uint32_t size)
{
    const int32_t signedDifference = static_cast<int32_t>(difference);
    if (signedDifference <= 0)
        return 0;
    return static_cast<uint32_t>(signedDifference) < size ? static_cast<uint32_t>(signedDifference) : size;
}

Semaphore* CreateSemaphore(int line)
{
    void* memory = AllocateMemory(sizeof(Semaphore), alignof(Semaphore), kMemThread, 0, kSourceFile, line);
    return memory ? new (memory) Semaphore() : nullptr;
}

void DestroySemaphore(Semaphore*& semaphore)
{
    if (!semaphore)
        return;
    semaphore->~Semaphore();
    FreeMemory(semaphore, kMemThread);
    semaphore = nullptr;
}
} // namespace

ThreadedStreamBuffer::ThreadedStreamBuffer(MemLabelId label)
{
    Initialize(label);
}

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, uint32_t size, MemLabelId label)
{
    Initialize(label);
    Create(mode, size);
}

// Everything is marked as written, so reads run to size and the next one is refused. The block is
// not copied: the caller must keep it alive as long as this object reads it.
ThreadedStreamBuffer::ThreadedStreamBuffer(const void* block, uint32_t size)
{
    Initialize(kMemDefault);
    // The reader never writes through its pointer; the writer side stays empty.
    m_Reader.buffer = const_cast<char*>(static_cast<const char*>(block));
    m_Reader.limit = size;
    m_Reader.size = size;
    m_WriteShared.total.store(size, std::memory_order_relaxed);
    m_WriterBlockLimit = kNoBlockLimit;
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    FreeOwnedBuffer();
    DestroySemaphore(m_WriterSemaphore);
    DestroySemaphore(m_ReaderSemaphore);
}

void ThreadedStreamBuffer::Initialize(MemLabelId label)
{
    m_Mode = kModeReadOnly;
    m_WriterBlockLimit = kNoBlockLimit;
    m_Label = label;
}

void ThreadedStreamBuffer::FreeOwnedBuffer()
{
    if (m_OwnsBuffer && m_Buffer)
        FreeMemory(m_Buffer, m_Label);
    m_Buffer = nullptr;
    m_OwnsBuffer = false;
}

// Moves both sides with plain stores, so no other thread may be using the buffer. Positions and
// totals are kept, which lets a growing buffer move in the middle of a stream.
void ThreadedStreamBuffer::SetBuffer(char* buffer, uint32_t size)
{
    m_Buffer = buffer;
    m_OwnsBuffer = buffer != nullptr;
    m_Reader.buffer = buffer;
    m_Writer.buffer = buffer;
    m_Reader.size = size;
    m_Writer.size = size;
    m_Writer.limit = size;
}

// Starts an empty stream, reusing an owned buffer and the semaphores of an earlier Create. The
// resets are relaxed and the positions plain, so neither side may be active.
void ThreadedStreamBuffer::Create(Mode mode, uint32_t size)
{
    m_Mode = mode;
    m_ReadShared.total.store(0, std::memory_order_relaxed);
    m_WriteShared.total.store(0, std::memory_order_relaxed);
    m_ReadShared.waiting.store(0, std::memory_order_relaxed);
    m_WriteShared.waiting.store(0, std::memory_order_relaxed);
    m_Reader.position = m_Reader.base = m_Reader.limit = m_Reader.released = 0;
    m_Writer.position = m_Writer.base = 0;

    if (size > 0)
    {
        // A view's block is not ours to resize.
        char* previous = m_OwnsBuffer ? m_Buffer : nullptr;
        char* buffer = static_cast<char*>(ReallocateMemory(previous, size, kBufferAlignment, m_Label, 0, kSourceFile, __LINE__));
        if (buffer)
            SetBuffer(buffer, size);
        else
            size = 0;
    }
    m_Reader.size = m_Writer.size = m_Writer.limit = size;

    if (mode == kModeThreaded)
    {
        if (!m_WriterSemaphore)
            m_WriterSemaphore = CreateSemaphore(__LINE__);
        if (!m_ReaderSemaphore)
            m_ReaderSemaphore = CreateSemaphore(__LINE__);
        // Half the ring caps the chunks of EffectiveChunkSize: a ring of 1024 moves at most 512
        // bytes at a time.
        m_WriterBlockLimit = static_cast<int32_t>(size / 2);
    }
    else
    {
        m_WriterBlockLimit = kNoBlockLimit;
    }
    m_ReleasesPages = mode == kModeThreaded && m_OwnsBuffer && size >= kReleaseChunk * 4;
    m_PageSize = static_cast<uint32_t>(GetOsCalls().pageSize());
}

void ThreadedStreamBuffer::ResetWriting()
{
    m_Writer.position = 0;
    m_Writer.base = 0;
    m_WriteShared.total.store(0, std::memory_order_seq_cst);
}

uint32_t ThreadedStreamBuffer::GetCurrentSize() const
{
    return m_Mode == kModeGrowable ? m_Writer.position : m_Writer.size;
}

uint32_t ThreadedStreamBuffer::EffectiveChunkSize(uint32_t chunkSize) const
{
    // Ring chunks stay within half the ring so that one always fits once the reader
    // catches up; both sides derive the same limit from the same object.
    uint32_t limit = chunkSize == 0 ? 1 : chunkSize;
    // A block limit of 0, from a ring of size 0 or 1, is ignored, as chunks of no length would
    // keep the streaming loops from ending.
    if (m_Mode == kModeThreaded && m_WriterBlockLimit > 0 && static_cast<uint32_t>(m_WriterBlockLimit) < limit)
        limit = static_cast<uint32_t>(m_WriterBlockLimit);
    return limit;
}

// Sequentially consistent, as is the load in WakeReader that follows: the reader raises its flag
// and then reads the total again, so at least one side sees the other's store and no wake-up is
// lost.
void ThreadedStreamBuffer::PublishWriteTotal()
{
    m_WriteShared.total.store(m_Writer.base + m_Writer.position, std::memory_order_seq_cst);
}

// With 4096-byte pages, a page-aligned buffer and position 10000, the current page starts at 8192.
// A normal publish gives pages back up to 8192 once that is kReleaseChunk or more past released,
// and publishes no further than released. A whole publish gives them back at once, publishes 10000
// and moves released to 12288, so the page the writer may already be filling is not given back
// later in this lap.
void ThreadedStreamBuffer::PublishReadTotal(bool whole)
{
    if (!m_ReleasesPages)
    {
        m_ReadShared.total.store(m_Reader.base + m_Reader.position, std::memory_order_seq_cst);
        return;
    }
    // The writer may reuse what is published at once, so pages go back before
    // their bytes are published: whole pages, a chunk at a time, and the
    // reader publishes no further than the pages it gave back. A writer that
    // waits for room gets everything read (the partly read page then stays
    // the lap's); it waits only when the ring is full, so that is rare.
    whole = whole || m_ReadShared.waiting.load(std::memory_order_seq_cst) != 0;
    const uintptr_t page = m_PageSize;
    const uintptr_t buffer = reinterpret_cast<uintptr_t>(m_Reader.buffer);
    const uintptr_t pageAddress = (buffer + m_Reader.position) & ~(page - 1);
    // The buffer is aligned to 64 bytes, not to a page, so its first page can begin before it;
    // that page counts as offset 0.
    const uint32_t pageStart = pageAddress > buffer ? static_cast<uint32_t>(pageAddress - buffer) : 0;
    if (pageStart > m_Reader.released && (whole || pageStart - m_Reader.released >= kReleaseChunk))
        ReleaseReadPages(pageStart);
    uint32_t published = m_Reader.position;
    if (whole)
    {
        const uint32_t pageEnd = static_cast<uint32_t>(pageAddress + page - buffer);
        if (pageEnd > m_Reader.released)
            m_Reader.released = pageEnd < m_Reader.size ? pageEnd : m_Reader.size;
    }
    else if (published > m_Reader.released)
        published = m_Reader.released;
    m_ReadShared.total.store(m_Reader.base + published, std::memory_order_seq_cst);
}

// Rounds the start up and the end down, so a page shared with bytes outside the range is kept.
// released moves to end even when no whole page fits, which lets those bytes be published.
void ThreadedStreamBuffer::ReleaseReadPages(uint32_t end)
{
    const uintptr_t page = m_PageSize;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(m_Reader.buffer + m_Reader.released) + page - 1) & ~uintptr_t(page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(m_Reader.buffer + end) & ~uintptr_t(page - 1);
    if (to > from)
        GetOsCalls().releasePages(reinterpret_cast<void*>(from), to - from);
    m_Reader.released = end;
}

void ThreadedStreamBuffer::WakeReader()
{
    // The load spares the exchange in the usual case of nobody waiting. The exchange then lets
    // just one side take the flag down, the waiter itself included, so a raised flag brings at
    // most one signal.
    if (m_WriteShared.waiting.load(std::memory_order_seq_cst) == 0)
        return;
    if (m_WriteShared.waiting.exchange(0, std::memory_order_seq_cst) != 0 && m_ReaderSemaphore)
        m_ReaderSemaphore->Signal();
}

void ThreadedStreamBuffer::WakeWriter()
{
    if (m_ReadShared.waiting.load(std::memory_order_seq_cst) == 0)
        return;
    if (m_ReadShared.waiting.exchange(0, std::memory_order_seq_cst) != 0 && m_WriterSemaphore)
        m_WriterSemaphore->Signal();
}

void ThreadedStreamBuffer::WriteSubmitData()
{
    PublishWriteTotal();
    WakeReader();
}

void ThreadedStreamBuffer::ReadReleaseData()
{
    PublishReadTotal();
    WakeWriter();
}

bool ThreadedStreamBuffer::WriteRaw(const void* data, uint32_t size, uint32_t alignment)
{
    const uint32_t start = ChunkStart(m_Writer.position, alignment);
    const uint64_t range = ReserveWrite(start, start + ChunkFootprint(size, alignment));
    if (range == kRefused)
        return false;
    if (size > 0)
        std::memcpy(m_Writer.buffer + RangeStart(range), data, size);
    m_Writer.position = RangeEnd(range);
    return true;
}

// A null destination skips the bytes. A refused read fills the destination with zeros, so it holds
// no stale bytes.
bool ThreadedStreamBuffer::ReadRaw(void* destination, uint32_t size, uint32_t alignment)
{
    const uint32_t start = ChunkStart(m_Reader.position, alignment);
    const uint64_t range = ReserveRead(start, start + ChunkFootprint(size, alignment));
    if (range == kRefused)
    {
        if (destination && size > 0)
            std::memset(destination, 0, size);
        return false;
    }
    if (destination && size > 0)
        std::memcpy(destination, m_Reader.buffer + RangeStart(range), size);
    m_Reader.position = RangeEnd(range);
    return true;
}

// Writes a 4-byte size and then the data in chunks, each published as soon as it is copied, so a
// block larger than a threaded ring can pass through it. For 1000 bytes and a chunk size of 400
// the chunks are 400, 400 and 200.
bool ThreadedStreamBuffer::WriteStreamingData(const void* data, uint32_t size, bool flush, uint32_t alignment, uint32_t chunkSize)
{
    // A refused block leaves no partial header behind.
    const SideState saved = m_Writer;
    if (!WriteRaw(&size, sizeof(size), 0))
        return false;
    const uint32_t chunkLimit = EffectiveChunkSize(chunkSize);
    const char* source = static_cast<const char*>(data);
    for (uint32_t offset = 0; offset < size;)
    {
        const uint32_t remaining = size - offset;
        const uint32_t length = remaining < chunkLimit ? remaining : chunkLimit;
        if (!WriteRaw(source + offset, length, alignment))
        {
            if (m_Mode != kModeThreaded)
                m_Writer = saved;
            return false;
        }
        offset += length;
        PublishWriteTotal();
        WakeReader();
    }
    // An empty block skips the loop, so this is where its header is published.
    PublishWriteTotal();
    if (flush || m_WriteShared.waiting.load(std::memory_order_seq_cst) != 0)
        WakeReader();
    return true;
}

// The chunk size and alignment must match the writer's, as they decide where each chunk starts and
// when the ring wraps.
bool ThreadedStreamBuffer::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    uint32_t header = 0;
    if (!ReadRaw(&header, sizeof(header), 0))
    {
        if (destination && size > 0)
            std::memset(destination, 0, size);
        return false;
    }
    if (header != size)
    {
        SubmitLogEntry(MakeLogEntry("Stream read does not match the size that was written", kLogModeError, kSourceFile, __LINE__));
        if (destination && size > 0)
            std::memset(destination, 0, size);
        ReadReleaseData();
        return false;
    }
    const uint32_t chunkLimit = EffectiveChunkSize(chunkSize);
    char* target = static_cast<char*>(destination);
    for (uint32_t offset = 0; offset < size;)
    {
        const uint32_t remaining = size - offset;
        const uint32_t length = remaining < chunkLimit ? remaining : chunkLimit;
        if (!ReadRaw(target ? target + offset : nullptr, length, alignment))
        {
            // The chunks already copied stay; only the part from offset on is zeroed.
            if (target)
                std::memset(target + offset, 0, remaining);
            return false;
        }
        offset += length;
        PublishReadTotal();
        WakeWriter();
    }
    ReadReleaseData();
    return true;
}

// The writer may fill up to one ring ahead of the reader. With size 1024, base 1024 and 300 bytes
// read, the limit is offset 300: beyond it lies the last lap's unread data.
uint32_t ThreadedStreamBuffer::ComputeWriteLimit(uint32_t readTotal) const
{
    return ClampLimit(readTotal + m_Reader.size - m_Writer.base, m_Writer.size);
}

uint32_t ThreadedStreamBuffer::ComputeReadLimit(uint32_t writeTotal) const
{
    return ClampLimit(writeTotal - m_Reader.base, m_Reader.size);
}

void ThreadedStreamBuffer::ReportOverflow(const char* message) const
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
}

uint64_t ThreadedStreamBuffer::HandleWriteOverflow(uint64_t request)
{
    uint32_t start = RangeStart(request);
    uint32_t end = RangeEnd(request);

    if (m_Mode == kModeGrowable)
    {
        // A size of 0 grows to 4096, 4096 with an end of 5000 to 8192, and 4096 with an end of
        // 20000 to 20000. Offsets stay valid after the move, so the request is returned unchanged.
        const uint32_t wanted = end > kGrowMinimum ? end : kGrowMinimum;
        const uint32_t doubled = m_Writer.size * 2;
        const uint32_t newSize = doubled > wanted ? doubled : wanted;
        char* grown = static_cast<char*>(ReallocateMemory(m_OwnsBuffer ? m_Buffer : nullptr, newSize, kBufferAlignment, m_Label, 0, kSourceFile, __LINE__));
        if (!grown)
            return kRefused;
        SetBuffer(grown, newSize);
        return request;
    }

    if (end - start > m_Writer.size)
    {
        ReportOverflow("Stream block is larger than the stream buffer");
        return kRefused;
    }

    if (m_Mode != kModeThreaded)
    {
        // One thread: waiting for the reader would never end, so the room is there or not.
        uint32_t base = m_Writer.base;
        // A block does not straddle the end. At position 1000 of 1024, 40 bytes go to offset 0 of
        // the next lap and the 24 left over are skipped; the reader makes the same jump from the
        // same numbers. The lap change stays in locals until the room is certain, so a refusal
        // changes nothing.
        if (end > m_Writer.size)
        {
            base += m_Writer.size;
            end -= start;
            start = 0;
        }
        const uint32_t limit = ClampLimit(m_ReadShared.total.load(std::memory_order_acquire) + m_Reader.size - base, m_Writer.size);
        if (end > limit)
        {
            ReportOverflow("Stream buffer is full");
            return kRefused;
        }
        if (base != m_Writer.base)
        {
            m_Writer.base = base;
            m_Writer.position = 0;
        }
        m_Writer.limit = limit;
        return PackRange(start, end);
    }

    if (end > m_Writer.size)
    {
        // Committed before the wait, so that the total WaitForWriteRoom publishes covers the
        // skipped tail.
        m_Writer.position = 0;
        m_Writer.base += m_Writer.size;
        end -= start;
        start = 0;
    }
    return WaitForWriteRoom(start, end);
}

uint64_t ThreadedStreamBuffer::WaitForWriteRoom(uint32_t start, uint32_t end)
{
    // Everything before this block goes out first, so a reader waiting on a header
    // written just before can take it and make room.
    PublishWriteTotal();
    WakeReader();

    int32_t spins = 0;
    for (;;)
    {
        const uint32_t readTotal = m_ReadShared.total.load(std::memory_order_acquire);
        m_Writer.limit = ComputeWriteLimit(readTotal);
        if (end <= m_Writer.limit)
            return PackRange(start, end);
        if (spins < kSpinRoundsBeforeBlocking)
        {
            ++spins;
            YieldProcessor();
            continue;
        }

        m_ReadShared.waiting.store(1, std::memory_order_seq_cst);
        // The reader moved on in between. Getting the 1 back means no signal is due, so the wait
        // is called off. Getting 0 means the reader took the flag and signals; sleeping uses up
        // that signal, which would otherwise end a later wait early.
        if (m_ReadShared.total.load(std::memory_order_seq_cst) != readTotal &&
            m_ReadShared.waiting.exchange(0, std::memory_order_seq_cst) != 0)
            continue;
        // Either no progress, or the reader cleared the flag and its signal is on the way.
        WakeReader();
        if (m_Writer.waitCallback)
            m_Writer.waitCallback(1);
        m_WriterSemaphore->WaitForSignal();
        if (m_Writer.waitCallback)
            m_Writer.waitCallback(0);
    }
}

uint64_t ThreadedStreamBuffer::HandleReadOverflow(uint64_t request)
{
    uint32_t start = RangeStart(request);
    uint32_t end = RangeEnd(request);

    if (end - start > m_Reader.size)
    {
        ReportOverflow("Stream block is larger than the stream buffer");
        return kRefused;
    }

    if (m_Mode != kModeThreaded)
    {
        uint32_t base = m_Reader.base;
        if (end > m_Reader.size)
        {
            base += m_Reader.size;
            end -= start;
            start = 0;
        }
        const uint32_t limit = ClampLimit(m_WriteShared.total.load(std::memory_order_acquire) - base, m_Reader.size);
        if (end > limit)
        {
            ReportOverflow("Stream read past the end of the data");
            return kRefused;
        }
        if (base != m_Reader.base)
        {
            m_Reader.base = base;
            m_Reader.position = 0;
        }
        m_Reader.limit = limit;
        return PackRange(start, end);
    }

    if (end > m_Reader.size)
    {
        // The lap's rest goes back before the next lap's first publish shows it free.
        if (m_ReleasesPages && m_Reader.released < m_Reader.size)
            ReleaseReadPages(m_Reader.size);
        m_Reader.position = 0;
        m_Reader.released = 0;
        m_Reader.base += m_Reader.size;
        end -= start;
        start = 0;
    }
    return WaitForReadData(start, end);
}

uint64_t ThreadedStreamBuffer::WaitForReadData(uint32_t start, uint32_t end)
{
    // What was consumed before this block is released first, so a writer waiting for
    // room can go on.
    PublishReadTotal();
    WakeWriter();

    int32_t spins = 0;
    for (;;)
    {
        // A writer that came to wait for room meanwhile gets everything read.
        if (m_ReleasesPages && m_ReadShared.waiting.load(std::memory_order_seq_cst) != 0)
        {
            PublishReadTotal(true);
            WakeWriter();
        }
        const uint32_t writeTotal = m_WriteShared.total.load(std::memory_order_acquire);
        m_Reader.limit = ComputeReadLimit(writeTotal);
        if (end <= m_Reader.limit)
            return PackRange(start, end);

        const SpinCallback spin = m_ReaderSpinCallback.load(std::memory_order_acquire);
        if (spins < kSpinRoundsBeforeBlocking)
        {
            if (spin)
                spin();
            // A poll callback that returns true resets the count, so the reader does not go to
            // sleep while polling still brings something.
            if (m_Reader.pollCallback && m_Reader.pollCallback())
                spins = 0;
            else
            {
                ++spins;
                YieldProcessor();
            }
            continue;
        }

        m_WriteShared.waiting.store(1, std::memory_order_seq_cst);
        if (m_WriteShared.total.load(std::memory_order_seq_cst) != writeTotal &&
            m_WriteShared.waiting.exchange(0, std::memory_order_seq_cst) != 0)
            continue;
        // A normal publish can trail the position by nearly a release chunk, so a writer short of
        // room could sleep while this reader sleeps too. A writer raising its flag after this
        // check finds the reader's flag up and signals it, and the next round publishes
        // everything.
        if (m_ReleasesPages && m_ReadShared.waiting.load(std::memory_order_seq_cst) != 0)
            PublishReadTotal(true);
        WakeWriter();
        if (m_Reader.waitCallback)
            m_Reader.waitCallback(1);
        if (spin)
            spin();
        m_ReaderSemaphore->WaitForSignal();
        if (spin)
            spin();
        if (m_Reader.waitCallback)
            m_Reader.waitCallback(0);
    }
}
