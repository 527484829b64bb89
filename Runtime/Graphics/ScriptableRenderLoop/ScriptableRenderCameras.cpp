/*
 * Gives the camera code a context that lives for one call, and a way to clear all intermediate
 * renderers at once.
 */
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderCameras.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"

void RenderCamerasWithScriptablePipeline(Camera* const* cameras, uint32_t cameraCount)
{
    // On return its destructor gives back whatever the pipeline queued on it.
    ScriptableRenderContext context;
    RenderWithScriptablePipeline(context, cameras, cameraCount, nullptr, nullptr);
}

void ClearAllIntermediateRenderers()
{
    GetIntermediateRendererManager().ClearEveryList();
}
