#pragma once
// The one table through which the graphics side of the engine reaches the
// core until the texture, mesh and camera systems exist (the
// device is the GfxDevice interface). No table is installed by default: the
// render-buffer pools are empty records. (The graphics and quality settings are the managers of slots 6 and
// 11; the animation module has its own interface slot.) A test or a back end
// installs a table; every entry is optional and a null entry does nothing.
#include <cstdint>

class Object;

struct GraphicsHooks
{
    // Shaders and materials.
    void (*notifyRenderBuffersReleased)() = nullptr;
    void (*releaseMaterialShaderData)(Object& material) = nullptr;

    // Cameras and render loops.
    void (*refreshRenderersAfterSceneLoad)() = nullptr;
    void (*releaseRenderStateCaches)() = nullptr;
};

// Null when none is installed. The table is not copied: it must outlive its
// installation.
const GraphicsHooks* GetGraphicsHooks();
void SetGraphicsHooks(const GraphicsHooks* hooks);
void ResetGraphicsHooksForTests();
