// The legacy deferred lighting path on the main thread: the objects sorted,
// their "PREPASSBASE" passes drawn into the normals-and-specular buffer
// (objects without a legacy deferred sub-shader handed to the forward list),
// the depth made readable, the lights accumulated into the light buffer,
// then the objects' "PREPASSFINAL" passes drawn into the camera target.
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CameraState.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoopDrawer.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoopData.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/Shadows/ShadowBuiltinValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
ProfilerMarker gPrePassGeometryMarker(0, "RenderPrePass.GeometryPass", 8);
ProfilerMarker gPrePassFinalMarker(0, "RenderPrePass.FinalPass", 8);
ProfilerMarker gPrePassForwardToDepthMarker(0, "RenderPrePass.ForwardObjectsToDepth", 8);
ProfilerMarker gPrePassCombineDepthNormalsMarker(0, "RenderPrePass.CombineDepthNormals", 8);

constexpr int32_t kNormalsBufferKind = 7;
// Eight bits per channel, linear: world normal and specular power.
constexpr int32_t kNormalsBufferFormat = 8;
const char kNormalsBufferName[] = "Deferred NormalsSpec";
constexpr uint32_t kPrePassClearColor = 1;
constexpr uint32_t kPrePassClearAll = 7;
// Share of the opaque count reserved in advance for objects that turn out to need forward
// rendering: 1600 opaque objects reserve 100 extra slots. It is only a guess at the need, as
// push_back still grows the list beyond it.
constexpr uint32_t kPrePassForwardReserveDivisor = 16;
const char kPrePassBaseLightMode[] = "PREPASSBASE";
const char kPrePassFinalLightMode[] = "PREPASSFINAL";

// What one call of the path keeps.
struct PrePassState
{
    // The index list uses the temporary allocator and the context is held by reference, so the
    // state must stay within the one call that made it.
    explicit PrePassState(RenderLoopContext& renderContext) : context(renderContext), indices(kMemTempAlloc) {}

    RenderLoopContext& context;
    LightingSnapshot lighting;
    // Positions in the sorted opaque list; the base and final passes both walk this list, so they
    // visit objects in the same order.
    dynamic_array<uint32_t> indices;
    // Starts empty and grows in the base pass with each shadow receiver in range. The shadowed
    // lights are built from it, so it must be complete before then.
    MinMaxAABB receiverBounds = EmptyShadowReceiverBounds();
    LayerStencilBits layerStencilBits;
    // What objects without their own reflection probes are lit with.
    ReflectionProbeBlendInfo defaultReflection;
    // Set when at least one object handed to the forward list is a shadow receiver in range; the
    // lighting step takes it as an argument.
    bool forwardShadowReceivers = false;
};

// Fills in what the base and final passes share; each caller then adds its own differences. The
// setup points into the state and copies none of it, so the state must outlive any drawer using
// the setup.
DeferredDrawSetup MakePrePassDrawSetup(const PrePassState& state, int32_t passType, const char* lightModeName)
{
    DeferredDrawSetup setup;
    setup.context = &state.context;
    setup.lighting = &state.lighting;
    setup.lightmapSettings = state.context.scene->lightmapSettingsData;
    setup.passType = passType;
    setup.lightModeName = lightModeName;
    setup.layerStencilBits = &state.layerStencilBits;
    setup.defaultReflection = &state.defaultReflection;
    return setup;
}

