#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include <atomic>
#include "Runtime/Misc/GlobalCallbacks.h"

namespace
{
std::atomic<int32_t> gRendererType{kGfxRendererNull};
}

void DispatchGfxDeviceEvent(int32_t rendererType, int32_t eventType)
{
    if (eventType == kGfxDeviceEventInitialize)
        gRendererType.store(rendererType, std::memory_order_release);
    GlobalCallbacks::Get().gfxDeviceEvents.Invoke(eventType);
}

int32_t GetGfxDeviceRendererType()
{
    return gRendererType.load(std::memory_order_acquire);
}

void ResetGfxDeviceEventsForTests()
{
    gRendererType.store(kGfxRendererNull, std::memory_order_release);
}
