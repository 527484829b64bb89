#pragma once
// The choice of at most two reflection probes for one renderer and the share
// of the first in their blend. Pure functions over published probe data: any
// thread, no allocation beyond a small sorting buffer.
#include <cstdint>
#include "Runtime/Math/AABB.h"
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

struct PerObjectReflectionProbeLists;

// One probe as a renderer samples it.
struct ReflectionProbeBlendEntry
{
    Vector3f center{0, 0, 0};
    Vector3f extents{0, 0, 0};
    int32_t textureID = 0;
    Vector4f hdrDecode{0, 0, 0, 0};
    // The translation of the probe's local-to-world matrix.
    Vector3f position{0, 0, 0};
    float boxProjection = 0.0f;
};

// Two entries and the share of entry 0.
struct ReflectionProbeBlendInfo
{
    ReflectionProbeBlendEntry entries[2];
    float blendFactor = 0.0f;
};

// A probe that culling found overlapping the renderer.
struct ReflectionProbeBlendCandidate
{
    AABB bounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    int32_t importance = 0;
    int32_t textureID = 0;
    Vector4f hdrDecode{0, 0, 0, 0};
    Vector3f position{0, 0, 0};
    bool boxProjection = false;
};

enum ReflectionProbeUsage : int32_t
{
    kReflectionProbeUsageOff = 0,
    kReflectionProbeUsageBlendProbes = 1,
    kReflectionProbeUsageBlendProbesAndSkybox = 2,
    kReflectionProbeUsageSimple = 3,
};

// The renderer's blend record: the default data without candidates, with
// usage off, or when no candidate intersects the renderer's bounds; a
// directly assigned probe alone with factor 1. Entry 1 is the default
// data's entry when only one probe applies. Box-projected entries grow to
// contain the renderer's bounds.
void BlendReflectionProbes(const AABB& rendererBounds, int32_t usage, const ReflectionProbeBlendCandidate* assigned,
                           const ReflectionProbeBlendCandidate* candidates, uint32_t candidateCount,
                           const ReflectionProbeBlendInfo& defaultData, ReflectionProbeBlendInfo& out);

// The blend record of render node i: the default data for usage 0 (bits
// 13-14 of the renderer flags), else the blend of the node's entries of the
// frame's per-node probe lists (none when the frame has no lists or the
// node's range is empty). Entries naming no published probe are skipped.
void GetRenderNodeReflectionData(const AABB& rendererBounds, uint32_t rendererFlags, uint32_t nodeIndex, const PerObjectReflectionProbeLists& lists,
                                 const dynamic_array<VisibleReflectionProbe>& visibleProbes, const ReflectionProbeData& probeData,
                                 const ReflectionProbeBlendInfo& defaultData, ReflectionProbeBlendInfo& out);
