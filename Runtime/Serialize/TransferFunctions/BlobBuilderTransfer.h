#pragma once
// Lays out a graph of plain structures in one relocatable block: each
// structure gets its own section, and every pointer between structures is
// stored as the distance from the pointer to its target (0 for null), so the
// block can be copied anywhere and used as it is. Sections follow each other,
// each at a multiple of its alignment; gaps are zero.
//
// A structure's transfer function follows one pattern per pointer field:
//     if (transfer.IsOpenSectionPending()) transfer.PushSection(size, this, 16);
//     transfer.AlignCursor(8);
//     OffsetPtrRecord record;
//     transfer.WriteOffsetPtr(pointee != nullptr, &record, 8);
//     if (pointee) { transfer.PushSection(pointeeSize, pointee, 8); ...fields...; transfer.PopSection(); }
//     transfer.DeduplicateLast(record, 8);
//     ... transfer.PopSection() for the section opened first.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Runtime/Utilities/dynamic_array.h"

// Where a pointer went, for folding its target later. Null pointers give
// kNullOffsetPtrRecord in every field.
struct OffsetPtrRecord
{
    int64_t slot;
    int64_t dataStart;
    int64_t sizeBefore;
};
inline constexpr int64_t kNullOffsetPtrRecord = 0xFFFFF;

class BlobBuilderTransfer
{
public:
    // Platform -2 is the running one; -2, 19 and 24 use 8-byte offsets.
    BlobBuilderTransfer(dynamic_array<uint8_t>& blob, uint32_t options, int32_t targetPlatform);
    BlobBuilderTransfer(const BlobBuilderTransfer&) = delete;
    BlobBuilderTransfer& operator=(const BlobBuilderTransfer&) = delete;

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    uint32_t GetOptions() const { return m_Options; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool Uses64BitOffsets() const { return m_Use64BitOffsets; }
    // The second layout option handed to the size calculator.
    static constexpr bool ExtraLayoutFlag() { return false; }

    bool IsOpenSectionPending() const { return m_OpenSectionPending; }
    // Folding of identical sub-blocks; off unless asked for.
    void SetDeduplicate(bool deduplicate) { m_Deduplicate = deduplicate; }

    // A field: basic values are written at the cursor, aligned to their size;
    // any other type transfers itself.
    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);

    void PushSection(uint64_t size, const void* data, uint64_t alignment);
    void PopSection();
    // Moves the top section's cursor so that its blob offset is a multiple of alignment.
    void AlignCursor(uint64_t alignment);
    void WriteOffsetPtr(bool notNull, OffsetPtrRecord* out, uint64_t alignment);
    // With folding on: when the bytes placed for the record's target repeat
    // earlier bytes at a multiple of alignment, points the slot there and
    // drops the copy.
    void DeduplicateLast(const OffsetPtrRecord& record, uint64_t alignment);

    uint64_t GetSectionDepth() const { return m_Sections.size(); }

private:
    struct Section
    {
        int64_t start;
        int64_t cursor;
    };

    void WriteAtCursor(const void* data, uint64_t size, uint64_t alignment);
    void WriteOffset(int64_t slot, int64_t value);

    uint32_t m_Options;
    dynamic_array<uint8_t>* m_Blob;
    int32_t m_TargetPlatform;
    bool m_OpenSectionPending;
    bool m_Deduplicate;
    bool m_Use64BitOffsets;
    dynamic_array<Section> m_Sections;
};

template <class T>
void BlobBuilderTransfer::Transfer(T& data, const char*, uint32_t)
{
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
    {
        WriteAtCursor(&data, sizeof(T), alignof(T));
    }
    else
    {
        AlignCursor(alignof(T));
        data.Transfer(*this);
    }
}