// The objects' base passes into the normals buffer (cleared, with the
// camera target's depth); what has no legacy deferred sub-shader goes to
// the forward list. Returns the buffer (null when it cannot be made).
RenderTexture* RenderNormalsSpecPass(PrePassState& state, const dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& forward,
                                     RenderTexture* cameraTarget, ShaderPassContext& passContext)
{
    RenderLoopContext& context = state.context;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    RenderLoopMarkedScope marked(device, gPrePassGeometryMarker);
    // The per-object reflection probe work has to finish before the draws below, which run on this
    // thread.
    SyncFence(context.scene->perObjectReflectionProbeFence);
    device.SetUserBackfaceMode(false);
    const CachedStencilState* stencil = CreateGBufferStencilState(device);

    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraState();
    RenderTexture* normals = stack ? MakeDeferredStackTexture(*stack, kNormalsBufferKind, kNormalsBufferFormat, kNormalsBufferName) : nullptr;
    // Leaves before any target is bound, any event is fired or the forward list is touched, so the
    // caller can still fall back to drawing everything forward.
    if (!normals)
        return nullptr;
    RenderSurfaceBase* color = normals->GetColorSurface();
    // The colour goes to the normals buffer but the depth is the camera target's own, so the depth
    // laid down here is there for the later steps that bind or copy that surface.
    RenderTexture::SetActiveMRT(1, &color, DeferredCameraDepthSurface(camera, cameraTarget), normals, 0, -1, 0, 0);
    // A camera that clears nothing keeps the depth and stencil it was given.
    const ColorRGBAf zeros(0.0f, 0.0f, 0.0f, 0.0f);
    device.Clear(camera.GetClearFlags() == kCameraClearNothing ? kPrePassClearColor : kPrePassClearAll, &zeros, 1.0f, 0);
    device.SetViewMatrix(context.sorting.worldToCamera);
    FireCameraEvent(camera, kCameraEventBeforeGBuffer, passContext);

    forward.reserve(forward.size() + opaque.size() / kPrePassForwardReserveDivisor);
    state.forwardShadowReceivers = false;
    DeferredDrawSetup setup = MakePrePassDrawSetup(state, kPassTypePrePassBase, kPrePassBaseLightMode);
    setup.stencil = stencil;
    setup.lightmapKeywords = false;
    DeferredObjectDrawer drawer(device, passContext, setup);
    const RenderNode* nodes = context.nodes->GetNodeData();
    const size_t nodeCount = context.nodes->GetNodeCount();
    const Matrix4x4f& worldToCamera = context.shadowCullingData.worldToCamera;
    const float shadowDistance = context.shadowCullingData.shadowDistance;
    for (const uint32_t index : state.indices)
    {
        const RenderObjectData& object = opaque[index];
        // An object whose node index is out of range is dropped, neither drawn here nor handed to
        // the forward list: with 10 nodes, index 10 already fails.
        if (object.nodeIndex >= nodeCount)
            continue;
        const RenderNode& node = nodes[object.nodeIndex];
        // Tested before the sub-shader is chosen, because objects that go to the forward list
        // receive shadows too and must widen the bounds as well.
        const bool receiver = IsDeferredShadowReceiverInRange(object, node, worldToCamera, shadowDistance);
        if (receiver)
            GrowShadowReceiverBounds(state.receiverBounds, node.worldAABB);
        const int32_t subShader = DeferredObjectSubShader(object, kDeferredLightingPassGroup);
        if (subShader < 0)
        {
            // The object is copied, not moved: it stays in the opaque list, and the final pass has
            // to skip it by repeating the same sub-shader test.
            forward.push_back(object);
            state.forwardShadowReceivers |= receiver;
            continue;
        }
        drawer.Draw(object, subShader);
    }
    // The drawer is ended before the event fires, so the event comes after the whole geometry pass
    // and not in the middle of it.
    drawer.End();
    FireCameraEvent(camera, kCameraEventAfterGBuffer, passContext);
    return normals;
}

