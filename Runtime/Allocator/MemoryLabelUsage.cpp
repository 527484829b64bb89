/*
 * Keeps one relaxed atomic sum per label, indexed by the label's identifier; the inline caller
 * tests the flag, Count does not.
 */
#include "Runtime/Allocator/MemoryLabelUsage.h"

namespace MemoryLabelUsageDetail
{
std::atomic<bool> gCounting{false};
std::atomic<int64_t> gBytes[kMemLabelCount];

void Count(MemLabelId label, int64_t bytes)
{
    // An identifier outside the array is dropped, and the temp label's figure stays 0.
    if (label.identifier >= 0 && label.identifier < kMemLabelCount && label.identifier != kMemTempAllocId)
        gBytes[label.identifier].fetch_add(bytes, std::memory_order_relaxed);
}
} // namespace MemoryLabelUsageDetail

void StartCountingMemoryLabelUsage()
{
    MemoryLabelUsageDetail::gCounting.store(true, std::memory_order_relaxed);
}

int64_t GetMemoryLabelUsage(MemLabelId label)
{
    if (label.identifier < 0 || label.identifier >= kMemLabelCount)
        return 0;
    return MemoryLabelUsageDetail::gBytes[label.identifier].load(std::memory_order_relaxed);
}

void ResetMemoryLabelUsageForTests()
{
    // Turned off first, so that calls which see it add nothing to zeroed figures.
    MemoryLabelUsageDetail::gCounting.store(false, std::memory_order_relaxed);
    for (std::atomic<int64_t>& bytes : MemoryLabelUsageDetail::gBytes)
        bytes.store(0, std::memory_order_relaxed);
}
