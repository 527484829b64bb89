/*
 * Plans one block in two phases. AllocateField checks each piece and gives it the next aligned
 * offset while nothing is allocated yet; Commit then makes a single allocation and turns the
 * offsets into pointers. One refused piece marks the whole plan, so Commit allocates nothing.
 */
#include "Runtime/Allocator/BatchAllocator.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Allocator/BatchAllocator";

bool IsPowerOfTwo(size_t value) { return value != 0 && (value & (value - 1)) == 0; }
}

int32_t BatchAllocator::AllocateField(uintptr_t destination, int32_t parentIndex, size_t elementSize, size_t count, size_t alignment)
{
    const char* problem = nullptr;
    size_t bytes = 0;
    size_t offset = 0;
    // Order matters: comparing destination with the parent's size first keeps the subtraction from
    // wrapping, and the mask needs a power of two. With 8-byte pointers, a 24-byte parent accepts
    // a field at 16 but not at 17.
    if (m_EntryCount >= static_cast<size_t>(kMaxEntries))
        problem = "Batch allocation plan is full.";
    else if (parentIndex != kNoParent && (parentIndex < 0 || static_cast<size_t>(parentIndex) >= m_EntryCount))
        problem = "Batch allocation field names an unknown parent.";
    else if (parentIndex != kNoParent && (destination > m_Entries[parentIndex].size || m_Entries[parentIndex].size - destination < sizeof(void*)))
        problem = "Batch allocation field lies outside its parent.";
    else if (!IsPowerOfTwo(alignment))
        problem = "Batch allocation alignment is not a power of two.";
    else if (__builtin_mul_overflow(elementSize, count, &bytes) || __builtin_add_overflow(m_TotalSize, alignment - 1, &offset) ||
             __builtin_add_overflow(offset & ~(alignment - 1), bytes, &offset))
        problem = "Batch allocation size overflows.";
    if (problem)
    {
        SubmitLogEntry(MakeLogEntry(problem, kLogModeError, kSourceFile, 40));
        m_Refused = true;
        return -1;
    }

    Entry& entry = m_Entries[m_EntryCount];
    entry.destination = destination;
    entry.parentIndex = parentIndex;
    // With 12 bytes planned and alignment 8, the piece starts at 16.
    entry.offset = (m_TotalSize + alignment - 1) & ~(alignment - 1);
    entry.size = bytes;
    m_TotalSize = entry.offset + bytes;
    // Keeps the larger power of two: 4 and 16 give (3 | 15) + 1 = 16. Offsets are relative, so the
    // block itself needs the strictest alignment.
    m_Alignment = ((m_Alignment - 1) | (alignment - 1)) + 1;
    return static_cast<int32_t>(m_EntryCount++);
}

void* BatchAllocator::Commit(MemLabelId label)
{
    char* block = m_Refused ? nullptr : static_cast<char*>(AllocateMemory(m_TotalSize, m_Alignment, label, kAllocateOptionNone, kSourceFile, 63));
    for (size_t i = 0; i < m_EntryCount; ++i)
    {
        const Entry& entry = m_Entries[i];
        // Child slots lie inside the block, so without one only root variables can be written.
        if (entry.parentIndex != kNoParent && !block)
            continue;
        // Pointer slots are written bytewise: a field offset need not be aligned.
        void* const value = block ? block + entry.offset : nullptr;
        char* const slot = entry.parentIndex == kNoParent ? reinterpret_cast<char*>(entry.destination)
                                                          : block + m_Entries[entry.parentIndex].offset + entry.destination;
        memcpy(slot, &value, sizeof(value));
    }
    return block;
}
