#pragma once
// How both deferred paths draw their objects with one light mode's passes:
// through a batch renderer, with the per-object built-in values (lightmap
// scale-offset, LOD fade, light probes, probe volume, probe occlusion,
// reflection probes) set on the way, and each draw's state compared with the
// previous draw's to decide whether it joins the pending batch. Internal to
// the deferred paths (the G-buffer jobs, the legacy passes).
#include <cstdint>
#include "Runtime/Camera/ReflectionProbeBlending.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredObjectSort.h"
#include "Runtime/Camera/RenderLoops/PerDrawSetters.h"
#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"

class GfxDevice;
struct CachedStencilState;
struct LayerStencilBits;
struct LightingSnapshot;
struct RenderLoopContext;
struct ShaderPassContext;
struct SharedLightmapSettingsData;

enum DeferredReflectionMode : uint8_t
{
    // Per object from its probe lists, starting from the default reflection.
    kDeferredReflectionPerObject = 0,
    // Both probes a black cube: reflections are added per pixel later.
    kDeferredReflectionBlack = 1,
};

struct DeferredDrawSetup
{
    const RenderLoopContext* context = nullptr;
    const LightingSnapshot* lighting = nullptr;
    SharedLightmapSettingsData* lightmapSettings = nullptr;
    // The light mode drawn and its tag name.
    int32_t passType = 0;
    const char* lightModeName = "";
    // Set with each draw's reference (null: the pass's own stencil).
    const CachedStencilState* stencil = nullptr;
    const LayerStencilBits* layerStencilBits = nullptr;
    const ReflectionProbeBlendInfo* defaultReflection = nullptr;
    DeferredReflectionMode reflections = kDeferredReflectionPerObject;
    bool dynamicBatching = false;
    // The node's lightmap keywords and textures with each new state.
    bool lightmapKeywords = true;
    // The shadow-mask texture with each new state (a fifth G-buffer target holds it).
    bool shadowMaskTexture = false;
    // Every state change flushes with reason 1 (the legacy final pass).
    bool plainFlushReason = false;
};

class DeferredObjectDrawer
{
public:
    DeferredObjectDrawer(GfxDevice& device, ShaderPassContext& passContext, const DeferredDrawSetup& setup);
    DeferredObjectDrawer(const DeferredObjectDrawer&) = delete;
    DeferredObjectDrawer& operator=(const DeferredObjectDrawer&) = delete;

    // The object's passes of the setup's light mode in its sub-shader
    // (which must be one of its shader's); returns how many were drawn.
    int32_t Draw(const RenderObjectData& object, int32_t subShaderIndex);
    // Draws what is pending, clears the instancing keywords and the inverted culling.
    void End();

private:
    void SetReflectionProbes(const RenderNode& node, uint32_t nodeIndex);
    void SetProbeVolume(const RenderNode& node, int32_t probeMode);
    void ApplyState(const DeferredDrawState& state, const RenderNode& node, Pass& pass, int32_t passIndex, uint32_t callbackFlags, bool crossFade,
                    bool mirrored, uint32_t reason);

    DeferredDrawSetup m_Setup;
    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    RenderNodeQueue& m_Queue;
    const RenderNode* m_Nodes;
    uint32_t m_NodeCount;
    BatchRenderer m_Batch;
    LightmapScaleOffsetSetter m_LightmapST;
    SHSetter m_SH;
    LODFadeSetter m_LODFade;
    ReflectionProbeSetter m_Reflection;
    ProbeVolumeSetter m_ProbeVolume;
    ProbesOcclusionSetter m_Occlusion;
    ReflectionProbeBlendInfo m_LastReflection;
    DeferredDrawState m_State;
    bool m_HasState = false;
    // The volume and probe mode the probe-volume values were last set for (the setter starts from the default record).
    int32_t m_ProbeVolumeIndex = -1;
    int32_t m_ProbeVolumeMode = 0;
};
