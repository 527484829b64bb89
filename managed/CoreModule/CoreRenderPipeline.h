#pragma once
// QuarnEngine.Rendering's render-pipeline plumbing as the engine calls it:
// the pipeline manager, pipeline assets and pipelines, the supported
// rendering features and the level-of-detail parameters.
#include <cstdint>
#include "managed/CoreModule/CoreRenderingTypes.h"

namespace QuarnEngine
{
namespace Rendering
{
// The native render loop a pipeline renders into.
struct ScriptableRenderContext
{
    void* m_Ptr;
};

// Derived pipelines override Render and may override Dispose.
struct RenderPipeline : KavexObject
{
    bool m_Disposed;

    // ObjectDisposedException once disposed, else the pipeline's Render.
    void InternalRender(ScriptableRenderContext context, KavexArrayOf<Camera*>* cameras);
};

// Derived assets override CreatePipeline.
struct RenderPipelineAsset : ScriptableObject {};

struct RenderPipelineManager
{
    static RenderPipelineAsset* get_currentAsset();
    static RenderPipeline* get_currentPipeline();
    static void DoRenderLoop_Internal(RenderPipelineAsset* asset, void* renderLoop, KavexArrayOf<Camera*>* cameras);
    // A different asset cleans up first and becomes current; a current asset
    // without a live pipeline creates one.
    static void PrepareRenderPipeline(RenderPipelineAsset* asset);
    // Disposes a live pipeline, forgets asset and pipeline and puts default
    // features in place; nothing without a live pipeline.
    static void CleanupRenderPipeline();
};

struct SupportedRenderingFeatures : KavexObject
{
    int32_t m_ReflectionProbeModes;
    int32_t m_DefaultMixedLightingModes;
    int32_t m_MixedLightingModes;
    int32_t m_LightmapBakeTypes;
    int32_t m_LightmapsModes;
    bool m_EnlightenLightmapper;
    bool m_RealtimeGlobalIllumination;
    bool m_LightProbeProxyVolumes;
    bool m_MotionVectors;
    int32_t m_ShadowModes;
    bool m_ReceiveShadows;

    // The active features, made with the defaults when none are set.
    static SupportedRenderingFeatures* get_active();
    static void set_active(SupportedRenderingFeatures* features);
    static SupportedRenderingFeatures* NewDefault();

    // Each writes its answer through the pointer.
    static void FallbackMixedLightingModeByRef(void* fallbackModePtr);
    static void IsMixedLightingModeSupportedByRef(int32_t mode, void* isSupportedPtr);
    static void IsLightmapBakeTypeSupportedByRef(int32_t bakeType, void* isSupportedPtr);
    static void IsLightmapsModeSupportedByRef(int32_t mode, void* isSupportedPtr);
};

struct LODParameters
{
    int32_t m_IsOrthographic;
    Vector3 m_CameraPosition;
    float m_FieldOfView;
    float m_OrthoSize;
    int32_t m_CameraPixelHeight;

    // Positions by ==, the two floats by float equality (NaN equals NaN).
    bool Equals(LODParameters other) const;
    int32_t GetHashCode() const;
};
// A pass tag's interned id.
struct ShaderTagId
{
    int32_t m_Id;

    bool Equals(ShaderTagId other) const { return m_Id == other.m_Id; }
    // False for anything but a boxed tag id.
    bool EqualsObject(KavexObject* other) const;
};
} // namespace Rendering
} // namespace QuarnEngine
