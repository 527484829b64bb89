/*
 * Turns a sort descriptor into a job that sorts the range and then frees its own copy of the
 * descriptor. An empty fence means that no job is pending. The range itself is not copied, so it
 * must stay in place until the fence completes.
 */
#include "Runtime/Jobs/SortJob.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
const char* const kSourceFile = "Runtime/Utilities/qsort_internal";

void RunSortJob(void* userData)
{
    SortJobDescriptor* descriptor = static_cast<SortJobDescriptor*>(userData);
    descriptor->sort(*descriptor);
    FreeMemory(descriptor, kMemTempJobAlloc);
}
}

JobFence ScheduleSortJobDescriptor(const SortJobDescriptor& descriptor)
{
    // Fewer than two elements are already in order.
    if (descriptor.count < 2 || !descriptor.sort)
        return JobFence();
    void* memory = AllocateMemory(sizeof(SortJobDescriptor), alignof(SortJobDescriptor), kMemTempJobAlloc, 0, kSourceFile, __LINE__);
    if (!memory)
    {
        // Sorting in place still gives the caller its result.
        SortJobDescriptor local = descriptor;
        local.sort(local);
        return JobFence();
    }
    std::memcpy(memory, &descriptor, sizeof(SortJobDescriptor));
    if (!GetJobQueue())
    {
        // Frees the copy too, just as the scheduled job does.
        RunSortJob(memory);
        return JobFence();
    }
    return ScheduleJob(&RunSortJob, memory, kJobScheduleNoDependency | kJobScheduleReleaseNow);
}
