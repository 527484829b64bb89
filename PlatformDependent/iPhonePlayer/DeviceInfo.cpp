#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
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
    static const uint32_t sCount = [] {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        return online > 0 ? static_cast<uint32_t>(online) : 1u;
    }();
    return sCount;
}

void SetProcessorCountForTests(uint32_t count)
{
    gProcessorCountOverride = count;
}

void ResetProcessorCountForTests()
{
    gProcessorCountOverride = 0;
}
