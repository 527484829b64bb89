#pragma once
// The reference-counted snapshot of a culled camera pass that the render
// loops draw from: the visible renderers as render nodes, the visible lights
// and reflection probes with the per-object lists made from them by jobs.
// It can outlive the cull results while render jobs still run; whoever drops
// the last reference (on any thread) destroys it after both per-object jobs.
// It holds a copy of the light-probe proxy volumes' records; render
// settings have no manager in this build, so the scene carries nothing of
// them; sorting groups are filled by whoever groups renderers.
#include <cstdint>
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/Culling/PerObjectReflectionProbeCulling.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Graphics/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include "Runtime/Camera/ReflectionProbeData.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

// What the renderers of one sorting group sort by: the group's bounds and key.
struct RenderSortingGroup
{
    AABB bounds;
    int32_t sortingKey;
};

struct SharedRendererScene : ThreadSharedObject
{
    explicit SharedRendererScene(MemLabelId label);

    RenderNodeQueue rendererNodes;
    // Handed to the render loop context beside the first.
    RenderNodeQueue secondNodes;
    // Each record's shared light data holds one more reference for the scene.
    VisibleLights visibleLights;
    dynamic_array<VisibleReflectionProbe> visibleReflectionProbes;
    // Readers of the per-object lists wait on these first.
    JobFence perObjectLightFence;
    JobFence perObjectReflectionProbeFence;
    PerObjectLightLists perObjectLights;
    PerObjectReflectionProbeLists perObjectReflectionProbes;
    // The proxy volumes' records as they were when the scene was made.
    dynamic_array<LightProbeProxyVolumeRenderData> lightProbeProxyVolumes{kMemTempJobAlloc};
    // The probes as they were registered when the scene was made.
    ReflectionProbeData reflectionProbeData;
    // One reference held while the scene lives; null without lightmap settings.
    SharedLightmapSettingsData* lightmapSettingsData = nullptr;
    bool realtimeGIEnabled = false;
    // Indexed by the group index of a node's sorting word.
    dynamic_array<RenderSortingGroup> sortingGroups;

protected:
    // Waits for both per-object jobs, then drops the nodes, the lightmap
    // settings' and the lights' references.
    ~SharedRendererScene() override;
};
