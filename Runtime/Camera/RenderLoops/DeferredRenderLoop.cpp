// The deferred shading path on the main thread: the loop record and its
// jobs started, the G-buffer drawn, the light list built, the depth handed
// on, reflections and lights added, the final pass that puts the lit image
// into the camera target, and what both deferred paths share.
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CameraState.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/DeferredReflections.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoopData.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/Shadows/ShadowBuiltinValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// Passed with __LINE__ to the NewThreadShared calls in DoDeferredShadingLoop.
const char kDeferredSourceFile[] = "Runtime/Camera/RenderLoops/DeferredRenderLoop";
constexpr uint16_t kDeferredMarkerCategory = 0;
constexpr uint16_t kDeferredMarkerFlags = 8;
// Pass 0 lights, pass 1 puts the light buffer into an LDR camera's target.
constexpr int32_t kDeferredShadingMinimumPasses = 2;
// The pass index handed to the final blit; it exists because the material is requested with at
// least kDeferredShadingMinimumPasses, that is two passes.
constexpr int32_t kDeferredFinalPass = 1;
// Bit 7 alone (0x80), one of the bits that the 0xCF write mask of CreateGBufferStencilState lets
// through.
constexpr int32_t kStencilNonBackground = 128;
// How far the receivers' union is grown on every side.
constexpr float kReceiverBoundsMargin = 0.01f;
// The depth buffer of the copied depth.
constexpr uint32_t kDeferredDepthBufferCode = kDepthFormatMin24;

ProfilerMarker gForwardObjectsToDepthMarker(kDeferredMarkerCategory, "RenderDeferred.ForwardObjectsToDepth", kDeferredMarkerFlags);
ProfilerMarker gFinalPassMarker(kDeferredMarkerCategory, "RenderDeferred.FinalPass", kDeferredMarkerFlags);
ProfilerMarker gCombineDepthNormalsMarker(kDeferredMarkerCategory, "RenderDeferred.CombineDepthNormals", kDeferredMarkerFlags);

// Kept for the life of the process (made again when destroyed).
PPtr<Material> gDeferredShadingMaterial;

// Writes one built-in shader vector found by name. An unknown name, or an index outside the vector
// table, leaves the device's parameters untouched.
void SetBuiltinVectorByName(GfxDevice& device, const char* name, const Vector4f& value)
{
    int32_t index = -1;
    if (!GetBuiltinVectorIndex(name, index) || index < 0 || index >= kBuiltinVectorCount)
        return;
    GfxBuiltinParams& params = device.GetBuiltinParamsForWrite();
    params.vectors[index] = value;
    // Flags the block as changed, since the value is written straight into it and not through a
    // setter.
    params.dirty = true;
}

// Mixed shadow-mask lighting needs a fifth target, else lightmapped objects go forward.
int32_t ChooseShadowMaskMode(const VisibleLights& lights)
{
    // Either kind of mixed shadow-mask light is enough to need the mask. With five G-buffer
    // targets, a device with maxMRTs 4 gets the forward mode and one with 8 gets the extra target.
    if (!lights.directionalMixedShadowmask && !lights.localMixedShadowmask)
        return kDeferredShadowMaskNone;
    return GetGraphicsCaps().maxMRTs < kDeferredGBufferTargetCount ? kDeferredShadowMaskForward : kDeferredShadowMaskTarget;
}

// Reads the main light from slot 0 of the visible lights, so the empty check has to come before
// the index.
bool HasSubtractiveMainLight(const VisibleLights& lights)
{
    return lights.hasMainLight && !lights.lights.empty() && lights.lights[0].bakeCategory == kLightBakeMixedSubtractive;
}

