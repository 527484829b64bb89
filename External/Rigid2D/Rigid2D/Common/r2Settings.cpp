/*
 * Keeps the process-wide settings record and passes the library's heap requests to the memory
 * manager, counting them by label. An allocation stores its size in front of the pointer it
 * returns, and the free reads it back to lower the counters, so both calls must use the same
 * label.
 */
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"

#include <atomic>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
r2Settings gR2Settings;

// Counters of the two labels the library allocates under; any other label a
// caller passes is counted with "Physics2D".
struct R2LabelCounters
{
    std::atomic<int64_t> liveBlocks{0};
    std::atomic<int64_t> liveBytes{0};
    std::atomic<int64_t> totalAllocations{0};
};
R2LabelCounters gR2LastingCounters;
R2LabelCounters gR2TempCounters;

R2LabelCounters& R2CountersOf(MemLabelId label)
{
    return label.identifier == kMemTempAllocId ? gR2TempCounters : gR2LastingCounters;
}

// Each block carries its size in a 16-byte header so that a free can count it.
constexpr int32_t kR2AllocHeader = 16;
} // namespace

r2Settings& r2GetSettings()
{
    return gR2Settings;
}

void r2ResetSettings()
{
    // Assigns in place, so references from r2GetSettings stay valid.
    gR2Settings = r2Settings();
}

void* r2Alloc(int32_t size, MemLabelId label)
{
    // A request for 24 bytes takes 40 here but counts as 24. The 16-byte header keeps the returned
    // pointer on a 16-byte boundary.
    auto* block = static_cast<uint8_t*>(AllocateMemory(static_cast<size_t>(size) + kR2AllocHeader, 16, label, 0,
                                                      "External/Rigid2D/Rigid2D/Common/r2Settings", 32));
    *reinterpret_cast<int64_t*>(block) = size;
    R2LabelCounters& counters = R2CountersOf(label);
    counters.liveBlocks.fetch_add(1, std::memory_order_relaxed);
    counters.liveBytes.fetch_add(size, std::memory_order_relaxed);
    counters.totalAllocations.fetch_add(1, std::memory_order_relaxed);
    return block + kR2AllocHeader;
}

void r2Free(void* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    uint8_t* block = static_cast<uint8_t*>(ptr) - kR2AllocHeader;
    R2LabelCounters& counters = R2CountersOf(label);
    counters.liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    // The size has to be read before FreeMemory gives the header back.
    counters.liveBytes.fetch_sub(*reinterpret_cast<int64_t*>(block), std::memory_order_relaxed);
    FreeMemory(block, label);
}

r2AllocationCounters r2GetAllocationCounters(MemLabelId label)
{
    const R2LabelCounters& counters = R2CountersOf(label);
    // These are separate relaxed loads, so while other threads allocate the values may not belong
    // to one moment.
    return {counters.liveBlocks.load(std::memory_order_relaxed), counters.liveBytes.load(std::memory_order_relaxed),
            counters.totalAllocations.load(std::memory_order_relaxed)};
}
