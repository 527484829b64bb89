#pragma once
// Variable-size records in a ring of a power-of-two size: many writers reserve
// and commit, one reader reads. A record is a u32 length and its data, taking
// 4 + length rounded up to 4 bytes, wrapping byte-wise at the end of the ring.
// Records become readable strictly in reservation order.
#include <atomic>
#include <cstdint>

class MultiWriterSingleReaderAtomicCircularBuffer
{
public:
    explicit MultiWriterSingleReaderAtomicCircularBuffer(int32_t size);
    ~MultiWriterSingleReaderAtomicCircularBuffer();
    MultiWriterSingleReaderAtomicCircularBuffer(const MultiWriterSingleReaderAtomicCircularBuffer&) = delete;
    MultiWriterSingleReaderAtomicCircularBuffer& operator=(const MultiWriterSingleReaderAtomicCircularBuffer&) = delete;

    // A record whose length word is written, or null when it does not fit.
    void* Reserve(uint32_t length);
    // Copies count bytes into the record's data at offset.
    void Write(void* record, const void* data, uint32_t offset, uint32_t count);
    // Writes the data when given, then publishes the record once every record
    // reserved before it is published.
    void Commit(void* record, const void* data = nullptr, uint32_t offset = 0, uint32_t count = 0);

    // Length of the next committed record; 0 when none.
    uint32_t PeekLength() const;
    // Copies the next record's data (its length rounded up to 4) into the
    // destination and moves past it; false when nothing is committed.
    bool Read(void* destination);

    int32_t GetSize() const { return m_Size; }
    int32_t GetReadPosition() const { return m_Read.load(); }
    int32_t GetCommittedPosition() const { return m_Committed.load(); }
    int32_t GetReservedPosition() const { return m_Reserved.load(); }
    // Puts the ring into a given state (tests of the full rules).
    void SetPositionsForTests(int32_t read, int32_t committed, int32_t reserved);

    static uint32_t RecordSize(uint32_t length) { return (length + 7) & ~3u; }

private:
    void CopyIn(int32_t position, const void* data, uint32_t count);
    void CopyOut(int32_t position, void* destination, uint32_t count) const;

    char* m_Buffer;
    char* m_End;
    int32_t m_Size;
    std::atomic<int32_t> m_Read{0};
    std::atomic<int32_t> m_Committed{0};
    std::atomic<int32_t> m_Reserved{0};
};
