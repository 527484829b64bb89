/*
 * Forwards two requests to optional graphics hooks; a missing table or entry makes the call do
 * nothing, and a release also needs an existing device.
 */
#include "Runtime/Camera/RenderStateServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"

void RefreshRenderersAfterSceneLoad()
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->refreshRenderersAfterSceneLoad)
        hooks->refreshRenderersAfterSceneLoad();
}

void ReleaseRenderStateCaches()
{
    const GraphicsHooks* hooks = GetGraphicsHooks();
    if (!hooks || !hooks->releaseRenderStateCaches || !IsGfxDeviceCreated())
        return;
    hooks->releaseRenderStateCaches();
}
