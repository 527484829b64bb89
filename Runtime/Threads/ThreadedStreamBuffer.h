#pragma once
// A byte stream with one writer and one reader.
//
// Mode 0 is a ring shared by a writer thread and a reader thread: the writer appends
// aligned blocks, the reader takes them out in the same order, and each side spins
// before blocking on its own semaphore when the other side is too far behind or
// ahead. Mode 1 is a single-threaded stream over a fixed block (also the read-only
// view over a caller's memory), mode 2 a growable single-threaded buffer that records
// a stream to replay later.
//
//     ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 1 << 20, kMemGfxThread);
//     // writer thread                          // reader thread
//     stream.WriteStreamingData(p, n);          stream.ReadStreamingData(q, n);
//
// Both sides must describe each block the same way (size, alignment, chunk size).
//
// A ring of at least kReleaseChunk * 4 bytes gives the pages the reader has passed
// back to the system, a chunk at a time and before the writer may reuse them, so
// that what stays resident is what is in flight, not every page the ring ever held:
// its reader publishes its total in those steps (all of it when the writer waits).
// The value forms (WriteValueType / ReadValueType) do not publish: the writer calls
// WriteSubmitData and the reader ReadReleaseData when a batch is complete.
#include <atomic>
#include <cstdint>
#include <cstring>
#include "Runtime/Allocator/MemoryLabels.h"

class Semaphore;

class ThreadedStreamBuffer
{
public:
    enum Mode : int32_t
    {
        kModeThreaded = 0,
        kModeReadOnly = 1, // single-threaded stream over a fixed block
        kModeGrowable = 2,
    };

    static constexpr uint32_t kDefaultAlignment = 4;
    static constexpr uint32_t kDefaultChunkSize = 0x7fffffff;
    static constexpr int32_t kSpinRoundsBeforeBlocking = 10000;
    static constexpr uint32_t kReleaseChunk = 256 * 1024;
    // A handler's answer when the request cannot be met (single-threaded modes only).
    static constexpr uint64_t kRefused = ~0ull;

    // Hooks of the stream's users; all optional.
    using WaitCallback = void (*)(int waiting); // 1 before blocking, 0 after
    using PollCallback = bool (*)(); // true when it did useful work
    using SpinCallback = void (*)();

    explicit ThreadedStreamBuffer(MemLabelId label = kMemDefault);
    ThreadedStreamBuffer(Mode mode, uint32_t size, MemLabelId label);
    // A read-only view of a caller's block; nothing is owned.
    ThreadedStreamBuffer(const void* block, uint32_t size);
    virtual ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    void Create(Mode mode, uint32_t size);
    // Rewinds the write side (to re-record a growable buffer).
    void ResetWriting();

    // Mode 2: bytes recorded so far; otherwise the writer's buffer size.
    uint32_t GetCurrentSize() const;
    const char* GetBuffer() const { return m_Reader.buffer; }
    uint32_t GetBufferSize() const { return m_Writer.size; }
    Mode GetMode() const { return static_cast<Mode>(m_Mode); }
    int32_t GetWriterBlockLimit() const { return m_WriterBlockLimit; }

    // A u32 size header, then the data in chunks of at most chunkSize bytes. Each chunk
    // starts at the write position rounded up to the alignment when the alignment is 5
    // or more, and occupies its length rounded up to the alignment (at least 4).
    // False only when a single-threaded stream has no room (logged).
    bool WriteStreamingData(const void* data, uint32_t size, bool flush = false,
                            uint32_t alignment = kDefaultAlignment, uint32_t chunkSize = kDefaultChunkSize);
    // The mirror of WriteStreamingData; a null destination skips the bytes. False when
    // the header does not match the size or a single-threaded stream runs dry (logged).
    bool ReadStreamingData(void* destination, uint32_t size, uint32_t alignment = kDefaultAlignment,
                           uint32_t chunkSize = kDefaultChunkSize);

    template <class T>
    bool WriteValueType(const T& value)
    {
        return WriteRaw(&value, sizeof(T), alignof(T));
    }
    template <class T>
    bool ReadValueType(T& value)
    {
        return ReadRaw(&value, sizeof(T), alignof(T));
    }
    bool WriteRaw(const void* data, uint32_t size, uint32_t alignment);
    bool ReadRaw(void* destination, uint32_t size, uint32_t alignment);
    // In-place forms for callers that fill or read the bytes themselves: size bytes
    // (a multiple of 4) at the current position, as WriteRaw/ReadRaw with alignment 4
    // place them. The address holds until the next reservation on that side (and,
    // for reading, until ReadReleaseData); null when the stream refuses.
    char* ReserveWriteBytes(uint32_t size)
    {
        const uint64_t range = ReserveWrite(m_Writer.position, m_Writer.position + size);
        if (range == kRefused)
            return nullptr;
        m_Writer.position = RangeEnd(range);
        return m_Writer.buffer + RangeStart(range);
    }
    const char* ReserveReadBytes(uint32_t size)
    {
        const uint64_t range = ReserveRead(m_Reader.position, m_Reader.position + size);
        if (range == kRefused)
            return nullptr;
        m_Reader.position = RangeEnd(range);
        return m_Reader.buffer + RangeStart(range);
    }
    // Publishes what was written and wakes a waiting reader.
    void WriteSubmitData();
    // Publishes what was read and wakes a waiting writer.
    void ReadReleaseData();

