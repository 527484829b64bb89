/*
 * Keeps one global set of light render settings, read by reference through GetLightRenderSettings
 * and changed through the setters. A halo or flare setter stores its value first and then has
 * every registered light redo the matching entries, so an update that reads the settings meets the
 * new value.
 */
#include "Runtime/Camera/LightRenderSettings.h"
#include <algorithm>
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"

namespace
{
LightRenderSettings gLightRenderSettings;

void RedoLightEntries(bool halos, bool flares)
{
    GetLightManager().ForEachLight([&](Light& light) {
        if (halos)
            light.UpdateHalo();
        if (flares)
            light.UpdateFlare();
    });
}
} // namespace

const LightRenderSettings& GetLightRenderSettings()
{
    return gLightRenderSettings;
}

void SetLightHaloStrength(float strength)
{
    gLightRenderSettings.haloStrength = strength;
    RedoLightEntries(true, false);
}

void SetLightFlareStrength(float strength)
{
    gLightRenderSettings.flareStrength = strength;
    RedoLightEntries(false, true);
}

void SetLightFlareFadeSpeed(float speed)
{
    gLightRenderSettings.flareFadeSpeed = speed;
    RedoLightEntries(false, true);
}

void SetAmbientSH(const float (&coefficients)[27])
{
    std::copy(coefficients, coefficients + 27, gLightRenderSettings.ambientSH);
}

// Only the stored values change here; halo and flare entries are not redone.
void ResetLightRenderSettings()
{
    gLightRenderSettings = LightRenderSettings();
}
