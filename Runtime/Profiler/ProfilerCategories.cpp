#include "Runtime/Profiler/ProfilerCategories.h"

namespace
{
struct CategoryInfo
{
    const char* name;
    uint32_t color;
};

constexpr CategoryInfo kCategories[kProfilerCategoryCount] = {
    {"Render", 0x7B9E05FF},
    {"Scripts", 0x3488A7FF},
    {"Managed Jobs", 0x3488A7FF},
    {"Tarnel Jobs", 0x3488A7FF},
    {"GUI", 0x7A7B1EFF},
    {"Physics", 0xCC7000FF},
    {"Animation", 0x5AB2BCFF},
    {"AI", 0x7A7B1EFF},
    {"Audio", 0x50A05DFF},
    {"Audio Job", 0x7142B7FF},
    {"Audio Update Job", 0xA242B7FF},
    {"Video", 0x7A7B1EFF},
    {"Particles", 0x7A7B1EFF},
    {"Gi", 0x882807FF},
    {"Network", 0x7A7B1EFF},
    {"Loading", 0x7A7B1EFF},
    {"Other", 0x7A7B1EFF},
    {"GC", 0x72680CFF},
    {"VSync", 0xC5A206FF},
    {"Overhead", 0x7A7B1EFF},
    {"PlayerLoop", 0x7A7B1EFF},
    {"Director", 0x7A7B1EFF},
    {"VR", 0x7A7B1EFF},
    {"NativeMem", 0xB2194CFF},
    {"Internal", 0x646464BF},
    {"FileIO", 0x7A7B1EFF},
    {"UI Layout", 0x614985FF},
    {"UI Render", 0x614985FF},
    {"VFX", 0x7A7B1EFF},
    {"Build Interface", 0x4EC9B0FF},
    {"Input", 0x4EC9F0FF},
};
}

const char* GetProfilerCategoryName(uint16_t category)
{
    return category < kProfilerCategoryCount ? kCategories[category].name : nullptr;
}

uint32_t GetProfilerCategoryColor(uint16_t category)
{
    return category < kProfilerCategoryCount ? kCategories[category].color : 0;
}
