#include <gtest/gtest.h>
#include <set>
#include <string>
#include "Runtime/Profiler/ProfilerCategories.h"

TEST(ProfilerCategories, TableHas31NamedColouredEntries)
{
    struct Case
    {
        uint16_t category;
        const char* name;
        uint32_t color;
    };
    const Case cases[] = {
        {kProfilerCategoryRender, "Render", 0x7B9E05FF},
        {kProfilerCategoryTarnelJobs, "Tarnel Jobs", 0x3488A7FF},
        {kProfilerCategoryPhysics, "Physics", 0xCC7000FF},
        {kProfilerCategoryAudioUpdateJob, "Audio Update Job", 0xA242B7FF},
        {kProfilerCategoryGi, "Gi", 0x882807FF},
        {kProfilerCategoryVSync, "VSync", 0xC5A206FF},
        {kProfilerCategoryNativeMem, "NativeMem", 0xB2194CFF},
        {kProfilerCategoryInternal, "Internal", 0x646464BF},
        {kProfilerCategoryUIRender, "UI Render", 0x614985FF},
        {kProfilerCategoryBuildInterface, "Build Interface", 0x4EC9B0FF},
        {kProfilerCategoryInput, "Input", 0x4EC9F0FF},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(GetProfilerCategoryName(c.category), c.name);
        EXPECT_EQ(GetProfilerCategoryColor(c.category), c.color) << c.name;
    }
    std::set<std::string> names;
    for (uint16_t i = 0; i < kProfilerCategoryCount; ++i)
    {
        ASSERT_NE(GetProfilerCategoryName(i), nullptr);
        names.insert(GetProfilerCategoryName(i));
        EXPECT_NE(GetProfilerCategoryColor(i) & 0xFF, 0u);
    }
    EXPECT_EQ(names.size(), 31u);
    EXPECT_EQ(GetProfilerCategoryName(31), nullptr);
    EXPECT_EQ(GetProfilerCategoryColor(31), 0u);
}
