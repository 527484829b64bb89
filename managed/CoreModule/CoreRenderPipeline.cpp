// The render-pipeline plumbing of QuarnEngine.Rendering.
#include "managed/CoreModule/CoreRenderPipeline.h"
#include <cmath>
#include "managed/CoreModule/CoreValueHashing.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;
using namespace QuarnEngine::Rendering;

namespace
{
// Drives the current render pipeline for the native render loop and answers which lighting
// features are supported. DoRenderLoop_Internal first makes sure the requested asset has a live
// pipeline, then passes the context and cameras to its Render through the runtime's virtual
// dispatch. Three file-level pointers hold the shared state: the current asset, its pipeline and
// the active features. Cleaning up a live pipeline clears the first two and resets the third to
// defaults. The same pointers are registered as static fields of the managed classes, so both
// sides see one set of values.
RenderPipelineAsset* gCurrentAsset = nullptr;
RenderPipeline* gCurrentPipeline = nullptr;
SupportedRenderingFeatures* gActiveFeatures = nullptr;

// Lightmap bake types and mixed-lighting modes as the features hold them.
constexpr int32_t kBakeTypeRealtime = 1;
constexpr int32_t kBakeTypeBaked = 2;
// These are bits within m_MixedLightingModes. Callers of MixedModeSupported pass the plain numbers
// 0, 1 and 2 instead, and the switch there maps each number to its bit.
constexpr int32_t kMixedModeIndirectOnlyFlag = 1;
constexpr int32_t kMixedModeSubtractiveFlag = 2;
constexpr int32_t kMixedModeShadowmaskFlag = 4;

// Null and disposed count the same here: PrepareRenderPipeline then creates a new pipeline, and
// CleanupRenderPipeline has nothing to do.
bool IsLive(RenderPipeline* pipeline)
{
    return pipeline && !pipeline->m_Disposed;
}

KavexObject* CallVirtual(KavexObject* target, KavexClass* declaring, const char* name, int32_t parameterCount,
                         void** arguments)
{
    // The lookup goes by name and parameter count on the declaring class, and the result is then
    // resolved against the target's own class, so a derived override is what runs. Both strings
    // and counts must match the registrations at the end of the file.
    KavexMethod* declared = CoreFindDeclaredMethod(declaring, name, parameterCount);
    return CoreInvokeOrRaise(KavexObjectGetVirtualMethod(target, declared), target, arguments);
}

bool FloatEquals(float a, float b)
{
    // With == alone a NaN would differ from itself, and a LODParameters holding one would not
    // equal its own copy.
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool BakeTypeSupported(int32_t bakeType)
{
    // Asking about realtime calls this function again for baked, which skips the branch below, so
    // the recursion goes one level deep. If m_LightmapBakeTypes is 1, realtime is refused although
    // its bit is set, because 1 & 2 is 0 and baked is missing.
    const SupportedRenderingFeatures* features = SupportedRenderingFeatures::get_active();
    // Realtime lighting mixes with baked lighting only where both are supported.
    if (bakeType == kBakeTypeRealtime &&
        (!BakeTypeSupported(kBakeTypeBaked) || features->m_MixedLightingModes == 0))
        return false;
    // All requested bits must be present, so a mask of 3 needs both types, and 0 is accepted.
    return (features->m_LightmapBakeTypes & bakeType) == bakeType;
}

bool MixedModeSupported(int32_t mode)
{
    // A mixed mode needs realtime support, which in turn requires baked support and at least one
    // mixed mode.
    if (!BakeTypeSupported(kBakeTypeRealtime))
        return false;
    const int32_t modes = SupportedRenderingFeatures::get_active()->m_MixedLightingModes;
    switch (mode)
    {
    case 0: return (modes & kMixedModeIndirectOnlyFlag) != 0;
    case 1: return (modes & kMixedModeSubtractiveFlag) != 0;
    case 2: return (modes & kMixedModeShadowmaskFlag) != 0;
    default: return false;
    }
}

struct RenderPipelineMembers : RenderPipeline
{
    // The base version does nothing, but it gives CleanupRenderPipeline a method to find on
    // pipelines that don't override it. The m_Disposed flag is set by the cleanup, not here.
    void Dispose() {}
};

struct RenderPipelineAssetMembers : RenderPipelineAsset
{
    // The defaults the engine asks for by name: none unless a derived asset has one.
    Object* NoDefault() { return nullptr; }
};

struct LODParametersMembers : LODParameters
{
    // Both operators go through Equals, so they treat NaN the same way it does.
    static bool op_Equality(LODParameters a, LODParameters b) { return a.Equals(b); }
    static bool op_Inequality(LODParameters a, LODParameters b) { return !a.Equals(b); }
};
} // namespace

void RenderPipeline::InternalRender(ScriptableRenderContext context, KavexArrayOf<Camera*>* cameras)
{
    // A pipeline reference kept after cleanup still has its flag set, so it is stopped here before
    // any derived Render runs.
    if (m_Disposed)
        CorlibRaise("ObjectDisposedException", "The render pipeline has been disposed.");
    // The context is a value type and goes in by address, while the camera array is already an
    // object reference and goes in as it is.
    void* arguments[] = {&context, cameras};
    CallVirtual(this, gKavexClassSlot<RenderPipeline>, "Render", 2, arguments);
}

RenderPipelineAsset* RenderPipelineManager::get_currentAsset()
{
    return gCurrentAsset;
}

RenderPipeline* RenderPipelineManager::get_currentPipeline()
{
    return gCurrentPipeline;
}

void RenderPipelineManager::DoRenderLoop_Internal(RenderPipelineAsset* asset, void* renderLoop, KavexArrayOf<Camera*>* cameras)
{
    PrepareRenderPipeline(asset);
    // There may be no pipeline after the preparation, for a null asset or when CreatePipeline
    // returned null; nothing is rendered then.
    if (gCurrentPipeline)
        gCurrentPipeline->InternalRender(ScriptableRenderContext{renderLoop}, cameras);
}

void RenderPipelineManager::PrepareRenderPipeline(RenderPipelineAsset* asset)
{
    if (asset != gCurrentAsset)
    {
        // The cleanup must come before the assignment, because it sets gCurrentAsset to null and
        // would otherwise wipe out the new asset. Passing null while a pipeline is live therefore
        // tears it down and creates nothing.
        CleanupRenderPipeline();
        gCurrentAsset = asset;
    }
    if (gCurrentAsset && !IsLive(gCurrentPipeline))
    {
        KavexObject* created = CallVirtual(gCurrentAsset, gKavexClassSlot<RenderPipelineAsset>, "CreatePipeline", 0, nullptr);
        // A null result is stored too. It does not count as live, so the next call asks the asset
        // again.
        gCurrentPipeline = static_cast<RenderPipeline*>(created);
    }
}

void RenderPipelineManager::CleanupRenderPipeline()
{
    if (!IsLive(gCurrentPipeline))
        return;
    // The local copy keeps the flag below on the pipeline being disposed, even if a Dispose
    // override changes the static pointer.
    RenderPipeline* pipeline = gCurrentPipeline;
    // An override runs while the current asset and pipeline are still in place and m_Disposed is
    // still false.
    CallVirtual(pipeline, gKavexClassSlot<RenderPipeline>, "Dispose", 0, nullptr);
    pipeline->m_Disposed = true;
    gCurrentAsset = nullptr;
    gCurrentPipeline = nullptr;
    // Features a pipeline had set do not outlive it.
    gActiveFeatures = SupportedRenderingFeatures::NewDefault();
}

SupportedRenderingFeatures* SupportedRenderingFeatures::NewDefault()
{
    auto* features = static_cast<SupportedRenderingFeatures*>(KavexObjectNew(gKavexClassSlot<SupportedRenderingFeatures>));
    features->m_ReflectionProbeModes = 0;
    // With 0 here, FallbackMixedLightingModeByRef chooses from the supported modes instead of a
    // stated default.
    features->m_DefaultMixedLightingModes = 0;
    // 7 is 1 | 2 | 4, so all three mixed modes are on.
    features->m_MixedLightingModes = 7;
    features->m_LightmapBakeTypes = 7;
    // Under the mask test in IsLightmapsModeSupportedByRef, 1 accepts modes 0 and 1 but refuses 2,
    // as 1 & 2 is 0.
    features->m_LightmapsModes = 1;
    features->m_EnlightenLightmapper = true;
    features->m_RealtimeGlobalIllumination = true;
    features->m_LightProbeProxyVolumes = true;
    features->m_MotionVectors = true;
    features->m_ShadowModes = 0;
    features->m_ReceiveShadows = true;
    return features;
}

SupportedRenderingFeatures* SupportedRenderingFeatures::get_active()
{
    // Defaults are created on first use, and again after set_active(nullptr), so callers here use
    // the result without a null check.
    if (!gActiveFeatures)
        gActiveFeatures = NewDefault();
    return gActiveFeatures;
}

void SupportedRenderingFeatures::set_active(SupportedRenderingFeatures* features)
{
    gActiveFeatures = features;
}

void SupportedRenderingFeatures::FallbackMixedLightingModeByRef(void* fallbackModePtr)
{
    const SupportedRenderingFeatures* features = get_active();
    const int32_t defaults = features->m_DefaultMixedLightingModes;
    int32_t fallback = 0;
    // The stated default counts only if it is nonzero and fully within the supported modes: 4 with
    // modes 7 gives 2, and a combination of flags gives 0. Otherwise shadowmask is preferred to
    // subtractive, and 0 is the last resort without a check of its own. The values from
    // NewDefault, 0 and 7, take that second path and give 2.
    if (defaults != 0 && (defaults & features->m_MixedLightingModes) == defaults)
        fallback = defaults == kMixedModeShadowmaskFlag ? 2 : defaults == kMixedModeSubtractiveFlag ? 1 : 0;
    else
        fallback = MixedModeSupported(2) ? 2 : MixedModeSupported(1) ? 1 : 0;
    *static_cast<int32_t*>(fallbackModePtr) = fallback;
}

void SupportedRenderingFeatures::IsMixedLightingModeSupportedByRef(int32_t mode, void* isSupportedPtr)
{
    *static_cast<bool*>(isSupportedPtr) = MixedModeSupported(mode);
}

void SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef(int32_t bakeType, void* isSupportedPtr)
{
    *static_cast<bool*>(isSupportedPtr) = BakeTypeSupported(bakeType);
}

// The mode is a mask here, unlike the mixed lighting modes, and every one of its bits must be set.
// The pointer must address a bool.
void SupportedRenderingFeatures::IsLightmapsModeSupportedByRef(int32_t mode, void* isSupportedPtr)
{
    *static_cast<bool*>(isSupportedPtr) = (get_active()->m_LightmapsModes & mode) == mode;
}

bool LODParameters::Equals(LODParameters other) const
{
    // m_IsOrthographic is compared as an integer, so 1 and 2 differ although both are nonzero.
    // GetHashCode covers the same five fields, and a field added to one belongs in the other.
    return m_IsOrthographic == other.m_IsOrthographic && m_CameraPosition == other.m_CameraPosition &&
           m_CameraPixelHeight == other.m_CameraPixelHeight && FloatEquals(m_FieldOfView, other.m_FieldOfView) &&
           FloatEquals(m_OrthoSize, other.m_OrthoSize);
}

int32_t LODParameters::GetHashCode() const
{
    using ValueHashing::HashOf;
    using ValueHashing::HashOfFloat;
    // In 32-bit wrapping arithmetic, as the runtime's integers.
    uint32_t hash = static_cast<uint32_t>(m_IsOrthographic) * 397u ^ static_cast<uint32_t>(HashOf(m_CameraPosition));
    // Multiplication binds tighter than ^, so each step scales the hash so far and then mixes in
    // the next field. From a hash of 1, mixing in 2 gives 397 ^ 2, which is 399. The order of the
    // fields affects the result.
    hash = hash * 397u ^ static_cast<uint32_t>(HashOfFloat(m_FieldOfView));
    hash = hash * 397u ^ static_cast<uint32_t>(HashOfFloat(m_OrthoSize));
    hash = hash * 397u ^ static_cast<uint32_t>(m_CameraPixelHeight);
    return static_cast<int32_t>(hash);
}

bool ShaderTagId::EqualsObject(KavexObject* other) const
{
    const void* unboxed = ValueHashing::UnboxedAs(other, gKavexClassSlot<ShaderTagId>);
    // The null test comes first because UnboxedAs yields null when the object does not match.
    return unboxed && Equals(*static_cast<const ShaderTagId*>(unboxed));
}

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.Rendering", "ShaderTagId", ShaderTagId, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Id", &Self::m_Id, kKavexFieldPrivate);
    kx.Method<&Self::Equals>("Equals");
    // This overload shares its name with the typed one above; only this one, taking an object, is
    // virtual.
    kx.Method<&Self::EqualsObject>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.Rendering", "ScriptableRenderContext", ScriptableRenderContext,
         System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Rendering", "RenderPipeline", RenderPipeline, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Field("m_Disposed", &Self::m_Disposed, kKavexFieldPrivate);
    // No body exists at this level. InternalRender finds this entry by the name and its two
    // parameters.
    kx.Abstract<void(ScriptableRenderContext, KavexArrayOf<Camera*>*)>("Render");
    kx.Method<&RenderPipelineMembers::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::InternalRender>("InternalRender");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Rendering", "RenderPipelineAsset", RenderPipelineAsset, ScriptableObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Abstract<RenderPipeline*()>("CreatePipeline");
    // One body that returns null serves all of these getters. Being virtual, each can still be
    // overridden on its own.
    for (const char* getter : {"get_defaultMaterial", "get_defaultParticleMaterial", "get_defaultLineMaterial",
                               "get_defaultTerrainMaterial", "get_defaultUIMaterial", "get_defaultUIOverdrawMaterial",
                               "get_defaultUIETC1SupportedMaterial", "get_default2DMaterial"})
        kx.Method<&RenderPipelineAssetMembers::NoDefault>(getter, kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Rendering", "RenderPipelineManager", RenderPipelineManager, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticField("s_CurrentAsset", &gCurrentAsset, kKavexFieldPrivate);
    kx.StaticField("s_CurrentPipeline", &gCurrentPipeline, kKavexFieldPrivate);
    kx.StaticMethod<&Self::get_currentAsset>("get_currentAsset");
    kx.StaticMethod<&Self::get_currentPipeline>("get_currentPipeline");
    kx.StaticMethod<&Self::DoRenderLoop_Internal>("DoRenderLoop_Internal");
    kx.StaticMethod<&Self::PrepareRenderPipeline>("PrepareRenderPipeline");
    kx.StaticMethod<&Self::CleanupRenderPipeline>("CleanupRenderPipeline");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Rendering", "SupportedRenderingFeatures", SupportedRenderingFeatures, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_ReflectionProbeModes", &Self::m_ReflectionProbeModes, kKavexFieldPrivate);
    kx.Field("m_DefaultMixedLightingModes", &Self::m_DefaultMixedLightingModes, kKavexFieldPrivate);
    kx.Field("m_MixedLightingModes", &Self::m_MixedLightingModes, kKavexFieldPrivate);
    kx.Field("m_LightmapBakeTypes", &Self::m_LightmapBakeTypes, kKavexFieldPrivate);
    kx.Field("m_LightmapsModes", &Self::m_LightmapsModes, kKavexFieldPrivate);
    kx.Field("m_EnlightenLightmapper", &Self::m_EnlightenLightmapper, kKavexFieldPrivate);
    kx.Field("m_RealtimeGlobalIllumination", &Self::m_RealtimeGlobalIllumination, kKavexFieldPrivate);
    kx.Field("m_LightProbeProxyVolumes", &Self::m_LightProbeProxyVolumes, kKavexFieldPrivate);
    kx.Field("m_MotionVectors", &Self::m_MotionVectors, kKavexFieldPrivate);
    kx.Field("m_ShadowModes", &Self::m_ShadowModes, kKavexFieldPrivate);
    kx.Field("m_ReceiveShadows", &Self::m_ReceiveShadows, kKavexFieldPrivate);
    kx.StaticField("s_Active", &gActiveFeatures, kKavexFieldPrivate);
    kx.StaticMethod<&Self::get_active>("get_active");
    kx.StaticMethod<&Self::set_active>("set_active");
    kx.StaticMethod<&Self::FallbackMixedLightingModeByRef>("FallbackMixedLightingModeByRef");
    kx.StaticMethod<&Self::IsMixedLightingModeSupportedByRef>("IsMixedLightingModeSupportedByRef");
    kx.StaticMethod<&Self::IsLightmapBakeTypeSupportedByRef>("IsLightmapBakeTypeSupportedByRef");
    kx.StaticMethod<&Self::IsLightmapsModeSupportedByRef>("IsLightmapsModeSupportedByRef");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.Rendering", "LODParameters", LODParameters, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_IsOrthographic", &Self::m_IsOrthographic, kKavexFieldPrivate);
    kx.Field("m_CameraPosition", &Self::m_CameraPosition, kKavexFieldPrivate);
    kx.Field("m_FieldOfView", &Self::m_FieldOfView, kKavexFieldPrivate);
    kx.Field("m_OrthoSize", &Self::m_OrthoSize, kKavexFieldPrivate);
    kx.Field("m_CameraPixelHeight", &Self::m_CameraPixelHeight, kKavexFieldPrivate);
    kx.Method<&Self::Equals>("Equals");
    kx.Method<&Self::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    // op_Equality and op_Inequality are the names under which .NET languages look up == and !=.
    kx.StaticMethod<&LODParametersMembers::op_Equality>("op_Equality");
    kx.StaticMethod<&LODParametersMembers::op_Inequality>("op_Inequality");
KX_END()
