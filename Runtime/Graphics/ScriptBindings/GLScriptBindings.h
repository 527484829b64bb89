#pragma once
// The native bodies of QuarnEngine.GL and the static parts of
// QuarnEngine.Graphics: immediate-mode drawing on the current device.
#include <cstdint>
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct ColorRGBAf;
struct Rectf;

namespace GLBindings
{
void Vertex3(float x, float y, float z);
void MultiTexCoord3(int32_t unit, float x, float y, float z);
void ImmediateColor(float r, float g, float b, float a);
void PushMatrix();
void PopMatrix();
void LoadOrtho();
// Raises ArgumentException for an invalid mode.
void Begin(int32_t mode);
void End();
void GLClear_Injected(bool clearDepth, bool clearColor, const ColorRGBAf& backgroundColor, float depth);
void Viewport_Injected(const Rectf& rect);
} // namespace GLBindings

// QuarnEngine.Internal_DrawTextureArguments as scripts lay it out.
struct DrawTextureArguments
{
    Rectf screenRect;
    Rectf sourceRect;
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    float color[4];
    Vector4f borderWidths;
    Vector4f cornerRadiuses;
    int32_t pass;
    ScriptingObjectPtr texture;
    ScriptingObjectPtr material;
};

namespace GraphicsBindings
{
// Each channel clamped to 0..1, scaled to 255 and rounded half up.
uint8_t ColorChannelTo8Bits(float channel);
// Null or destroyed texture and material references become null.
void Internal_DrawTexture(const DrawTextureArguments& arguments);
// The most instances one instanced mesh draw takes.
int32_t Internal_GetMaxDrawMeshInstanceCount();
} // namespace GraphicsBindings
