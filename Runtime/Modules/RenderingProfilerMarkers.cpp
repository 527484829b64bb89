/*
 * Defines two static arrays of profiler markers, registered by their construction, and hands them
 * out by registration index. The arrays are written in reverse of that index and the accessors
 * turn it round again, so array order, counts and the header's index constant have to change
 * together.
 */
#include "Runtime/Modules/RenderingProfilerMarkers.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
constexpr uint16_t kRenderingMarkerFlags = 8;

// The profiler registers static markers newest first: the render-loop set is
// constructed before the shadow set and each set from its last marker, so
// registration runs through them in the order listed by the accessors.
ProfilerMarker gRenderLoopMarkers[kRenderLoopProfilerMarkerCount] = {
    {kProfilerCategoryRender, "SRPBRender.ApplyShader", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "StdRender.ApplyShader", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "RenderLoop.ScheduleDraw", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "RenderLoopNewBatcher.Draw", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "RenderLoop.Draw", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "RenderLoop.Sort", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "RenderLoop.Prepare", kRenderingMarkerFlags},
};

// Has to stay below the render-loop array, since one source file's statics are constructed in
// definition order. A marker added at the top takes the highest index; one added at the bottom
// becomes index 0 and shifts the others.
ProfilerMarker gShadowMarkers[kShadowProfilerMarkerCount] = {
    {kProfilerCategoryRender, "SRPBShadow.ApplyShader", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "StdShadow.ApplyShader", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "Shadows.ExtractShaderPassContext", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "Shadows.ScheduleRenderJobs", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "Shadows.ExecuteDrawShadows", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "Shadows.PrepareDrawShadows", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "ShadowLoopNewBatcher.Draw", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "Shadows.Draw", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "Shadows.ExtractCasters", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "Shadows.SplitAndSortCasters", kRenderingMarkerFlags},
    {kProfilerCategoryRender, "Shadows.Sort", kRenderingMarkerFlags},
};
} // namespace

const ProfilerMarker& GetShadowProfilerMarker(int index)
{
    // The index is unchecked and has to lie in 0 to 10. For kShadowMarkerExtractCasters, 11 - 1 -
    // 2 = 8 picks Shadows.ExtractCasters.
    return gShadowMarkers[kShadowProfilerMarkerCount - 1 - index];
}

const ProfilerMarker& GetRenderLoopProfilerMarker(int index)
{
    // Valid from 0, entry 6 (RenderLoop.Prepare), to 6, entry 0 (SRPBRender.ApplyShader).
    return gRenderLoopMarkers[kRenderLoopProfilerMarkerCount - 1 - index];
}