// The objects' final passes into the camera target, reading the light buffer.
void RenderPrePassFinalPass(PrePassState& state, const dynamic_array<RenderObjectData>& opaque, RenderTexture* cameraTarget, RenderTexture* lightBuffer,
                            ShaderPassContext& passContext)
{
    RenderLoopContext& context = state.context;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    RenderLoopMarkedScope marked(device, gPrePassFinalMarker);
    device.SetUserBackfaceMode(false);
    BindDeferredCameraTarget(cameraTarget, DeferredCameraDepthSurface(camera, cameraTarget));
    camera.Clear();
    // No light buffer reads as no light: zero for HDR, one for the LDR encoding.
    const Texture* noLight = IsDeferredCameraHDR(camera) ? static_cast<const Texture*>(GetBuiltinBlackTexture())
                                                    : static_cast<const Texture*>(GetBuiltinWhiteTexture());
    SetSheetTexture(passContext.properties, PropertyIDFromName("_LightBuffer"), lightBuffer ? static_cast<const Texture*>(lightBuffer) : noLight);
    if (!lightBuffer)
    {
        FastTexturePropertyName names(PropertyIDFromName("_LightBuffer"));
        passContext.properties.SetTextureScaleOffset(names, 1.0f, 1.0f, 0.0f, 0.0f);
    }
    FireCameraEvent(camera, kCameraEventBeforeFinalPass, passContext);

    DeferredDrawSetup setup = MakePrePassDrawSetup(state, kPassTypePrePassFinal, kPrePassFinalLightMode);
    setup.plainFlushReason = true;
    DeferredObjectDrawer drawer(device, passContext, setup);
    for (const uint32_t index : state.indices)
    {
        const RenderObjectData& object = opaque[index];
        // Must stay the same test as in the base pass. If the two differed, an object could be
        // drawn both here and forward, or have a final pass without normals in the buffer.
        const int32_t subShader = DeferredObjectSubShader(object, kDeferredLightingPassGroup);
        if (subShader >= 0)
            drawer.Draw(object, subShader);
    }
    drawer.End();
    FireCameraEvent(camera, kCameraEventAfterFinalPass, passContext);
}
} // namespace

