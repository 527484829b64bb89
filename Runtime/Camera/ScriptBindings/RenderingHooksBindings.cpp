/*
 * Forwards three script calls to the graphics settings and the reflection probe system.
 */
#include "Runtime/Camera/ScriptBindings/RenderingHooksBindings.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/ReflectionProbes.h"

bool RenderingHooksBindings::get_lightsUseLinearIntensity()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    // The left operand is tested first, so absent settings are not dereferenced.
    return settings && settings->GetLightsUseLinearIntensity();
}

void RenderingHooksBindings::ScriptingDirtyReflectionSystemInstance()
{
    SetReflectionSystemInstanceDirty();
}

bool RenderingHooksBindings::BuiltinUpdate()
{
    return GetReflectionProbes().BuiltinUpdate();
}