    // If the reader waits, clears its flag and signals it.
    virtual void WakeReader();
    void WakeWriter();

    // Requests and answers pack the range [start, end): start in the low 32 bits.
    virtual uint64_t HandleReadOverflow(uint64_t request);
    virtual uint64_t HandleWriteOverflow(uint64_t request);

    static constexpr uint64_t PackRange(uint32_t start, uint32_t end) { return uint64_t(start) | (uint64_t(end) << 32); }
    static constexpr uint32_t RangeStart(uint64_t range) { return static_cast<uint32_t>(range); }
    static constexpr uint32_t RangeEnd(uint64_t range) { return static_cast<uint32_t>(range >> 32); }

    void SetReaderWaitCallback(WaitCallback callback) { m_Reader.waitCallback = callback; }
    void SetReaderPollCallback(PollCallback callback) { m_Reader.pollCallback = callback; }
    void SetWriterWaitCallback(WaitCallback callback) { m_Writer.waitCallback = callback; }
    void SetReaderSpinCallback(SpinCallback callback) { m_ReaderSpinCallback.store(callback, std::memory_order_release); }

    // Totals are base + position with 32-bit wrap-around.
    uint32_t GetWriteTotal() const { return m_WriteShared.total.load(std::memory_order_acquire); }
    uint32_t GetReadTotal() const { return m_ReadShared.total.load(std::memory_order_acquire); }
    uint32_t GetWritePosition() const { return m_Writer.position; }
    uint32_t GetWriteBase() const { return m_Writer.base; }
    uint32_t GetReadPosition() const { return m_Reader.position; }
    uint32_t GetReadBase() const { return m_Reader.base; }

private:
    static constexpr size_t kCacheLine = 64;

    // One side's published total, followed by the other side's waiting flag.
    struct alignas(kCacheLine) SharedCounter
    {
        std::atomic<uint32_t> total{0};
        std::atomic<int32_t> waiting{0};
    };

    struct alignas(kCacheLine) SideState
    {
        char* buffer = nullptr;
        uint32_t position = 0;
        uint32_t limit = 0;
        uint32_t size = 0;
        uint32_t base = 0;
        WaitCallback waitCallback = nullptr;
        PollCallback pollCallback = nullptr; // reader only
        // Reader only: where the lap's pages not yet given back start. The reader
        // publishes no further than this, so the writer never writes a page it frees.
        uint32_t released = 0;
    };

    void Initialize(MemLabelId label);
    void FreeOwnedBuffer();
    void SetBuffer(char* buffer, uint32_t size);
    // The room to write [start, end) (or read it); kRefused when there is none.
    uint64_t ReserveWrite(uint32_t start, uint32_t end)
    {
        return end <= m_Writer.limit ? PackRange(start, end) : HandleWriteOverflow(PackRange(start, end));
    }
    uint64_t ReserveRead(uint32_t start, uint32_t end)
    {
        return end <= m_Reader.limit ? PackRange(start, end) : HandleReadOverflow(PackRange(start, end));
    }
    uint32_t EffectiveChunkSize(uint32_t chunkSize) const;
    void PublishWriteTotal();
    // Everything read so far, or (in a ring that gives pages back, unless whole or
    // the writer waits for room) as far as the pages given back.
    void PublishReadTotal(bool whole = false);
    // Gives back the read pages of [m_Reader.released, end) (end within the lap).
    void ReleaseReadPages(uint32_t end);
    uint32_t ComputeWriteLimit(uint32_t readTotal) const;
    uint32_t ComputeReadLimit(uint32_t writeTotal) const;
    uint64_t WaitForWriteRoom(uint32_t start, uint32_t end);
    uint64_t WaitForReadData(uint32_t start, uint32_t end);
    void ReportOverflow(const char* message) const;

    int32_t m_Mode = kModeReadOnly;
    int32_t m_WriterBlockLimit = 0x7fffffff;
    bool m_ReleasesPages = false;
    uint32_t m_PageSize = 4096;
    char* m_Buffer = nullptr;
    MemLabelId m_Label{kMemDefaultId};
    bool m_OwnsBuffer = false;
    Semaphore* m_WriterSemaphore = nullptr; // the writer blocks on it when the ring is full
    Semaphore* m_ReaderSemaphore = nullptr; // the reader blocks on it when the ring is empty

    SharedCounter m_ReadShared; // read total, writer-waiting flag
    SharedCounter m_WriteShared; // write total, reader-waiting flag
    SideState m_Reader;
    SideState m_Writer;
    alignas(kCacheLine) std::atomic<SpinCallback> m_ReaderSpinCallback{nullptr};
};
