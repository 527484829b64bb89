/*
 * Creates the scene's containers under its own memory label and tears them down once its jobs are
 * done.
 */
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Jobs/Jobs.h"

SharedRendererScene::SharedRendererScene(MemLabelId label)
    : ThreadSharedObject(label), rendererNodes(label), secondNodes(label), visibleReflectionProbes(label), sortingGroups(label)
{
    // The copies live under the scene's label, not the probe manager's.
    reflectionProbeData.bounds = dynamic_array<AABB>(label);
    reflectionProbeData.records = dynamic_array<ReflectionProbeRecord>(label);
}

SharedRendererScene::~SharedRendererScene()
{
    // The fences come first: the per-object lists are members here, so a job still running would
    // write into a destroyed object.
    SyncFence(perObjectLightFence);
    SyncFence(perObjectReflectionProbeFence);
    rendererNodes.Clear(false);
    secondNodes.Clear(false);
    if (lightmapSettingsData)
        lightmapSettingsData->Release();
    lightmapSettingsData = nullptr;
    visibleLights.ReleaseLights();
}
