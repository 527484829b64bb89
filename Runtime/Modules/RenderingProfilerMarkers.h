#pragma once
// The shadow and render-loop profiler markers, registered at start-up so the
// profiler lists them (category 0, flags 8), each set in registration order.
#include <cstdint>

class ProfilerMarker;

constexpr int kShadowProfilerMarkerCount = 11;
// The index of a shadow-set marker that code outside this unit samples.
constexpr int kShadowMarkerExtractCasters = 2;
constexpr int kRenderLoopProfilerMarkerCount = 7;
const ProfilerMarker& GetShadowProfilerMarker(int index);
const ProfilerMarker& GetRenderLoopProfilerMarker(int index);
