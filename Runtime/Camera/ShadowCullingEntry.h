#pragma once
// One shadowed light's shadow-caster culling record of a culling pass: the
// light's index among the visible lights, the bounds of its casters (empty
// until caster culling grows them), its own culling output and job fence.
#include <cstdint>
#include "Runtime/Camera/Culling/SceneCullingTypes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ShadowCullingEntry
{
    int32_t visibleLightIndex = -1;
    MinMaxAABB casterBounds;
    uint32_t casterCount = 0;
    uint32_t splitCount = 0;
    CullingOutput output;
    JobFence fence;
    void* occlusionShadowCuller = nullptr;
    uint8_t flags = 0;
};

struct VisibleLights;

// A new entry for the visible light: empty bounds (minimum +infinity, maximum
// -infinity), every counter, pointer and flag zero.
void AddShadowCullingEntry(dynamic_array<ShadowCullingEntry>& entries, int32_t visibleLightIndex);
// Visible lights [first, end) that need shadow culling, cast shadows in view
// and have shadows on get the next entry; the others get index -1.
void AssignShadowCullingEntries(VisibleLights& lights, dynamic_array<ShadowCullingEntry>& entries, size_t first, size_t end);
