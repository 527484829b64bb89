#include "Runtime/Graphics/ScriptBindings/GLScriptBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImmediateModeGL.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"

namespace GLBindings
{
void Vertex3(float x, float y, float z)
{
    GetGfxDevice().ImmediateVertex(x, y, z);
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
int32_t Internal_GetMaxDrawMeshInstanceCount()
{
    return 1023;
}
} // namespace GraphicsBindings
