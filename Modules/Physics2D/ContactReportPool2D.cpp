/*
 * Hands out contact reports from chunks of raw memory and takes them back through byte-indexed
 * free lists. Allocate unlinks a record and constructs it, Free destroys it and links it in again,
 * and NewChunk adds memory once no chunk has a free record. There is no locking, so a pool must
 * not be used by two threads at once.
 */
#include "Modules/Physics2D/ContactReportPool2D.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char kContactReportPoolFile[] = "Modules/Physics2D/ContactReportPool2D";
constexpr uint8_t kNoFreeRecord = 0xFF;
} // namespace

struct ContactReportPool2D::Chunk
{
    ContactReport2D* records;
    // An entry has meaning only while its record is free: it is the index of the next free one, or
    // 0xFF at the end. With at most 255 records the highest index is 254, so the two cannot
    // collide.
    uint8_t next[kMaximumRecordsPerChunk];
    uint8_t firstFree;
    int32_t freeCount;
    int32_t count;

    bool Holds(const ContactReport2D* report) const { return report >= records && report < records + count; }
};

ContactReportPool2D::ContactReportPool2D(MemLabelId label, int32_t recordsPerChunk)
    : m_Label(label), m_RecordsPerChunk(std::clamp(recordsPerChunk, 1, kMaximumRecordsPerChunk)), m_Chunks(label)
{
}

ContactReportPool2D::~ContactReportPool2D()
{
    for (Chunk* chunk : m_Chunks)
    {
        // Records still in use go with the memory, so pointers to them end here.
        FreeMemory(chunk->records, m_Label);
        FreeMemory(chunk, m_Label);
    }
}

ContactReportPool2D::Chunk* ContactReportPool2D::NewChunk()
{
    const int32_t previous = m_Chunks.empty() ? 0 : m_Chunks.back()->count;
    // A limit of 16 gives chunks of 4, 8, 16, 16 and so on; a limit of 3 cuts even the first chunk
    // to 3.
    const int32_t count = std::min(previous > 0 ? previous * 2 : kFirstChunkRecords, m_RecordsPerChunk);
    void* memory = AllocateMemory(sizeof(Chunk), alignof(Chunk), m_Label, 0, kContactReportPoolFile, __LINE__);
    Chunk* chunk = new (memory) Chunk();
    chunk->records = static_cast<ContactReport2D*>(
        AllocateMemory(sizeof(ContactReport2D) * count, alignof(ContactReport2D), m_Label, 0, kContactReportPoolFile, __LINE__));
    // For four records the links are 1, 2, 3, 0xFF. The records themselves stay unconstructed
    // until Allocate.
    for (int32_t i = 0; i < count; ++i)
        chunk->next[i] = i + 1 < count ? static_cast<uint8_t>(i + 1) : kNoFreeRecord;
    chunk->firstFree = 0;
    chunk->freeCount = count;
    chunk->count = count;
    m_Chunks.push_back(chunk);
    return chunk;
}

size_t ContactReportPool2D::GetRecordCapacity() const
{
    size_t capacity = 0;
    for (const Chunk* chunk : m_Chunks)
        capacity += static_cast<size_t>(chunk->count);
    return capacity;
}

ContactReport2D* ContactReportPool2D::Allocate()
{
    Chunk* chunk = m_LastChunk < m_Chunks.size() && m_Chunks[m_LastChunk]->freeCount > 0 ? m_Chunks[m_LastChunk] : nullptr;
    for (size_t i = 0; !chunk && i < m_Chunks.size(); ++i)
    {
        if (m_Chunks[i]->freeCount > 0)
        {
            chunk = m_Chunks[i];
            m_LastChunk = i;
        }
    }
    if (!chunk)
    {
        chunk = NewChunk();
        m_LastChunk = m_Chunks.size() - 1;
    }
    // A free count above zero guarantees that this is a real index and not the end mark.
    const uint8_t index = chunk->firstFree;
    chunk->firstFree = chunk->next[index];
    --chunk->freeCount;
    return new (chunk->records + index) ContactReport2D();
}

void ContactReportPool2D::Free(ContactReport2D* report)
{
    if (!report)
        return;
    for (Chunk* chunk : m_Chunks)
    {
        if (!chunk->Holds(report))
            continue;
        const uint8_t index = static_cast<uint8_t>(report - chunk->records);
        report->~ContactReport2D();
        // The record goes to the front of the list, so the last one freed is the next this chunk
        // hands out.
        chunk->next[index] = chunk->firstFree;
        chunk->firstFree = index;
        ++chunk->freeCount;
        return;
    }
}
