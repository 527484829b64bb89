#pragma once
// Contact reports in chunks of records, each chunk with a free list of one
// byte per record, so that steady contact traffic allocates nothing. A
// report is some 3.6 KB: the first chunk holds a few records and each new
// one twice the last, up to the pool's records per chunk, so a scene with
// one touching pair takes kilobytes, not a megabyte. The chunk that served
// the last request is tried first, then the chunks in order, then a new
// chunk is appended; chunks go with the pool.
#include <cstdint>
#include "Modules/Physics2D/ContactReport2D.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class ContactReportPool2D
{
public:
    // A byte names a record of a chunk, and one value stays free for the list's end.
    static constexpr int32_t kMaximumRecordsPerChunk = 255;
    static constexpr int32_t kFirstChunkRecords = 4;

    ContactReportPool2D(MemLabelId label, int32_t recordsPerChunk);
    ~ContactReportPool2D();
    ContactReportPool2D(const ContactReportPool2D&) = delete;
    ContactReportPool2D& operator=(const ContactReportPool2D&) = delete;

    // A default-constructed record.
    ContactReport2D* Allocate();
    // A record of this pool; null does nothing.
    void Free(ContactReport2D* report);

    size_t GetChunkCount() const { return m_Chunks.size(); }
    // The most records a chunk holds.
    int32_t GetRecordsPerChunk() const { return m_RecordsPerChunk; }
    // The records of every chunk together.
    size_t GetRecordCapacity() const;

private:
    struct Chunk;
    Chunk* NewChunk();

    MemLabelId m_Label;
    int32_t m_RecordsPerChunk;
    dynamic_array<Chunk*> m_Chunks;
    size_t m_LastChunk = 0;
};
