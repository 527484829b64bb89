#pragma once
// Reflection-probe culling of a camera pass: the probes of the pass's scenes
// are tested against the culling planes, each in its own frame, by a
// parallel job; a completion job makes one record per candidate.
#include <cstdint>
#include "Runtime/Camera/ReflectionProbeData.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct VisibleReflectionProbe
{
    ReflectionProbeRecord record;
    AABB bounds;
    // The probe's index among the registered probes.
    uint64_t index = 0;
    uint8_t isVisible = 0;
};

// The probe's local bounds are not wholly behind any of the planes once
// they are taken into the probe's frame.
bool IsReflectionProbeVisible(const ReflectionProbeRecord& record, const AABB& localBounds, const Plane* planes, int32_t planeCount);

// Nothing for 0 candidates; otherwise blocks of at least 16 candidates, read
// under the probe data's mutex, write the visible probe indices in candidate
// order and their count (both stay untouched until the fence is done).
void ScheduleReflectionProbeCulling(JobFence& out, const Plane* planes, int32_t planeCount, const ReflectionProbeData& probes,
                                    const int32_t* candidates, uint32_t candidateCount, int32_t* visible, uint32_t* visibleCount);
// One record per candidate, in candidate order, under the probe data's mutex.
void BuildVisibleReflectionProbes(dynamic_array<VisibleReflectionProbe>& out, const ReflectionProbeData& probes, const int32_t* candidates,
                                  uint32_t candidateCount, const int32_t* visible, uint32_t visibleCount);

// The scene culling pass's step: the probes sharing a bit with the scene mask
// are the candidates (the remap becomes the identity over them); culling runs
// into cullingFence and the records are built into completionFence. The
// outputs and the probe data stay alive until the completion fence is done.
void StartReflectionProbeCulling(const Plane* planes, int32_t planeCount, uint64_t sceneCullingMask, const ReflectionProbeData& probes,
                                 dynamic_array<VisibleReflectionProbe>& visibleProbes, dynamic_array<int32_t>& indexRemap, JobFence& cullingFence,
                                 JobFence& completionFence);
