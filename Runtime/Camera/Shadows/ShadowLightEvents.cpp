#include "Runtime/Camera/Shadows/ShadowLightEvents.h"
#include "Runtime/Camera/SharedLightData.h"

namespace
{
LightEventListener gLightEventListener = nullptr;
} // namespace

uint32_t GetShadowPassMask(int32_t lightType)
{
    if (lightType == kLightPoint)
        return kShadowPassMaskCubeFaces;
    if (lightType == kLightSpot)
        return kShadowPassMaskSpot;
    return kShadowPassMaskCascades;
}

void FireLightEvent(const SharedLightData& light, int32_t event, uint32_t passMask, ShaderPassContext& /*context*/)
{
    // The command-buffer system runs the event's buffers whose masks meet
    // passMask; until it exists every event's list is empty and firing only
    // tells the listener.
    if (gLightEventListener)
        gLightEventListener(light, event, passMask);
}

void SetLightEventListener(LightEventListener listener)
{
    gLightEventListener = listener;
}
