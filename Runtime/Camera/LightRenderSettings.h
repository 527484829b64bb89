#pragma once
// The scene's render settings as far as lights read them: how strong halos
// and flares are, how fast flares fade, and the ambient light as L2
// spherical harmonics (27 floats, RGB). Changing the halo or flare values
// redoes the halo or flare entries of every registered light.
#include <cstdint>

struct LightRenderSettings
{
    float haloStrength = 0.5f;
    float flareStrength = 1.0f;
    float flareFadeSpeed = 3.0f;
    float ambientSH[27] = {};
};

const LightRenderSettings& GetLightRenderSettings();
void SetLightHaloStrength(float strength);
void SetLightFlareStrength(float strength);
void SetLightFlareFadeSpeed(float speed);
void SetAmbientSH(const float (&coefficients)[27]);
// Back to the defaults above (tests).
void ResetLightRenderSettings();
