#include "Runtime/Camera/Shadows/ShadowLightEvents.h"
#include "Runtime/Graphics/SharedLightData.h"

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

void FireLightEvent(const SharedLightData& light, int32_t event, uint32_t passMask, ShaderPassContext& context)
{
    // Shadow drawing has no node queue of its own: the buffers' renderer
    // entries get one of the execution's.
    RunLightEvent(light, event, passMask, context, nullptr);
    if (gLightEventListener)
        gLightEventListener(light, event, passMask);
}

void SetLightEventListener(LightEventListener listener)
{
    gLightEventListener = listener;
}
