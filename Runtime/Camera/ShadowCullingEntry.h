#pragma once
// One shadowed light's shadow-caster culling record of a culling pass: the
// light's index among the visible lights, the bounds of its casters (empty
// until caster culling grows them), its caster lists and their job fence, and
// the volume its casters were culled against.
#include <cstdint>
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ShadowCullingEntry
{
    int32_t visibleLightIndex = -1;
    // Grown only when the camera's parameters ask for caster bounds.
    MinMaxAABB casterBounds;
    // One list per renderer list of the camera pass, sized to its candidates.
    CullingOutput casterOutput;
    // When complete, the lists and the bounds are final.
    JobFence cullingFence;
    // The light's caster volume: planes, masks and LOD view (not the renderer lists).
    SceneCullingParameters casterParameters;
    // The occlusion-culling interface's shadow culler of a directional light, or null.
    void* occlusionShadowCuller = nullptr;
};

struct VisibleLights;

// A new entry for the visible light: empty bounds (minimum +infinity, maximum
// -infinity), every counter, pointer and flag zero.
void AddShadowCullingEntry(dynamic_array<ShadowCullingEntry>& entries, int32_t visibleLightIndex);
// Visible lights [first, end) that need shadow culling, cast shadows in view
// and have shadows on get the next entry; the others get index -1.
void AssignShadowCullingEntries(VisibleLights& lights, dynamic_array<ShadowCullingEntry>& entries, size_t first, size_t end);
