#pragma once
// What the engine hands the realtime global-illumination runtime. The
// runtime fills the slot of ModuleInterfaces.h (GetIGlobalIllumination) when
// it starts; without one nothing is forwarded. Every operation answers "no"
// or does nothing by default.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Color.h"

class LightmapSceneMapping;
class Renderer;
class RuntimeScene;
struct SharedLightData;

class IGlobalIllumination
{
public:
    virtual ~IGlobalIllumination() = default;
    // An animated emission colour of one renderer; false when the renderer has no GI system.
    virtual bool UpdateRendererEmissionColor(Renderer& renderer, const ColorRGBAf& color) = 0;
    // The renderer's system renders its albedo again; false when it has none.
    virtual bool UpdateRendererAlbedo(int32_t /*rendererInstanceID*/) { return false; }
    // The folder of the scene's GI data files: beside the scene's file, "GI/"
    // and its name; empty without a scene.
    virtual void GetSceneGIFolder(const RuntimeScene* /*scene*/, core::string& folder) { folder.clear(); }
    // A scene finished loading: its systems and probe sets join the solve.
    virtual void ActivateSceneGI(int32_t /*sceneHandle*/) {}
    // A scene's part of the mapping changed (it went): the systems follow the mapping.
    virtual void ApplySceneMapping(int32_t /*sceneHandle*/, const char* /*giFolder*/, const LightmapSceneMapping& /*mapping*/) {}
    // The loading thread: the scene's GI data files are read for its activation.
    virtual bool LoadSceneGIData(int32_t /*sceneHandle*/, const core::string& /*folder*/, const LightmapSceneMapping& /*mapping*/)
    {
        return true;
    }
    // Any thread: every system's albedo renders again / the environment is sent again.
    virtual void UpdateAllAlbedo() {}
    virtual void InvalidateEnvironment() {}
    // The loading thread: a load started; the runtime waits for its data.
    virtual void BeginSceneGILoad() {}
    virtual bool AreAllOutputsReady() { return true; }
    virtual bool GetSolveToConvergence() const { return false; }
    virtual void SetSolveToConvergence(bool /*solve*/) {}
    virtual uint32_t GetEnvironmentResolution() const { return 0; }
    // 24 × resolution² floats (6 faces of RGBA texels); empty clears.
    virtual bool SetEnvironmentData(const float* /*data*/, size_t /*count*/) { return false; }
    virtual size_t GetPendingAlbedoUpdateCount() const { return 0; }
    virtual bool GetAsyncAlbedoReadback() const { return false; }
    virtual void SetAsyncAlbedoReadback(bool /*allowed*/) {}
    // The current lights, as the light culling sees them.
    virtual void SetExtraLights(const SharedLightData* const* /*lights*/, size_t /*count*/) {}
};

// The per-frame step of the GI runtime, set when the runtime starts and
// cleared when it goes; the player loop's "PostLateUpdate/EnlightenRuntimeUpdate"
// calls it once a frame.
using GIFrameStep = void (*)();
void SetGIFrameStep(GIFrameStep step);
GIFrameStep GetGIFrameStep();
