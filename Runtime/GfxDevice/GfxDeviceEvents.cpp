/*
 * Keeps the renderer type in an atomic, so any thread can read it, and relays device events to
 * callbacks and plug-ins. A callback run by the initialise event already sees the new type;
 * shutdown leaves the last one in place.
 */
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include <atomic>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Plugins.h"

namespace
{
std::atomic<int32_t> gRendererType{kGfxRendererNull};
}

void PluginsIssueDeviceEvent(void* device, int32_t deviceType, int32_t eventType)
{
    if (eventType == kGfxDeviceEventInitialize)
        gRendererType.store(deviceType, std::memory_order_release);
    GlobalCallbacks::Get().gfxDeviceEvent.Invoke(eventType);
    PluginsCallDeviceEventFunctions(device, deviceType, eventType);
}

int32_t GetGfxDeviceRendererType()
{
    return gRendererType.load(std::memory_order_acquire);
}

void ResetGfxDeviceEventsForTests()
{
    gRendererType.store(kGfxRendererNull, std::memory_order_release);
}
