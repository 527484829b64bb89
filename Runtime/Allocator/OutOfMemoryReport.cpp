/*
 * Builds the report text in the caller's buffer: first the failed request, then, if asked for, a
 * title and one usage line per allocator. The text stays terminated after each step, so it can
 * stop early at a whole line.
 */
#include "Runtime/Allocator/OutOfMemoryReport.h"
#include <cstdio>
#include <cstring>
#include "Runtime/Allocator/BaseAllocator.h"

namespace
{
constexpr size_t kLineCapacity = 256;
constexpr char kOverviewTitle[] = "Memory overview\n\n";
}

bool FormatOutOfMemoryReport(char* buffer, size_t capacity, const OutOfMemoryRequest& request, BaseAllocator* const* allocators, int allocatorCount, bool withOverview)
{
    const int written = snprintf(buffer, capacity,
                                 "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %zu alignment. MemoryLabel: %s\nAllocation happened at: Line:%d in %s\n",
                                 request.size, request.alignment, GetMemLabelName(request.label), request.line, request.file ? request.file : "");
    // snprintf returns the full length without the terminator, so a result equal to capacity
    // already means truncation.
    if (written < 0 || static_cast<size_t>(written) >= capacity)
        return false;
    size_t used = static_cast<size_t>(written);
    // A missing overview is no failure, since the main text is complete.
    if (!withOverview || capacity - used < sizeof(kOverviewTitle))
        return true;
    memcpy(buffer + used, kOverviewTitle, sizeof(kOverviewTitle));
    // The terminator is copied but not counted, so the next line overwrites it.
    used += sizeof(kOverviewTitle) - 1;
    for (int i = 0; i < allocatorCount; ++i)
    {
        const BaseAllocator* allocator = allocators[i];
        char line[kLineCapacity];
        const int length = snprintf(line, sizeof(line), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                                    static_cast<size_t>(allocator->GetUsedBytes()), static_cast<size_t>(allocator->GetPeakUsedBytes()),
                                    static_cast<size_t>(allocator->GetReservedBytes()));
        // An overlong line skips just this allocator, whereas a full buffer ends the list.
        if (length < 0 || static_cast<size_t>(length) >= sizeof(line))
            continue;
        // The terminator needs a byte too: with 40 bytes left, 39 characters fit and 40 do not.
        if (static_cast<size_t>(length) >= capacity - used)
            break;
        memcpy(buffer + used, line, static_cast<size_t>(length) + 1);
        used += static_cast<size_t>(length);
    }
    return true;
}
