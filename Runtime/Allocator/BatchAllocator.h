#pragma once
// Lays a structure and its arrays out in one allocation: record every piece,
// then commit once; freeing the block frees them all.
//
//     BatchAllocator batch;
//     const int32_t root = batch.AllocateRoot(hierarchy);
//     batch.AllocateChild<Vector3f>(root, offsetof(Hierarchy, positions), count);
//     batch.AllocateChild<int32_t>(root, offsetof(Hierarchy, parents), count);
//     batch.Commit(kMemTransform);   // hierarchy, ->positions, ->parents set
//     ...
//     FreeMemory(hierarchy, kMemTransform);
//
// A plan is a local object of one thread.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class BatchAllocator
{
public:
    static constexpr int32_t kMaxEntries = 16;
    static constexpr int32_t kNoParent = -1;

    BatchAllocator() = default;

    // With no parent, destination is the address of a pointer variable; else it
    // is the byte offset of a pointer field in the parent entry's first element.
    // Returns the entry's index, or -1 when the entry is refused (a full plan, an
    // unknown parent, a field outside the parent, an alignment that is not a
    // power of two, a size overflow); a refused entry makes the commit fail.
    int32_t AllocateField(uintptr_t destination, int32_t parentIndex, size_t elementSize, size_t count, size_t alignment);

    template <class T>
    int32_t AllocateRoot(T*& pointer, size_t count = 1)
    {
        return AllocateField(reinterpret_cast<uintptr_t>(&pointer), kNoParent, sizeof(T), count, alignof(T));
    }
    template <class T>
    int32_t AllocateChild(int32_t parentIndex, size_t fieldOffset, size_t count)
    {
        return AllocateField(fieldOffset, parentIndex, sizeof(T), count, alignof(T));
    }

    // Allocates the block and points every recorded pointer into it; returns the
    // block. On failure (a refused entry, no memory) the root pointers are set to
    // null and null is returned.
    void* Commit(MemLabelId label);

    size_t GetTotalSize() const { return m_TotalSize; }
    size_t GetAlignment() const { return m_Alignment; }
    size_t GetOffset(int32_t index) const { return m_Entries[index].offset; }

private:
    struct Entry
    {
        uintptr_t destination;
        int32_t parentIndex;
        size_t offset;
        size_t size;
    };

    size_t m_TotalSize = 0;
    size_t m_EntryCount = 0;
    size_t m_Alignment = 4;
    bool m_Refused = false;
    Entry m_Entries[kMaxEntries] = {};
};
