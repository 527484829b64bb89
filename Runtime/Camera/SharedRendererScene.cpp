#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Jobs/Jobs.h"

SharedRendererScene::SharedRendererScene(MemLabelId label)
    : ThreadSharedObject(label), rendererNodes(label), secondNodes(label), visibleReflectionProbes(label)
{
}

SharedRendererScene::~SharedRendererScene()
{
    SyncFence(perObjectLightFence);
    SyncFence(perObjectReflectionProbeFence);
    rendererNodes.Clear(false);
    secondNodes.Clear(false);
    visibleLights.ReleaseLights();
}
