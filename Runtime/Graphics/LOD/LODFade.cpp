#include "Runtime/Graphics/LOD/LODFade.h"
#include <bit>

namespace
{
uint32_t LODFadeToUnits(float fade)
{
    // Written so that NaN takes the first branch: a float-to-integer
    // conversion of a value out of range is undefined.
    if (!(fade > 0.0f))
        return 0;
    if (fade >= 1.0f)
        return 0xFFFF;
    return static_cast<uint32_t>(fade * 65535.0f) & 0xFFFF;
}
} // namespace

uint32_t CalculateLODFade(uint8_t rendererLODMask, uint8_t activeLODMask, float fade)
{
    const int activeCount = std::popcount(activeLODMask);
    if (activeCount == 2 && (activeLODMask & rendererLODMask) != activeLODMask)
    {
        // Neither side of a cross-fade is ever fully faded in or out.
        if (fade <= 0.5f)
            fade = fade < 0.001f ? 0.001f : (fade > 0.499f ? 0.499f : fade);
        else
            fade = fade < 0.501f ? 0.501f : (fade > 0.999f ? 0.999f : fade);
        const uint32_t side = ((rendererLODMask >> 1) & activeLODMask) != 0 ? 0x30000u : 0x20000u;
        return side | LODFadeToUnits(fade);
    }
    if (activeCount == 1)
        return (fade != 0.0f ? 0x10000u : 0u) | LODFadeToUnits(fade);
    return 0;
}
