#pragma once
// The fixed table of profiler categories: a name and an R, G, B, A colour each.
#include <cstdint>

enum ProfilerCategory : uint16_t
{
    kProfilerCategoryRender = 0,
    kProfilerCategoryScripts = 1,
    kProfilerCategoryManagedJobs = 2,
    kProfilerCategoryTarnelJobs = 3,
    kProfilerCategoryGUI = 4,
    kProfilerCategoryPhysics = 5,
    kProfilerCategoryAnimation = 6,
    kProfilerCategoryAI = 7,
    kProfilerCategoryAudio = 8,
    kProfilerCategoryAudioJob = 9,
    kProfilerCategoryAudioUpdateJob = 10,
    kProfilerCategoryVideo = 11,
    kProfilerCategoryParticles = 12,
    kProfilerCategoryGi = 13,
    kProfilerCategoryNetwork = 14,
    kProfilerCategoryLoading = 15,
    kProfilerCategoryOther = 16,
    kProfilerCategoryGC = 17,
    kProfilerCategoryVSync = 18,
    kProfilerCategoryOverhead = 19,
    kProfilerCategoryPlayerLoop = 20,
    kProfilerCategoryDirector = 21,
    kProfilerCategoryVR = 22,
    kProfilerCategoryNativeMem = 23,
    kProfilerCategoryInternal = 24,
    kProfilerCategoryFileIO = 25,
    kProfilerCategoryUILayout = 26,
    kProfilerCategoryUIRender = 27,
    kProfilerCategoryVFX = 28,
    kProfilerCategoryBuildInterface = 29,
    kProfilerCategoryInput = 30,
};

constexpr uint16_t kProfilerCategoryCount = 31;

// The category's name, or null outside the table.
const char* GetProfilerCategoryName(uint16_t category);
// The colour as 0xRRGGBBAA, or 0 outside the table.
uint32_t GetProfilerCategoryColor(uint16_t category);
