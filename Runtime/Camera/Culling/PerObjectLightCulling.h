#pragma once
// Per-object light lists of a camera pass: for each render node the visible
// lights that touch it, most important first, made by a parallel job over
// blocks of nodes and one combine step. Node i's lights are the pairs from
// (offset[i] & 0x7FFFFFFF) to (offset[i + 1] & 0x7FFFFFFF); bit 31 of
// offset[i] says one of them is a fading light.
#include <cstdint>
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class RenderNodeQueue;
struct AABB;
struct Matrix4x4f;
struct RenderNode;
struct VisibleLight;
struct VisibleLights;

constexpr uint32_t kObjectLightOffsetMask = 0x7fffffffu;
constexpr uint32_t kObjectLightFadingBit = 0x80000000u;

struct ObjectLight
{
    // Into VisibleLights::lights.
    int32_t index;
    float sortKey;
};

struct PerObjectLightLists
{
    dynamic_array<ObjectLight> objectLights{kMemTempJobAlloc};
    // One per node plus the total.
    dynamic_array<uint32_t> objectLightOffsets{kMemTempJobAlloc};
};

// The light's importance for a node centred there.
float ComputeObjectLightSortKey(const VisibleLight& light, const Vector3f& nodeCenter);
// Appends {index, key}.
void AddLightToObject(const VisibleLights& lights, const Vector3f& nodeCenter, int32_t lightIndex, dynamic_array<ObjectLight>& list);
// The spot light cannot reach the node (its bake category, mask, box or cone).
bool IsLightOutsideSpotForObject(const VisibleLight& light, uint32_t layerBit, bool lightmapped, const AABB& worldBounds, const AABB& localBounds,
                                 const Matrix4x4f& worldMatrix);
// Whether the node gets a list on the rendering path (0 vertex-lit, 1 forward, 2 and 3 deferred).
bool NodeNeedsPerObjectLights(const RenderNode& node, int32_t renderingPath, const VisibleLights& lights);

// Nothing without node or light; otherwise the job writes the lists into out
// (untouched by anyone else until the fence is done).
void StartPerObjectLightCulling(int32_t renderingPath, const RenderNodeQueue& queue, const VisibleLights& lights, PerObjectLightLists& out,
                                JobFence& fence);