// The depth (a texture's or the depth surface's own id) as the scene's
// depth texture, with the camera target's size.
void PublishDeferredDepth(ShaderPassContext& passContext, int32_t depthTextureID, const Camera& camera, const RenderTexture* cameraTarget)
{
    // An id of 0 means there is no depth to sample; whatever the two names were bound to before
    // then stays.
    if (depthTextureID == 0)
        return;
    // The viewport's size stands in when there is no camera target.
    const Rectf pixels = camera.GetScreenViewportRect();
    const float width = cameraTarget ? float(cameraTarget->GetDataWidth()) : pixels.width;
    const float height = cameraTarget ? float(cameraTarget->GetDataHeight()) : pixels.height;
    for (const char* name : {"_CameraDepthTexture", "_LastCameraDepthTexture"})
    {
        FastTexturePropertyName names(PropertyIDFromName(name));
        // The last two values are the size of one texel: 1920 x 1080 gives about 0.00052 and
        // 0.00093. A zero size yields 0 instead of a division by zero.
        passContext.properties.SetTextureNative(names, depthTextureID, int32_t(width), int32_t(height), width > 0.0f ? 1.0f / width : 0.0f,
                                                height > 0.0f ? 1.0f / height : 0.0f);
    }
}

void PublishGBuffer(ShaderPassContext& passContext, const DeferredGBuffer& gBuffer)
{
    static const char* const kNames[kDeferredGBufferTargetCount] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2",
                                                                    "_CameraGBufferTexture3", "_CameraGBufferTexture4"};
    for (int32_t i = 0; i < kDeferredGBufferTargetCount; ++i)
    {
        // A target that was not made, such as the fifth without a shadow mask, is skipped and its
        // name keeps its earlier binding.
        if (const RenderTexture* target = gBuffer.targets[i])
            SetSheetTexture(passContext.properties, PropertyIDFromName(kNames[i]), target);
    }
}

// An LDR camera: the light buffer (target 3) put into the camera target
// over the deferred pixels, between the final-pass events.
void RenderDeferredFinalPass(Camera& camera, Material& material, RenderTexture* cameraTarget, RenderTexture* lightBuffer, RenderSurfaceBase* depth,
                             ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    RenderLoopMarkedScope marked(device, gFinalPassMarker);
    device.SetUserBackfaceMode(false);
    // Bound before camera.Clear() below, so that the clear lands in the camera target and not in
    // whatever the light pass left bound.
    BindDeferredCameraTarget(cameraTarget, depth);
    // Wireframe is switched off for the blit, which has to fill its area, and put back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    material.SetFloat(PropertyIDFromName("_StencilNonBackground"), float(kStencilNonBackground));
    camera.Clear();
    // Without a light buffer the blit still has a source, the built-in white texture.
    Texture* light = lightBuffer ? static_cast<Texture*>(lightBuffer) : static_cast<Texture*>(GetBuiltinWhiteTexture());
    // Set before the first event, so work attached to BeforeFinalPass can already read
    // _LightBuffer; the scale and offset below are the identity, so the whole texture is used.
    SetSheetTexture(passContext.properties, PropertyIDFromName("_LightBuffer"), light);
    FastTexturePropertyName lightBufferNames(PropertyIDFromName("_LightBuffer"));
    passContext.properties.SetTextureScaleOffset(lightBufferNames, 1.0f, 1.0f, 0.0f, 0.0f);
    FireCameraEvent(camera, kCameraEventBeforeFinalPass, passContext);
    BlitWithMaterial(passContext, light, cameraTarget, 0, material, kDeferredFinalPass, kBlitBindSource, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    FireCameraEvent(camera, kCameraEventAfterFinalPass, passContext);
    device.SetWireframe(wireframe);
}

// What the path holds until its end, let go of on every exit.
struct DeferredPathHold
{
    // The other members start empty and are filled as the path advances, so the destructor can run
    // after any early return.
    explicit DeferredPathHold(GfxDevice& holder) : device(holder) {}
    DeferredPathHold(const DeferredPathHold&) = delete;
    DeferredPathHold& operator=(const DeferredPathHold&) = delete;

    GfxDevice& device;
    DeferredRenderLoop* loop = nullptr;
    DeferredRenderLoopScratch* prepare = nullptr;
    JobFence prepareFence;
    DeferredShadowedLights lights;
    bool lightsBuilt = false;

    ~DeferredPathHold()
    {
        // The prepare job reads the loop and writes the driver's list: it ends first.
        SyncFence(prepareFence);
        // The lights are released only if they were built; a return before that point leaves the
        // flag false.
        if (lightsBuilt)
            ReleaseDeferredShadowedLights(lights);
        if (prepare)
            prepare->Release();
        // The loop goes last, because the prepare job's data released above still refers to it.
        device.ReleaseAsyncCommandArg(loop);
    }
};
} // namespace

