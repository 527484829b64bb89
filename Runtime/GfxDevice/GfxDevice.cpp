#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"

namespace
{
// Without a back end the proxy and the underlying device are one record.
GfxDevice gGfxDevice;
}

void GfxDevice::FinishPendingGraphicsJobs()
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->finishPendingGraphicsJobs)
        hooks->finishPendingGraphicsJobs();
}

void GfxDevice::SyncRendering()
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->syncRendering)
        hooks->syncRendering();
}

void GfxDevice::InvalidateState()
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->invalidateState)
        hooks->invalidateState();
}

void GfxDevice::ReleaseDeviceResources()
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->releaseDeviceResources)
        hooks->releaseDeviceResources();
}

void GfxDevice::SetColorSpaceLinear(bool linear)
{
    m_ColorSpaceLinear = linear;
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->setColorSpaceLinear)
        hooks->setColorSpaceLinear(linear);
}

void GfxDevice::InsertPluginEvent(GfxPluginEventFunction callback, uint64_t value)
{
    if (!callback)
        return;
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->insertPluginEvent)
        hooks->insertPluginEvent(callback, value);
}

void GfxDevice::BeforePluginRender()
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->beforePluginRender)
        hooks->beforePluginRender();
}

void GfxDevice::AfterPluginRender()
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->afterPluginRender)
        hooks->afterPluginRender();
}

bool IsGfxDeviceCreated()
{
    const GraphicsHooks* hooks = GetGraphicsHooks();
    return hooks && hooks->deviceCreated;
}

GfxDevice& GetGfxDevice()
{
    return gGfxDevice;
}

GfxDevice& GetRealGfxDevice()
{
    return gGfxDevice;
}

void EnsureGraphicsStatics()
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->ensureGraphicsStatics)
        hooks->ensureGraphicsStatics();
}

void ResetGfxDeviceForTests()
{
    gGfxDevice = GfxDevice();
}
