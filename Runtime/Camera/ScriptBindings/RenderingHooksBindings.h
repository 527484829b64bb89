#pragma once
// The native bodies of the rendering hooks' internal calls: the graphics
// settings' light-intensity flag and the reflection-system bridge.
namespace RenderingHooksBindings
{
// False without graphics settings.
bool get_lightsUseLinearIntensity();
void ScriptingDirtyReflectionSystemInstance();
bool BuiltinUpdate();
} // namespace RenderingHooksBindings
