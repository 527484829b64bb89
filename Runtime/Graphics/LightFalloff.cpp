/*
 * Weakens light over squared distance in three ranges: plain curve, fade, zero.
 */
#include "Runtime/Graphics/LightFalloff.h"

float LightFalloff(float distanceSquared)
{
    constexpr float kFadeStart = 0.64000005f;
    constexpr float kFadeLength = 0.35999995f;
    const float attenuation = 1.0f / (1.0f + 25.0f * distanceSquared);
    if (distanceSquared < kFadeStart)
        return attenuation;
    if (distanceSquared > 1.0f)
        return 0.0f;
    // At 0.82 the fade is one half: about 0.0465 * 0.5 = 0.023.
    return attenuation * (1.0f - (distanceSquared - kFadeStart) / kFadeLength);
}
