/*
 * Appends sections to a byte array and links them with self-relative offsets. A stack of sections
 * tracks where each open structure starts and how far its fields have been written; field writes
 * and pointer slots go to the top one. WriteOffsetPtr stores the distance to a target before that
 * target exists, so the matching PushSection has to follow with the same alignment.
 * DeduplicateLast may then remove the target again.
 */
#include "Runtime/Serialize/TransferFunctions/BlobBuilderTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/TransferFunctions/BlobBuilderTransfer";
constexpr uint64_t kReservedSections = 15;

// Rounds a non-negative value up: 13 with alignment 8 gives 20 / 8 * 8 = 16. Alignments 0 and 1
// change nothing.
int64_t RoundUp(int64_t value, uint64_t alignment)
{
    if (alignment <= 1)
        return value;
    const int64_t step = static_cast<int64_t>(alignment);
    return (value + step - 1) / step * step;
}

bool Uses64BitOffsetsOn(int32_t platform) { return platform == -2 || platform == 19 || platform == 24; }
}

// The blob is kept by pointer and must outlive the transfer. A section is pending from the start,
// so the root structure opens its own.
BlobBuilderTransfer::BlobBuilderTransfer(dynamic_array<uint8_t>& blob, uint32_t options, int32_t targetPlatform)
    : m_Options(options), m_Blob(&blob), m_TargetPlatform(targetPlatform), m_OpenSectionPending(true),
      m_Deduplicate(false), m_Use64BitOffsets(Uses64BitOffsetsOn(targetPlatform)), m_Sections(kMemTempAlloc)
{
    m_Sections.reserve(kReservedSections);
}

void BlobBuilderTransfer::PushSection(uint64_t size, const void*, uint64_t alignment)
{
    const int64_t start = RoundUp(static_cast<int64_t>(m_Blob->size()), alignment);
    m_Blob->resize_zeroed(static_cast<uint64_t>(start) + size);
    m_Sections.push_back({start, 0});
    m_OpenSectionPending = false;
}

void BlobBuilderTransfer::PopSection()
{
    if (m_Sections.empty())
    {
        SubmitLogEntry(MakeLogEntry("Blob section popped that was never pushed", kLogModeError, kSourceFile, __LINE__));
        return;
    }
    // Only the bookkeeping goes; the bytes stay in the blob, and the enclosing section resumes at
    // its own cursor.
    m_Sections.pop_back();
}

void BlobBuilderTransfer::AlignCursor(uint64_t alignment)
{
    if (m_Sections.empty())
        return;
    Section& top = m_Sections.back();
    // The blob offset is rounded, not the cursor: start 4 and cursor 5 with alignment 8 give 16 -
    // 4 = 12.
    top.cursor = RoundUp(top.start + top.cursor, alignment) - top.start;
}

void BlobBuilderTransfer::WriteAtCursor(const void* data, uint64_t size, uint64_t alignment)
{
    if (m_Sections.empty())
    {
        SubmitLogEntry(MakeLogEntry("Blob field written outside any section", kLogModeError, kSourceFile, __LINE__));
        return;
    }
    AlignCursor(alignment);
    Section& top = m_Sections.back();
    const uint64_t position = static_cast<uint64_t>(top.start + top.cursor);
    // A section sized too small grows the blob rather than writing past it.
    if (position + size > m_Blob->size())
        m_Blob->resize_zeroed(position + size);
    std::memcpy(m_Blob->data() + position, data, size);
    top.cursor += static_cast<int64_t>(size);
}

void BlobBuilderTransfer::WriteOffset(int64_t slot, int64_t value)
{
    if (m_Use64BitOffsets)
    {
        std::memcpy(m_Blob->data() + slot, &value, sizeof(value));
        return;
    }
    const int32_t narrow = static_cast<int32_t>(value);
    std::memcpy(m_Blob->data() + slot, &narrow, sizeof(narrow));
}

// The caller aligns the cursor first, as the slot is taken where it stands. With a blob of 20
// bytes, a slot at 8 and alignment 8, the target is expected at 24 and the slot stores 16. That
// holds only if the blob does not grow before the target's PushSection.
void BlobBuilderTransfer::WriteOffsetPtr(bool notNull, OffsetPtrRecord* out, uint64_t alignment)
{
    m_OpenSectionPending = notNull;
    const int64_t size = static_cast<int64_t>(m_Blob->size());
    const int64_t dataStart = RoundUp(size, alignment);
    const int64_t width = m_Use64BitOffsets ? 8 : 4;
    if (m_Sections.empty())
    {
        SubmitLogEntry(MakeLogEntry("Blob pointer written outside any section", kLogModeError, kSourceFile, __LINE__));
        return;
    }
    Section& top = m_Sections.back();
    const int64_t slot = top.start + top.cursor;
    if (static_cast<uint64_t>(slot + width) > m_Blob->size())
        m_Blob->resize_zeroed(static_cast<uint64_t>(slot + width));
    WriteOffset(slot, notNull ? dataStart - slot : 0);
    if (out)
        *out = notNull ? OffsetPtrRecord{slot, dataStart, size}
                       : OffsetPtrRecord{kNullOffsetPtrRecord, kNullOffsetPtrRecord, kNullOffsetPtrRecord};
    top.cursor += width;
}

// Call it right after the target is finished: the compared length runs to the end of the blob, so
// it includes whatever the target's own pointers placed behind it.
void BlobBuilderTransfer::DeduplicateLast(const OffsetPtrRecord& record, uint64_t alignment)
{
    if (!m_Deduplicate || record.dataStart == kNullOffsetPtrRecord || record.dataStart == 0)
        return;
    const int64_t blobSize = static_cast<int64_t>(m_Blob->size());
    if (record.dataStart > blobSize)
        return;
    const uint64_t length = static_cast<uint64_t>(blobSize - record.dataStart);
    // A step of 0 would never advance the search.
    const int64_t step = alignment == 0 ? 1 : static_cast<int64_t>(alignment);
    const uint8_t* bytes = m_Blob->data();
    for (int64_t candidate = 0; candidate < record.dataStart; candidate += step)
    {
        if (std::memcmp(bytes + candidate, bytes + record.dataStart, length) != 0)
            continue;
        // The lowest matching offset wins, and the distance is negative when the match lies before
        // the slot.
        WriteOffset(record.slot, candidate - record.slot);
        // Cutting back to sizeBefore also drops the alignment gap: a target at 32 placed after 28
        // bytes leaves 28.
        m_Blob->resize(static_cast<uint64_t>(record.sizeBefore));
        return;
    }
}
