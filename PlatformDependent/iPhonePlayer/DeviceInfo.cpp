#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include <sched.h>
#include <unistd.h>

uint32_t GetPhysicalMemoryMB()
{
    static const uint32_t sMegabytes = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return 0u;
        return static_cast<uint32_t>(static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / (1024 * 1024));
    }();
    return sMegabytes;
}

namespace
{
uint32_t gProcessorCountOverride = 0;
}

uint32_t GetProcessorCount()
{
    if (gProcessorCountOverride != 0)
        return gProcessorCountOverride;
    static const uint32_t sCount = QueryUsableProcessorCount();
    return sCount;
}

uint32_t QueryUsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<uint32_t>(count);
    }
    // No mask to read (or more processors than the set holds): all online ones.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<uint32_t>(online) : 1u;
}

void SetProcessorCountForTests(uint32_t count)
{
    gProcessorCountOverride = count;
}

void ResetProcessorCountForTests()
{
    gProcessorCountOverride = 0;
}

namespace
{
uint32_t gDeviceGenerationOverride = 0;
constexpr uint32_t kAllOrientationsMask = 30;
constexpr uint32_t kNoUpsideDownMask = 26;
} // namespace

uint32_t QueryDeviceGeneration()
{
    return gDeviceGenerationOverride;
}

void SetDeviceGenerationForTests(uint32_t generation)
{
    gDeviceGenerationOverride = generation;
}

uint32_t QueryAllowedOrientationMask()
{
    const uint32_t generation = QueryDeviceGeneration();
    return generation >= 39 && generation <= 42 ? kNoUpsideDownMask : kAllOrientationsMask;
}
