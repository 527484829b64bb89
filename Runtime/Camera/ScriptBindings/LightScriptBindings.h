#pragma once
// The native bodies of QuarnEngine.Light and of the culling group's
// finaliser. Light members raise NullReferenceException for a null or
// destroyed `this` first.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct ColorRGBAf;

namespace LightScriptBindings
{
int32_t get_type(ScriptingObjectPtr self);
void get_color_Injected(ScriptingObjectPtr self, ColorRGBAf& result);
float get_intensity(ScriptingObjectPtr self);
void set_intensity(ScriptingObjectPtr self, float value);
float get_bounceIntensity(ScriptingObjectPtr self);
float get_range(ScriptingObjectPtr self);
void set_range(ScriptingObjectPtr self, float value);
float get_spotAngle(ScriptingObjectPtr self);
int32_t get_shadows(ScriptingObjectPtr self);

// A culling group finalised without Dispose: logs, destroys the native group
// and clears m_NativePtr, so it is freed once. Null `this` or m_NativePtr
// raises ArgumentNullException for "_quarn_self".
void CullingGroup_FinalizerFailure(ScriptingObjectPtr self);
} // namespace LightScriptBindings
