/*
 * Turns script handles into native GUI objects, forwards a hit test or a texture change to them,
 * and wraps a hit element again for script.
 */
#include "Runtime/Camera/ScriptBindings/GUIElementBindings.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

ScriptingObjectPtr GUIElementBindings::GUILayer_HitTest_Injected(ScriptingObjectPtr self, const Vector2f& screenPosition)
{
    GUIElement* hit = ScriptingObjectOfType<GUILayer>(self).GetReference().HitTest(screenPosition);
    return hit ? Scripting::ScriptingWrapperFor(hit) : nullptr;
}

void GUIElementBindings::GUITexture_set_texture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    ScriptingObjectOfType<GUITexture> selfHolder(self);
    ScriptingObjectOfType<Texture> textureHolder(texture);
    // GetPtr hands a missing texture on as null, whereas GetReference on the element raises.
    selfHolder.GetReference().SetTexture(textureHolder.GetPtr());
}