// Keeps the address of the caller's forward list, which must therefore outlive every job that uses
// the loop. The receiver bounds start empty and are read once the prepare job has ended.
DeferredRenderLoop::DeferredRenderLoop(MemLabelId label, RenderLoopContext& renderContext, SharedLightmapSettingsData* lightmapSettings,
                                       dynamic_array<RenderObjectData>& forward)
    : Arg(label), context(&renderContext), lightmapSettingsData(lightmapSettings), objects(label), indices(label), forwardList(&forward), marks(label),
      receiverBounds(EmptyShadowReceiverBounds())
{
    // Takes a reference on the lightmap settings, which may be null, so they stay alive while jobs
    // read the loop; the destructor gives it back.
    if (lightmapSettingsData)
        lightmapSettingsData->Retain();
}

DeferredRenderLoop::~DeferredRenderLoop()
{
    if (lightmapSettingsData)
        lightmapSettingsData->Release();
}

// Holds a reference on the render loop context until ReleaseAfterJob or the destructor, whichever
// comes first.
DeferredRenderLoopScratch::DeferredRenderLoopScratch(MemLabelId label, const ShaderPassContext& callerContext, RenderLoopContext& renderContext)
    : ArgScratch(label), passContext(callerContext), context(&renderContext)
{
    context->Retain();
}

void DeferredRenderLoopScratch::ReleaseAfterJob()
{
    // The member is cleared before the release, so a second call, such as the one from the
    // destructor after the job has run, finds null and does not release twice.
    RenderLoopContext* held = context;
    context = nullptr;
    if (held)
        held->Release();
}

DeferredRenderLoopScratch::~DeferredRenderLoopScratch()
{
    // A job that never ran still lets go of its context.
    ReleaseAfterJob();
}

// Prefers the global pass context; the caller's fallback is returned by reference and must live as
// long as the result is used.
ShaderPassContext& DeferredPassContext(ShaderPassContext& fallback)
{
    ShaderPassContext* global = GetShaderPassContext();
    return global ? *global : fallback;
}

// Saves the keywords and the stencil flag, which the destructor writes back on every way out of
// the scope. The context is held by reference, so it must be declared before this object.
DeferredPassContextRestore::DeferredPassContextRestore(ShaderPassContext& context)
    : m_Context(context), m_Keywords(context.keywords), m_StencilStateEnabled(context.stencilStateEnabled)
{
}

DeferredPassContextRestore::~DeferredPassContextRestore()
{
    m_Context.keywords = m_Keywords;
    m_Context.stencilStateEnabled = m_StencilStateEnabled;
}

// The ambient probe and the light probes are put into the source first, because the capture at the
// end takes its input from there.
void CaptureDeferredLighting(LightingSnapshot& snapshot)
{
    LightingSnapshotSource source;
    source.ambientProbe = GetRenderSettingsAmbientProbe();
    FillLightingSnapshotProbes(source, GetLightProbes());
    CaptureLightingSnapshot(snapshot, source);
}

// True only for a main light that exists, is directional and has a shadow type other than 0; a
// spot or point main light gives false.
bool DeferredMainLightHasDirectionalShadows(const DeferredShadowedLights& lights)
{
    const VisibleLight* main = lights.mainLight.light;
    return main && main->light && main->light->type == kLightDirectional && main->light->shadows.type != 0;
}

void GrowDeferredReceiverBounds(MinMaxAABB& bounds)
{
    // Bounds without any receiver (minimum above maximum) stay as they are; the negated test also
    // turns away NaN. Otherwise an x range of 2 to 5 becomes 1.99 to 5.01.
    if (!(bounds.m_Min.x <= bounds.m_Max.x))
        return;
    const Vector3f margin(kReceiverBoundsMargin, kReceiverBoundsMargin, kReceiverBoundsMargin);
    bounds.m_Min -= margin;
    bounds.m_Max += margin;
}

