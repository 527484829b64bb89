/*
 * Forwards both calls to the graphics hooks; without hooks, or with the entry unset, the getter
 * returns null and applying a level does nothing.
 */
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"

QualitySettings* GetQualitySettings()
{
    const GraphicsHooks* hooks = GetGraphicsHooks();
    return hooks && hooks->getQualitySettings ? hooks->getQualitySettings() : nullptr;
}

void ApplyQualityLevel(QualitySettings& settings, int32_t level, int32_t flags)
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->applyQualityLevel)
        hooks->applyQualityLevel(settings, level, flags);
}
