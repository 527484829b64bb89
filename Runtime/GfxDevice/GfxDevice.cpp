#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"

GfxDevice::~GfxDevice() = default;

void EnsureGraphicsStatics()
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->ensureGraphicsStatics)
        hooks->ensureGraphicsStatics();
}