// Picks the depth surface in order: the camera's explicit depth buffer, the camera target's, then
// the back buffer's. Explicit target buffers without a depth buffer fall through to the later
// choices.
RenderSurfaceBase* DeferredCameraDepthSurface(const Camera& camera, RenderTexture* cameraTarget)
{
    if (camera.HasExplicitTargetBuffers() && camera.GetTargetDepthBuffer())
        return camera.GetTargetDepthBuffer();
    return cameraTarget ? cameraTarget->GetDepthSurface() : GetGfxDevice().GetBackBufferDepthSurface();
}

// Binds one colour surface, the back buffer's when there is no camera target. The depth is passed
// separately, so an explicit depth buffer can be paired with the target's colour.
void BindDeferredCameraTarget(RenderTexture* cameraTarget, RenderSurfaceBase* depth)
{
    RenderSurfaceBase* color = cameraTarget ? cameraTarget->GetColorSurface() : GetGfxDevice().GetBackBufferColorSurface();
    RenderTexture::SetActiveMRT(1, &color, depth, cameraTarget, 0, -1, 0, 0);
}

// An index already chosen for the object wins. With -1 the shader's first subshader for the pass
// group is used, and -1 comes back if the shader has no parsed form or the group is out of range.
int32_t DeferredObjectSubShader(const RenderObjectData& object, int32_t passGroup)
{
    if (object.subShaderIndex != -1)
        return object.subShaderIndex;
    const RuntimeShader* form = object.shader ? object.shader->GetParsedForm() : nullptr;
    if (!form || passGroup < 0 || passGroup >= kShaderPassGroupCount)
        return -1;
    return form->firstSubShaderForGroup[passGroup];
}

// The pass must have the wanted light mode, and the material must not have disabled that mode by
// name. With no disabled passes the tag lookup is skipped.
bool IsDeferredPassApplicable(const SharedMaterialData& material, int32_t passType, int32_t lightMode, const char* lightModeName)
{
    if (passType != lightMode)
        return false;
    if (material.disabledPassIDs.empty())
        return true;
    const ShaderTagID tag = ShaderTags::TagNameToId(lightModeName);
    return std::find(material.disabledPassIDs.begin(), material.disabledPassIDs.end(), tag) == material.disabledPassIDs.end();
}

// Decides whether a receiver reaches into the shadow distance, counting the size of its box. With
// distance 50, depth 53 and a half-size of 4 along the view, 3 < 4 keeps it; at depth 55, 5 < 4
// fails.
bool IsDeferredShadowReceiverInRange(const RenderObjectData& object, const RenderNode& node, const Matrix4x4f& worldToCamera, float shadowDistance)
{
    if ((node.rendererData.flags & kRendererReceiveShadowsBit) == 0)
        return false;
    if (object.viewDepth <= shadowDistance)
        return true;
    const Vector3f& extent = node.worldAABB.m_Extent;
    // Projects the box's half-extents onto the view axis, row 2 of the matrix. The absolute values
    // make this the largest reach of any corner, whichever way the camera is turned.
    const float alongView = std::fabs(worldToCamera.Get(2, 0)) * extent.x + std::fabs(worldToCamera.Get(2, 1)) * extent.y +
                            std::fabs(worldToCamera.Get(2, 2)) * extent.z;
    return object.viewDepth - shadowDistance < alongView;
}

bool UseDeferredDistanceSort()
{
    // The camera has no opaque sort mode of its own: the default.
    return UseForwardDistanceBucket(0, GetGraphicsCaps().hasHiddenSurfaceRemovalGPU);
}

ColorRGBAf DeferredAmbientColor()
{
    const RenderSettings* settings = GetRenderSettings();
    // Without render settings the ambient is black with zero alpha.
    ColorRGBAf color = settings ? settings->GetAmbientSkyColor() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    // The colour channels are converted only when the active colour space is 1; alpha is carried
    // over unchanged.
    if (GetActiveColorSpace() == 1)
        color = ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
    return color;
}

