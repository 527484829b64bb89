/*
 * Sends the planet generator's immediate-mode drawing to the engine's GL class. Each GL function
 * keeps a static call site, made on its first call and bound by method name and argument count,
 * and calls through it from then on. A vertex takes the texture coordinates current when it is
 * emitted, so GLTexCoord has to come before its GLVertex.
 */
#include "game/PlanetGraphicsCalls.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreRenderTexture.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"

namespace Game
{
namespace
{
// Hands out the address of a static, so the pointer stays valid for the call sites, which are
// static too.
KavexClass* const* GLSlot()
{
    static KavexClass* const gl = KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "GL");
    return &gl;
}
} // namespace

void GLPushMatrix()
{
    static const KavexInternalCallSite<void()> site(GLSlot(), "PushMatrix", 0);
    site();
}

void GLPopMatrix()
{
    static const KavexInternalCallSite<void()> site(GLSlot(), "PopMatrix", 0);
    site();
}

void GLLoadOrtho()
{
    static const KavexInternalCallSite<void()> site(GLSlot(), "LoadOrtho", 0);
    site();
}

void GLViewport(QuarnEngine::Rect rect)
{
    static const KavexInternalCallSite<void(QuarnEngine::Rect&)> site(GLSlot(), "Viewport_Injected", 1);
    site(rect);
}

void GLBegin(int32_t mode)
{
    static const KavexInternalCallSite<void(int32_t)> site(GLSlot(), "Begin", 1);
    site(mode);
}

void GLEnd()
{
    static const KavexInternalCallSite<void()> site(GLSlot(), "End", 0);
    site();
}

void GLVertex(QuarnEngine::Vector3 position)
{
    static const KavexInternalCallSite<void(float, float, float)> site(GLSlot(), "Vertex3", 3);
    site(position.x, position.y, position.z);
}

void GLTexCoord(int32_t unit, QuarnEngine::Vector3 coordinate)
{
    static const KavexInternalCallSite<void(int32_t, float, float, float)> site(GLSlot(), "MultiTexCoord3", 4);
    site(unit, coordinate.x, coordinate.y, coordinate.z);
}

void GLClearColour(QuarnEngine::Color colour)
{
    static const KavexInternalCallSite<void(bool, bool, QuarnEngine::Color&, float)> site(GLSlot(), "GLClear_Injected", 4);
    // The first flag leaves depth uncleared, so the depth value of 1.0 passed last has no effect.
    site(false, true, colour, 1.0f);
}

void SetActiveTarget(QuarnEngine::RenderTexture* target)
{
    QuarnEngine::RenderTextureApi::set_active(target);
}
} // namespace Game
