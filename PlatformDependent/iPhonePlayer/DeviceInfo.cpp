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