// Derives the fade from the shadow cull sphere and the far projection distance, and writes the
// built-ins. The result is returned because DoDeferredShadingLoop sets the lightmap fade again
// before the lights and hands it to them.
Vector4f SetupDeferredShadowFade(const RenderLoopContext& context)
{
    Vector4f center;
    float distance = 0.0f, radius = 0.0f;
    GetShadowCullSphere(context.shadowCullingData, center, distance, radius);
    const Vector4f fade = CalculateShadowFadeParams(context.shadowCullingData.projectionFar, 1.0f, distance, radius);
    GfxBuiltinParams& builtins = GetGfxDevice().GetBuiltinParamsForWrite();
    const ShadowBuiltinValues& values = GetShadowBuiltinValues();
    SetShadowBuiltinVector(builtins, values.fadeCenterAndType, center);
    SetShadowBuiltinVector(builtins, values.lightmapFade, Vector4f(fade.x, fade.y, 1.0f, 1.0f));
    return fade;
}

void SetDeferredAmbient(GfxDevice& device)
{
    const ColorRGBAf ambient = DeferredAmbientColor();
    SetBuiltinVectorByName(device, "quarn_Ambient", Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
}

const CachedStencilState* CreateGBufferStencilState(GfxDevice& device)
{
    StencilStateDesc desc;
    desc.stencilEnable = 1;
    desc.readMask = 0xFF;
    // 0xCF is 1100 1111, so bits 4 and 5 survive G-buffer drawing: a stored 0x30 drawn over with
    // reference 0x80 becomes 0xB0.
    desc.writeMask = 0xCF;
    // The stencil test itself always passes, so the depth test decides: visible pixels take the
    // reference, hidden ones keep their old value.
    desc.stencilFuncFront = desc.stencilFuncBack = kFuncAlways;
    desc.stencilPassOpFront = desc.stencilPassOpBack = kStencilOpReplace;
    desc.stencilFailOpFront = desc.stencilFailOpBack = kStencilOpKeep;
    desc.stencilZFailOpFront = desc.stencilZFailOpBack = kStencilOpKeep;
    return device.CreateStencilState(desc);
}

void ForgetDeferredPathMaterials()
{
    gDeferredShadingMaterial = PPtr<Material>();
    ForgetDeferredReflectionsMaterial();
    ForgetDeferredLightingMaterials();
}

Material* GetDeferredShadingMaterial()
{
    return GetBuiltinShaderMaterial(kBuiltinShaderDeferred, gDeferredShadingMaterial, kDeferredShadingMinimumPasses);
}

// Runs the whole path: sort and prepare jobs, G-buffer, light list, depth, reflections, lights and
// final pass. Objects that must be drawn forward come back in the forward list, and the textures
// for later steps in outputs.
void DoDeferredShadingLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& forward,
                           CullResults& results, DeferredPathOutputs& outputs)
{
    // Reset first, so every early return hands back default outputs.
    outputs = DeferredPathOutputs();
    if (!IsGfxDeviceCreated() || !context.camera || !context.scene || !context.nodes)
        return;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext fallback;
    ShaderPassContext& passContext = DeferredPassContext(fallback);
    const DeferredPassContextRestore restore(passContext);
    Material* material = GetDeferredShadingMaterial();
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraState();
    Camera& camera = *context.camera;
    if (!material || !stack)
    {
        // Without the lighting shader or the stack's textures nothing could
        // light a G-buffer: the objects are drawn forward instead of not at all.
        camera.Clear();
        forward = opaque;
        return;
    }
    SharedRendererScene& scene = *context.scene;

    // Every return from here on goes through this object's destructor, which waits for the prepare
    // job and releases what was made so far.
    DeferredPathHold hold(device);
    DeferredRenderLoop* loop =
        NewThreadShared<DeferredRenderLoop>(kMemTempJobAlloc, kDeferredSourceFile, __LINE__, context, scene.lightmapSettingsData, forward);
    if (!loop)
        return;
    hold.loop = loop;
    loop->objects = opaque;
    const uint32_t count = static_cast<uint32_t>(opaque.size());
    loop->indices.resize_uninitialized(count);
    // The order starts as the identity, 0 to count - 1, over the loop's objects.
    for (uint32_t i = 0; i < count; ++i)
        loop->indices[i] = i;
    loop->sortSettings = DeferredSortSettings{context.nodes->GetNodeData(), UseDeferredDistanceSort(), false};
    // The prepare job appends to the driver's list on a worker: the list's
    // block (a main-thread temporary) is made large enough here.
    forward.reserve(forward.size() + count);
    JobFence sortFence;
    // The job may start at once, so the objects, indices and sort settings are all in place before
    // it is scheduled.
    ScheduleJob(sortFence, &SortDeferredLoopObjects, loop);

    // The sort may already be running, but the prepare job, which reads the loop, is not scheduled
    // until these fields are filled.
    CaptureDeferredLighting(loop->lighting);
    loop->defaultReflection = GetReflectionProbes().GetDefaultReflectionData();
    loop->lightExcludedLayers = GetLightCullingExcludedLayers(scene.visibleLights);

    DeferredRenderLoopScratch* prepare = NewThreadShared<DeferredRenderLoopScratch>(kMemTempJobAlloc, kDeferredSourceFile, __LINE__, passContext, context);
    if (!prepare)
    {
        // The hold knows only the prepare fence, so the sort job must be waited for here;
        // otherwise the loop would be released while the job still uses it.
        SyncFence(sortFence);
        return;
    }
    hold.prepare = prepare;
    // One job covers the whole list as a half-open range: 200 objects give 0 to 200.
    prepare->first = 0;
    prepare->end = count;
    prepare->loop = loop;
    prepare->shadowMaskMode = ChooseShadowMaskMode(scene.visibleLights);
    prepare->subtractiveMainLight = HasSubtractiveMainLight(scene.visibleLights) ? 1 : 0;
    // Runs after the sort, so waiting for the prepare fence also covers the sort job.
    ScheduleJobDepends(hold.prepareFence, &PrepareDeferredObjects, prepare, sortFence);
    sortFence = JobFence();

    const Vector4f lightmapFade = SetupDeferredShadowFade(context);
    SetDeferredAmbient(device);

    RenderTexture* cameraTarget = RenderTexture::CreateIfNeeded(camera.GetCurrentTargetTexture());
    if (GetDeferredReflectionsMaterial())
        loop->flags |= kDeferredLoopReflections;
    // Stencil state stays off through the G-buffer, reflections and lights; the saved value
    // returns before the final pass.
    passContext.stencilStateEnabled = false;

    const bool hdr = IsDeferredCameraHDR(camera);
    RenderSurfaceBase* const customDepth = camera.HasExplicitTargetBuffers() ? camera.GetTargetDepthBuffer() : nullptr;
    DeferredGBuffer gBuffer;
    RenderGBuffer(*loop, cameraTarget, gBuffer, hdr, hold.prepareFence, *prepare, customDepth, passContext);
    // From here the forward list and the loop's receiver results belong to the main thread again;
    // reading them earlier would race with the job.
    SyncFence(hold.prepareFence);
    if (!gBuffer.targets[0])
    {
        // No G-buffer could be made: everything is drawn forward.
        camera.Clear();
        // Assigned, not appended: the prepare job may already have added objects to this list, and
        // they would otherwise be drawn twice.
        forward = opaque;
        return;
    }
    // The first G-buffer target serves until a separate depth copy is made below.
    outputs.depthTarget = gBuffer.targets[0];
    // Done after the job has finished the bounds and before the light list is built from them.
    GrowDeferredReceiverBounds(loop->receiverBounds);

    BuildDeferredShadowedLights(hold.lights, scene.visibleLights, results, context.shadowMapCache, loop->receiverBounds);
    hold.lightsBuilt = true;
    RenderSurfaceBase* const depth = DeferredCameraDepthSurface(camera, cameraTarget);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool depthBit = (camera.GetDepthTextureMode() & kDepthTextureDepth) != 0;
    // Forward objects are missing from the G-buffer's depth, so they are added when directional
    // main-light shadows or the camera's depth texture call for it. This comes before the depth
    // copy, which then includes them.
    if (caps.canSampleDeferredDepth && (DeferredMainLightHasDirectionalShadows(hold.lights) || depthBit))
    {
        RenderLoopMarkedScope marked(device, gForwardObjectsToDepthMarker);
        RenderTexture* colorTarget = gBuffer.targets[0];
        RenderForwardObjectsDepth(context, colorTarget, forward, colorTarget->GetColorSurface(), depth, depthBit);
        // The depth pass was given a G-buffer colour surface, so an HDR camera's own target is
        // bound again.
        if (hdr)
            BindDeferredCameraTarget(cameraTarget, depth);
    }
    RenderTexture* copiedDepth = nullptr;
    int32_t copiedDepthID = 0;
    bool depthIsColor = false;
    if (CopyDepthToTexture(device, *stack, kDeferredDepthBufferCode, copiedDepth, copiedDepthID, depthIsColor) && copiedDepth)
    {
        outputs.depthTarget = copiedDepth;
        outputs.separateDepth = true;
    }
    // Prefers the copied depth, then the depth surface's own texture; if neither exists the id is
    // 0 and nothing is published. Reflections and lights follow, so the names must be set by now.
    if (caps.canSampleDeferredDepth)
        PublishDeferredDepth(passContext, outputs.separateDepth ? copiedDepthID : depth ? int32_t(depth->textureID) : 0, camera, cameraTarget);
    PublishGBuffer(passContext, gBuffer);

    RenderTexture* const lightTarget = gBuffer.targets[kDeferredLightTarget];
    if ((loop->flags & kDeferredLoopReflections) != 0)
    {
        RenderTexture* reflections = RenderDeferredReflections(*loop, cameraTarget, depth, passContext);
        // An HDR camera collects light in its own target, an LDR one in the light buffer that the
        // final pass later copies over.
        RenderReflectionsToEmissive(*loop, reflections, hdr ? cameraTarget : lightTarget, depth, passContext);
    }
    // Written again, so the lights see this fade whatever the passes since the first write have
    // set.
    SetShadowBuiltinVector(device.GetBuiltinParamsForWrite(), GetShadowBuiltinValues().lightmapFade, Vector4f(lightmapFade.x, lightmapFade.y, 1.0f, 1.0f));
    RenderDeferredLights(context, hold.lights, cameraTarget, gBuffer.targets, lightmapFade, loop->layerStencilBits, loop->hasForwardShadowReceivers != 0,
                         depth);

    // Put back now and not just at the end of the scope, so the final-pass events and the blit run
    // with the caller's stencil setting.
    passContext.stencilStateEnabled = restore.StencilStateEnabled();
    passContext.keywords.Disable(kCameraKeywordStereoCubemap);
    if (hdr)
    {
        // The lit image is already in the HDR camera's target, so there is nothing to blit; both
        // events still fire, as they do for an LDR camera.
        FireCameraEvent(camera, kCameraEventBeforeFinalPass, passContext);
        FireCameraEvent(camera, kCameraEventAfterFinalPass, passContext);
    }
    else
    {
        RenderDeferredFinalPass(camera, *material, cameraTarget, lightTarget, depth, passContext);
    }
    if ((camera.GetDepthTextureMode() & kDepthTextureDepthNormals) != 0)
    {
        RenderLoopMarkedScope marked(device, gCombineDepthNormalsMarker);
        outputs.depthNormalsTexture = CreateDepthNormalsFromGBuffer();
    }
    // Leaves the device ready for what is drawn next: camera target bound, the camera's view
    // matrix set, and the backface and world transform state back to false.
    BindDeferredCameraTarget(cameraTarget, depth);
    device.SetViewMatrix(context.sorting.worldToCamera);
    device.SetUserBackfaceMode(false);
    SetWorldTransformParamsW(device, false);
}
