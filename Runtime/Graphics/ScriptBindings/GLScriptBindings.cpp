/*
 * Passes script calls for immediate-mode drawing on to ImmediateModeGL or directly to the current
 * graphics device, and turns a script's texture-draw request into the engine's GUITextureDraw.
 * Vertices, matrices and clears take the first path, while colours and texture coordinates take
 * the second, so both work on drawing state held outside these functions. Texture draws are
 * self-contained: the arguments are converted in one go and handed to DrawGUITexture.
 */
#include "Runtime/Graphics/ScriptBindings/GLScriptBindings.h"
#include <algorithm>
#include "Runtime/Graphics/DrawGUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Graphics/ImmediateModeGL.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace GLBindings
{
void Vertex3(float x, float y, float z)
{
    ImmediateModeGL::Vertex(x, y, z);
}

void MultiTexCoord3(int32_t unit, float x, float y, float z)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, z);
}

void ImmediateColor(float r, float g, float b, float a)
{
    GetGfxDevice().ImmediateColor(r, g, b, a);
}

void PushMatrix()
{
    ImmediateModeGL::PushMatrix();
}

void PopMatrix()
{
    ImmediateModeGL::PopMatrix();
}

void LoadOrtho()
{
    ImmediateModeGL::LoadOrtho();
}

// ImmediateModeGL decides which modes are valid; its false return is what becomes the script
// exception.
void Begin(int32_t mode)
{
    if (!ImmediateModeGL::Begin(mode))
        Scripting::RaiseArgumentException("Invalid mode for GL.Begin: %i", mode);
}

void End()
{
    ImmediateModeGL::End();
}

void GLClear_Injected(bool clearDepth, bool clearColor, const ColorRGBAf& backgroundColor, float depth)
{
    ImmediateModeGL::Clear(clearDepth, clearColor, backgroundColor, depth);
}

void Viewport_Injected(const Rectf& rect)
{
    ImmediateModeGL::Viewport(rect);
}
} // namespace GLBindings

namespace GraphicsBindings
{
uint8_t ColorChannelTo8Bits(float channel)
{
    // NaN fails both comparisons of the clamp's bounds: held at 0.
    const float clamped = channel > 0.0f ? std::min(channel, 1.0f) : 0.0f;
    // Adding 0.5 before the truncating cast does the rounding: 0.5 gives 127.5 + 0.5 = 128. A full
    // channel gives 255.5, which truncates to 255, so the byte cannot overflow.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

void Internal_DrawTexture(const DrawTextureArguments& arguments)
{
    const DrawTextureArguments copy = arguments;
    // Value-initialised, so a member not assigned below does not hold an indeterminate value.
    GUITextureDraw draw{};
    draw.screenRect = copy.screenRect;
    draw.texture = ScriptingObjectOfType<Texture>(copy.texture).GetPtr();
    draw.sourceRect = copy.sourceRect;
    draw.leftBorder = copy.leftBorder;
    draw.rightBorder = copy.rightBorder;
    draw.topBorder = copy.topBorder;
    draw.bottomBorder = copy.bottomBorder;
    // The draw takes 8-bit colour, so channel values above 1 are lost here.
    draw.color = ColorRGBA(ColorChannelTo8Bits(copy.color[0]), ColorChannelTo8Bits(copy.color[1]), ColorChannelTo8Bits(copy.color[2]),
                           ColorChannelTo8Bits(copy.color[3]));
    draw.borderWidths = copy.borderWidths;
    draw.cornerRadiuses = copy.cornerRadiuses;
    draw.material = ScriptingObjectOfType<Material>(copy.material).GetPtr();
    draw.pass = copy.pass;
    DrawGUITexture(draw);
}

int32_t Internal_GetMaxDrawMeshInstanceCount()
{
    return 1023;
}
} // namespace GraphicsBindings
