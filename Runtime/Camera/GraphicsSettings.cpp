#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"

GraphicsSettings* GetGraphicsSettings()
{
    const GraphicsHooks* hooks = GetGraphicsHooks();
    return hooks && hooks->getGraphicsSettings ? hooks->getGraphicsSettings() : nullptr;
}

void PrepareListedShaders(GraphicsSettings& settings)
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->prepareListedShaders)
        hooks->prepareListedShaders(settings);
}

void SelectCurrentTierSettings(GraphicsSettings& settings)
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->selectCurrentTierSettings)
        hooks->selectCurrentTierSettings(settings);
}
