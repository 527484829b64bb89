#pragma once
// The native bodies of QuarnEngine.GUILayer and QuarnEngine.GUITexture. A
// null or destroyed `this` raises NullReferenceException.
#include "Runtime/Core/ScriptingTypes.h"

struct Vector2f;

namespace GUIElementBindings
{
// The wrapper of the element under the point, or null.
ScriptingObjectPtr GUILayer_HitTest_Injected(ScriptingObjectPtr self, const Vector2f& screenPosition);
// A null or destroyed texture clears the element's texture.
void GUITexture_set_texture(ScriptingObjectPtr self, ScriptingObjectPtr texture);
} // namespace GUIElementBindings
