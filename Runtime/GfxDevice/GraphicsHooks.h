#pragma once
// The one table through which the graphics side of the engine reaches the
// core until the device, shader, texture, mesh, camera, quality and text
// systems exist. No table is installed by default: there is no device, no
// graphics or quality settings, no text module, and the screen manager,
// render-buffer pools, shader pass context and vertex formats are empty
// records. A test or a back end installs a table; every entry is optional and
// a null entry does nothing. (The animation module has its own interface slot.)
#include <cstdint>

class GraphicsSettings;
class Object;
class QualitySettings;

struct GraphicsHooks
{
    // Device.
    bool deviceCreated = false;
    void (*finishPendingGraphicsJobs)() = nullptr;
    void (*syncRendering)() = nullptr;
    void (*invalidateState)() = nullptr;
    void (*releaseDeviceResources)() = nullptr;
    void (*setColorSpaceLinear)(bool linear) = nullptr;
    void (*ensureGraphicsStatics)() = nullptr;
    void (*insertPluginEvent)(void (*callback)(uint64_t a, uint64_t b), uint64_t value) = nullptr;
    // Save and restore the device state around a native plug-in's rendering.
    void (*beforePluginRender)() = nullptr;
    void (*afterPluginRender)() = nullptr;

    // Shaders and materials.
    void (*setGlobalMaximumShaderLOD)(int32_t lod) = nullptr;
    void (*createShaderPassContext)() = nullptr;
    void (*destroyShaderPassContext)() = nullptr;
    void (*loadErrorShader)() = nullptr;
    void (*forgetErrorShader)() = nullptr;
    void (*notifyRenderBuffersReleased)() = nullptr;
    void (*releaseMaterialShaderData)(Object& material) = nullptr;

    // Textures: screen manager and render-buffer pools.
    void (*createScreenManager)() = nullptr;
    void (*destroyScreenManager)() = nullptr;
    void (*initializeRenderBuffers)() = nullptr;
    void (*cleanupRenderBuffers)() = nullptr;
    void (*garbageCollectRenderBuffers)(int32_t unusedFrameCount) = nullptr;

    // Meshes: statically declared vertex formats and their cache.
    void (*resolveStaticVertexFormats)() = nullptr;
    void (*forgetStaticVertexFormats)() = nullptr;
    void (*releaseVertexFormatCache)() = nullptr;

    // Cameras and render loops.
    GraphicsSettings* (*getGraphicsSettings)() = nullptr;
    void (*prepareListedShaders)(GraphicsSettings& settings) = nullptr;
    void (*selectCurrentTierSettings)(GraphicsSettings& settings) = nullptr;
    void (*refreshRenderersAfterSceneLoad)() = nullptr;
    void (*releaseRenderStateCaches)() = nullptr;

    // Quality levels.
    QualitySettings* (*getQualitySettings)() = nullptr;
    void (*applyQualityLevel)(QualitySettings& settings, int32_t level, int32_t flags) = nullptr;

    // Text rendering module.
    bool textModuleRegistered = false;
    void (*cleanupTextModule)() = nullptr;
};

// Null when none is installed. The table is not copied: it must outlive its
// installation.
const GraphicsHooks* GetGraphicsHooks();
void SetGraphicsHooks(const GraphicsHooks* hooks);
void ResetGraphicsHooksForTests();