// Runs the path in a fixed order: sort, base pass, shadowed lights, readable depth, lighting,
// final pass. The opaque list is reordered in place, and objects this path cannot draw end up in
// the forward list. Without a device, camera, scene or nodes it returns with the outputs at their
// defaults and both lists unchanged.
void DoDeferredLightingLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& forward,
                            CullResults& results, DeferredPathOutputs& outputs)
{
    outputs = DeferredPathOutputs();
    if (!IsGfxDeviceCreated() || !context.camera || !context.scene || !context.nodes)
        return;
    GfxDevice& device = GetGfxDevice();
    // Declared before the restore object, so it is destroyed after it; the restore object may
    // refer to this context until its own destruction.
    ShaderPassContext fallback;
    ShaderPassContext& passContext = DeferredPassContext(fallback);
    const DeferredPassContextRestore restore(passContext);
    Camera& camera = *context.camera;
    SharedRendererScene& scene = *context.scene;

    PrePassState state(context);
    CaptureDeferredLighting(state.lighting);
    state.defaultReflection = GetReflectionProbes().GetDefaultReflectionData();
    const uint32_t count = static_cast<uint32_t>(opaque.size());
    // Filled with 0, 1, 2 and so on, because the sort below reorders the objects themselves: index
    // 0 then means the first object in sorted order.
    state.indices.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
        state.indices[i] = i;
    const DeferredSortSettings sort{context.nodes->GetNodeData(), UseDeferredDistanceSort(), true};
    SortDeferredObjects(opaque.data(), opaque.size(), sort);

    const Vector4f lightmapFade = SetupDeferredShadowFade(context);
    SetDeferredAmbient(device);

    RenderTexture* cameraTarget = RenderTexture::CreateIfNeeded(camera.GetCurrentTargetTexture());
    // Has to be known before the base pass, whose draw setup points at these bits; the lighting
    // step later receives the same ones.
    state.layerStencilBits = MakeLayerStencilBits(GetLightCullingExcludedLayers(scene.visibleLights));
    // Stays off through the base pass and the lighting; the saved value is put back just before
    // the final pass.
    passContext.stencilStateEnabled = false;

    RenderTexture* normals = RenderNormalsSpecPass(state, opaque, forward, cameraTarget, passContext);
    // On this exit the outputs keep their defaults, and no shadowed lights exist yet that would
    // need releasing.
    if (!normals)
    {
        // Without the buffer nothing could be lit: the objects are drawn forward.
        camera.Clear();
        forward = opaque;
        return;
    }
    // The default answer, replaced below when a separate depth texture is made.
    outputs.depthTarget = normals;
    GrowDeferredReceiverBounds(state.receiverBounds);
    DeferredShadowedLights lights;
    // Needs the finished receiver bounds. What is built here is released at the very end, so a new
    // early return after this point would have to release it too.
    BuildDeferredShadowedLights(lights, scene.visibleLights, results, context.shadowMapCache, state.receiverBounds);

    RenderTexture* depthTexture = nullptr;
    RenderSurfaceBase* depthSurface = nullptr;
    const int32_t deviceType = device.GetRenderer();
    if (deviceType == kGfxRendererOpenGLES20)
    {
        // This device cannot read its depth buffer back: the objects' depth is drawn again into a texture.
        if (RenderTexture* baseDepth = RenderBasePassDepth(context, opaque, state.indices.data(), passContext))
        {
            depthTexture = baseDepth;
            depthSurface = baseDepth->GetDepthSurface();
            outputs.depthTarget = baseDepth;
            outputs.separateDepth = true;
        }
    }
    const bool depthBit = (camera.GetDepthTextureMode() & kDepthTextureDepth) != 0;
    // The base pass skipped the forward objects, so the depth lacks them. They are added when the
    // main light has directional shadows or the camera asks for a depth texture, and before the
    // copy below, so that the copy contains them.
    if (GetGraphicsCaps().canSampleDeferredDepth && (DeferredMainLightHasDirectionalShadows(lights) || depthBit))
    {
        RenderLoopMarkedScope marked(device, gPrePassForwardToDepthMarker);
        // Uses the separately drawn depth if there is one, so that forward and deferred objects
        // share one depth surface.
        RenderSurfaceBase* depth = depthSurface ? depthSurface : DeferredCameraDepthSurface(camera, cameraTarget);
        RenderTexture* colorTarget = depthTexture ? depthTexture : normals;
        RenderForwardObjectsDepth(context, colorTarget, forward, colorTarget->GetColorSurface(), depth, depthBit);
    }
    if (deviceType != kGfxRendererOpenGLES20)
    {
        CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraState();
        RenderTexture* copied = nullptr;
        int32_t copiedID = 0;
        bool depthIsColor = false;
        // If there is no camera stack or the copy fails, the depth texture stays null and is
        // passed on to the lighting that way.
        if (stack && CopyDepthToTexture(device, *stack, kDepthFormatMin24, copied, copiedID, depthIsColor) && copied)
        {
            depthTexture = copied;
            outputs.depthTarget = copied;
            outputs.separateDepth = true;
        }
    }

    // May still be null after the lighting; the final pass then binds a texture that stands for no
    // light.
    RenderTexture* lightBuffer = nullptr;
    RenderPrePassLights(context, lights, cameraTarget, depthTexture, normals, lightBuffer, lightmapFade, state.layerStencilBits,
                        state.forwardShadowReceivers, depthSurface);
    passContext.stencilStateEnabled = restore.StencilStateEnabled();
    RenderPrePassFinalPass(state, opaque, cameraTarget, lightBuffer, passContext);

    if ((camera.GetDepthTextureMode() & kDepthTextureDepthNormals) != 0)
    {
        RenderLoopMarkedScope marked(device, gPrePassCombineDepthNormalsMarker);
        // The combination reads the world normals where the G-buffer keeps them.
        SetSheetTexture(passContext.properties, PropertyIDFromName("_CameraGBufferTexture2"), normals);
        outputs.depthNormalsTexture = CreateDepthNormalsFromGBuffer();
        // The target is bound again so that whatever follows draws into the camera target, not
        // into one used for the combination.
        BindDeferredCameraTarget(cameraTarget, DeferredCameraDepthSurface(camera, cameraTarget));
    }
    // Sets the view matrix and backface mode to known values for the drawing that follows,
    // whatever the steps above left behind.
    device.SetViewMatrix(context.sorting.worldToCamera);
    device.SetUserBackfaceMode(false);
    ReleaseDeferredShadowedLights(lights);
}
