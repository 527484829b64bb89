#include "Platform/Device/DeviceInfo.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <unistd.h>
#include "PlatformDependent/iPhonePlayer/DeviceSettings.h"

namespace
{
constexpr uint64_t kBytesPerMB = 1024 * 1024;
constexpr uint64_t kKilobytesPerMB = 1024;
// /proc/meminfo is a few kilobytes; its first line is the total.
constexpr size_t kMeminfoReadSize = 4096;

uint32_t ClampedMB(uint64_t megabytes)
{
    return static_cast<uint32_t>(std::min<uint64_t>(megabytes, UINT32_MAX));
}

uint32_t QueryMeminfoMB()
{
    FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return 0;
    char text[kMeminfoReadSize + 1];
    const size_t length = std::fread(text, 1, kMeminfoReadSize, file);
    std::fclose(file);
    text[length] = '\0';
    return PhysicalMemoryMBFromMeminfo(text);
}
} // namespace

uint32_t GetPhysicalMemoryMB()
{
    static const uint32_t sMegabytes = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return QueryMeminfoMB();
        return ClampedMB(static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / kBytesPerMB);
    }();
    return sMegabytes;
}

uint32_t PhysicalMemoryMBFromMeminfo(const char* text)
{
    const char* line = text ? std::strstr(text, "MemTotal:") : nullptr;
    if (!line)
        return 0;
    const char* start = line + std::strlen("MemTotal:");
    char* end = nullptr;
    errno = 0;
    const unsigned long long kilobytes = std::strtoull(start, &end, 10);
    if (end == start || errno != 0)
        return 0;
    return ClampedMB(static_cast<uint64_t>(kilobytes) / kKilobytesPerMB);
}

uint32_t GraphicsMemoryMBFor(uint32_t physicalMB)
{
    if (physicalMB == 0)
        return 0;
    uint64_t powerOfTwo = 1;
    while (powerOfTwo < physicalMB)
        powerOfTwo <<= 1;
    return static_cast<uint32_t>(powerOfTwo / 4);
}

uint32_t GetGraphicsMemoryMB()
{
    return GraphicsMemoryMBFor(GetPhysicalMemoryMB());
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
    if (gDeviceGenerationOverride != 0)
        return gDeviceGenerationOverride;
    // The machine's model does not change while the process runs.
    static const uint32_t sGeneration = DeviceGenerationFromModel(QueryDeviceModel());
    return sGeneration;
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
