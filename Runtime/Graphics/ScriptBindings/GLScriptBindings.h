#pragma once
// The native bodies of QuarnEngine.GL and the static parts of
// QuarnEngine.Graphics: immediate-mode drawing on the current device.
#include <cstdint>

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

namespace GraphicsBindings
{
// The most instances one instanced mesh draw takes.
int32_t Internal_GetMaxDrawMeshInstanceCount();
} // namespace GraphicsBindings
