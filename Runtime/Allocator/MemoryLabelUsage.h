#pragma once
// Bytes in use per memory label, for finding what grows: once started, the
// memory manager adds each block it hands out to its label and takes each
// block it frees from the label the free names (a block freed under another
// label than it was made with moves its bytes between the two). Scratch
// memory on the threads' stacks is not counted. Off until started: then
// each allocation and free costs one relaxed atomic add. The figures are
// the change since the start, so they may be negative.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

namespace MemoryLabelUsageDetail
{
extern std::atomic<bool> gCounting;
void Count(MemLabelId label, int64_t bytes);
} // namespace MemoryLabelUsageDetail

inline bool IsMemoryLabelUsageCounted()
{
    return MemoryLabelUsageDetail::gCounting.load(std::memory_order_relaxed);
}

// Adds bytes (negative for a free) to the label's figure while counting.
inline void CountMemoryLabelUsage(MemLabelId label, int64_t bytes)
{
    if (IsMemoryLabelUsageCounted())
        MemoryLabelUsageDetail::Count(label, bytes);
}

// From now on; figures already counted stay.
void StartCountingMemoryLabelUsage();
// The bytes the label gained since counting started; 0 for an invalid label.
int64_t GetMemoryLabelUsage(MemLabelId label);
// Stops counting and zeroes every figure (tests).
void ResetMemoryLabelUsageForTests();
