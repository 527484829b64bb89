#pragma once
// The common string table: one fixed block of the type and field names that
// serialized data repeats most. Type trees refer to these names by their
// offset in the block, so the block's content and order are part of the file
// format. The table finds a name's copy in the block by hashing.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

// Block size in bytes: the names, each with its NUL, then the empty string.
inline constexpr size_t kCommonStringBlockSize = 1158;
// Names in the block, not counting the empty string at its end.
inline constexpr uint32_t kCommonStringNameCount = 107;
// Offset of the empty string, the block's last byte.
inline constexpr size_t kCommonStringEmptyOffset = kCommonStringBlockSize - 1;

// The block itself (static, never freed).
const char* GetCommonStringBlock();
// The block's empty string: the value of every empty ConstantString.
const char* GetCommonStringEmpty();
// True when the pointer lies inside the block.
bool IsCommonStringPointer(const char* text);

class CommonStringTable
{
public:
    static constexpr uint32_t kBucketCount = 21;

    explicit CommonStringTable(MemLabelId label);
    CommonStringTable(const CommonStringTable&) = delete;
    CommonStringTable& operator=(const CommonStringTable&) = delete;

    // The block's copy of the text, or null when the text is not a common
    // name. A pointer into the block is returned as it is.
    const char* Lookup(const char* text) const;

    MemLabelId GetLabel() const { return m_Label; }
    // Entries held by one bucket (for tests of the distribution).
    uint64_t GetBucketSize(uint32_t bucket) const { return bucket < kBucketCount ? m_Buckets[bucket].size() : 0; }

private:
    struct Entry
    {
        uint32_t hash;
        const char* text;
    };

    MemLabelId m_Label;
    dynamic_array<Entry> m_Buckets[kBucketCount];
};

// The global table; null before the static initialisers ran and after the
// clean-up.
CommonStringTable* GetCommonStringTable();

// Builds the global table (if absent) and destroys it: the start-up and
// shut-down work of the table, callable by tests to reset it.
void InitializeCommonStringTable();
void CleanupCommonStringTable();
