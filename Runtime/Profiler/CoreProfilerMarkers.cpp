#include "Runtime/Profiler/CoreProfilerMarkers.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
constexpr uint16_t kCoreMarkerFlags = 8;

ProfilerMarker gFrameTimeMarker(kProfilerCategoryInternal, "FrameTime", kCoreMarkerFlags);
ProfilerMarker gCollectGlobalStatsMarker(kProfilerCategoryOverhead, "Profiler.CollectGlobalStats", kCoreMarkerFlags);
ProfilerMarker gCollectAudioStatsMarker(kProfilerCategoryOverhead, "Profiler.CollectAudioStats", kCoreMarkerFlags);
ProfilerMarker gCombineJobResultsMarker(kProfilerCategoryInternal, "CombineJobResults", 0);
ProfilerMarker gSortedHashArraySortMarker(kProfilerCategoryInternal, "SortedHashArray.sort", 0);
}

const ProfilerMarker& GetFrameTimeMarker() { return gFrameTimeMarker; }
const ProfilerMarker& GetCollectGlobalStatsMarker() { return gCollectGlobalStatsMarker; }
const ProfilerMarker& GetCollectAudioStatsMarker() { return gCollectAudioStatsMarker; }
const ProfilerMarker& GetCombineJobResultsMarker() { return gCombineJobResultsMarker; }
const ProfilerMarker& GetSortedHashArraySortMarker() { return gSortedHashArraySortMarker; }
