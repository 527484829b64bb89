/*
 * Turns a culled scene into draw lists and runs the passes of one camera render over them. The
 * context made by CreateRenderLoopContext carries the state from step to step: DoRenderLoop copies
 * the cull results into it, has the sort parameters set, then has the opaque and transparent lists
 * built with them. That order matters, because each list entry stores a sort distance computed
 * from those parameters. Opaque objects, skybox, motion vectors, halos and opaque image effects
 * come before the transparent objects. Small scope objects put device and scene settings back, and
 * a reference taken for the render keeps the context alive throughout.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include <cmath>
#include <cstring>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Kavex/ImageFilters.h"
#include "Runtime/Graphics/PerDrawLightingState.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/HaloManager.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
const char kRenderLoopPrivateFile[] = "Runtime/Camera/RenderLoops/RenderLoopPrivate";
constexpr uint16_t kRenderLoopMarkerCategory = 0;
constexpr uint16_t kRenderLoopMarkerFlags = 8;
// Both cast-shadows bits: the renderer casts shadows and is not drawn.
constexpr uint32_t kRendererShadowsOnlyBits = (1u << 6) | (1u << 7);
constexpr int32_t kRenderLoopPathDeferredLighting = 2;
constexpr int32_t kRenderLoopPathDeferredShading = 3;
// Camera set-up flags after drawing into the depth textures: the viewport,
// and after the transparent pass also bit 5.
constexpr int32_t kDepthTexturesSetupAfterDeferred = 4;
constexpr int32_t kDepthTexturesSetupAfterTransparent = 36;

ProfilerMarker gOpaqueGeometryMarker(kRenderLoopMarkerCategory, "Render.OpaqueGeometry", kRenderLoopMarkerFlags);
ProfilerMarker gTransparentGeometryMarker(kRenderLoopMarkerCategory, "Render.TransparentGeometry", kRenderLoopMarkerFlags);
ProfilerMarker gMotionVectorsMarker(kRenderLoopMarkerCategory, "Render.MotionVectors", kRenderLoopMarkerFlags);
ProfilerMarker gForwardIntoDepthMarker(kRenderLoopMarkerCategory, "RenderDeferred.ForwardObjectsIntoDepth", kRenderLoopMarkerFlags);
ProfilerMarker gForwardIntoDepthNormalsMarker(kRenderLoopMarkerCategory, "RenderDeferred.ForwardObjectsIntoDepthNormals", kRenderLoopMarkerFlags);
// Registered for the profiler's list; no step of this build emits them.
ProfilerMarker gPrepareMarker(kRenderLoopMarkerCategory, "Render.Prepare", kRenderLoopMarkerFlags);
ProfilerMarker gAAResolveMarker(kRenderLoopMarkerCategory, "Camera.AAResolve", kRenderLoopMarkerFlags);
ProfilerMarker gDeferredSortMarker(kRenderLoopMarkerCategory, "RenderDeferred.Sort", kRenderLoopMarkerFlags);
ProfilerMarker gPrePassSortMarker(kRenderLoopMarkerCategory, "RenderPrePass.Sort", kRenderLoopMarkerFlags);

// The wireframe flag as the render found it, put back on every exit.
class RenderLoopWireframeRestore
{
public:
    // Reads the flag at construction, so the object has to exist before the first pass that might
    // change it.
    explicit RenderLoopWireframeRestore(GfxDevice& device) : m_Device(device), m_Wireframe(device.GetWireframe()) {}
    ~RenderLoopWireframeRestore() { m_Device.SetWireframe(m_Wireframe); }
    RenderLoopWireframeRestore(const RenderLoopWireframeRestore&) = delete;
    RenderLoopWireframeRestore& operator=(const RenderLoopWireframeRestore&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Wireframe;
};

// The driver's own reference for the length of the render: a callback
// that lets go of the camera's context cannot free it under the steps.
class RenderLoopContextHold
{
public:
    explicit RenderLoopContextHold(RenderLoopContext& context) : m_Context(context) { m_Context.Retain(); }
    ~RenderLoopContextHold() { m_Context.Release(); }
    RenderLoopContextHold(const RenderLoopContextHold&) = delete;
    RenderLoopContextHold& operator=(const RenderLoopContextHold&) = delete;

private:
    RenderLoopContext& m_Context;
};

// The view and projection the camera's render set up on the device; the
// driver puts them back between its passes.
struct RenderLoopCameraMatrices
{
    Matrix4x4f view;
    Matrix4x4f projection;
};

// The result may refer to the caller's fallback, which therefore has to live as long as the
// returned reference is used.
ShaderPassContext& RenderLoopPassContextOr(ShaderPassContext& fallback)
{
    ShaderPassContext* global = GetShaderPassContext();
    return global ? *global : fallback;
}

// The queue for a slot without a custom one. A shader that is null or has no parsed form counts as
// the default queue; a sub-shader of -1 means none was chosen, so the queue of the shader as a
// whole applies.
int32_t RenderLoopShaderQueue(const Shader* shader, int32_t subShader)
{
    const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
    if (!form)
        return RuntimeShader::kDefaultRenderQueue;
    if (subShader >= 0)
        return form->GetSubShaderQueue(subShader);
    return form->renderQueue;
}

void SetupCameraProjection(Camera& camera, const RenderLoopCameraMatrices& matrices)
{
    GfxDevice& device = GetGfxDevice();
    // With both eyes in one pass the device needs a projection and a view for each eye, read
    // afresh from the camera; the saved matrices describe a single view and go unused.
    if (device.GetRenderFlags().singlePassStereoMode != 0)
    {
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, kStereoMatrixProjection, camera.GetStereoProjectionMatrix(static_cast<CameraEye>(eye)));
            device.SetStereoMatrix(eye, kStereoMatrixView, camera.GetStereoViewMatrix(static_cast<CameraEye>(eye)));
        }
        return;
    }
    device.SetViewMatrix(matrices.view);
    device.SetProjectionMatrix(matrices.projection);
}

// Halos once per view: per eye with that eye's view when both eyes draw in one pass.
void RenderHalos(const CullResults& results, Camera& camera, ShaderPassContext& context)
{
    HaloManager* halos = GetHaloManager();
    if (!halos || !halos->HasHalosToRender(results.replacementShader != nullptr))
        return;
    GfxDevice& device = GetGfxDevice();
    if (device.GetRenderFlags().singlePassStereoMode == 0)
    {
        halos->RenderHalos(camera, context, camera.GetWorldToCameraMatrix());
        return;
    }
    // The mask has one bit per eye, so the two rounds set 1 and then 2. The mask found here is put
    // back afterwards, or the later passes would draw to the second eye alone.
    const int32_t previousEyes = device.GetStereoActiveEyeMask();
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        device.SetStereoActiveEyeMask(1 << eye);
        halos->RenderHalos(camera, context, camera.GetStereoViewMatrix(static_cast<CameraEye>(eye)));
    }
    device.SetStereoActiveEyeMask(previousEyes);
}

// The camera's opaque or final filters between their events; the chain's
// result becomes the camera's current target, set up again for drawing.
void RenderImageEffects(Camera& camera, bool opaqueOnly, ShaderPassContext& context)
{
    // Both events fire even when the camera has no filters, so work attached to them does not
    // depend on an effect being present.
    FireCameraEvent(camera, opaqueOnly ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects, context);
    const ImageFilters& filters = camera.GetImageFilters();
    // Decides, together with the target comparison below, whether the camera is set up again. With
    // a filter present that happens even if the chain hands back the target the camera already
    // had.
    const bool anyFilter = !(opaqueOnly ? filters.GetOpaqueFilters() : filters.GetFilters()).empty();
    RenderTexture* target = opaqueOnly ? RenderImageFiltersOpaque(filters, context) : RenderImageFiltersFinal(filters, context);
    // Without filters the chain may still have copied the stack's
    // intermediate into the real target: later drawing goes there too.
    if (anyFilter || target != camera.GetCurrentTargetTexture())
    {
        // The new target is stored before the set-up, so that the camera is set up with the
        // chain's result as its current target.
        camera.SetCurrentTargetTexture(target);
        camera.SetupRender(context, kCameraRenderSetViewport);
    }
    FireCameraEvent(camera, opaqueOnly ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects, context);
}

// The scene fog off while it lives, put back on every exit.
class RenderLoopFogOff
{
public:
    // m_Fog records that this object turned the fog off, not merely that a scene has fog. Fog that
    // was already off, missing settings or an inactive scope leave it false, and the destructor
    // then changes nothing. m_Settings must stay declared before m_Fog, whose initializer reads
    // it.
    explicit RenderLoopFogOff(bool active) : m_Settings(active ? GetRenderSettings() : nullptr), m_Fog(m_Settings && m_Settings->GetUseFog())
    {
        if (m_Fog)
            m_Settings->SetUseFog(false);
    }
    ~RenderLoopFogOff()
    {
        if (m_Fog)
            m_Settings->SetUseFog(true);
    }
    RenderLoopFogOff(const RenderLoopFogOff&) = delete;
    RenderLoopFogOff& operator=(const RenderLoopFogOff&) = delete;

private:
    RenderSettings* m_Settings;
    bool m_Fog;
};

// Depth surface the camera currently draws with: an explicitly set depth buffer comes first, then
// the depth of the current target texture, then the back buffer's. Explicit target buffers without
// a depth buffer fall through to the other two.
RenderSurfaceBase* RenderLoopCameraDepth(const Camera& camera)
{
    if (camera.HasExplicitTargetBuffers() && camera.GetTargetDepthBuffer())
        return camera.GetTargetDepthBuffer();
    const RenderTexture* target = camera.GetCurrentTargetTexture();
    return target ? target->GetDepthSurface() : GetGfxDevice().GetBackBufferDepthSurface();
}

// The texture's colour with the camera target's depth.
void BindWithCameraDepth(RenderTexture& texture, const Camera& camera)
{
    // Sharing the camera's depth lets objects drawn into the texture be tested against the depth
    // already laid down for the view, without a second depth buffer.
    RenderSurfaceBase* color = texture.GetColorSurface();
    RenderTexture::SetActiveMRT(1, &color, RenderLoopCameraDepth(camera), &texture, 0, -1, 0, 0);
}

// More objects into the deferred path's depth target and depth-normals
// texture, for the camera's depth-texture modes.
void RenderForwardObjectsIntoDepthTextures(RenderLoopContext& context, const DeferredPathOutputs& outputs, const dynamic_array<RenderObjectData>& list,
                                           bool afterDeferred, int32_t setupFlags, ShaderPassContext& passContext)
{
    // A null depth target stops both steps, the depth-normals one included. An empty list returns
    // before any target is switched, so no set-up has to be repeated.
    if (!outputs.depthTarget || list.empty() || !context.camera || !context.scene)
        return;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    const int32_t mode = camera.GetDepthTextureMode();
    // Runs for the transparent list only, since the call after the deferred pass sets
    // afterDeferred. The camera must also have asked for a depth texture.
    if (!afterDeferred && GetGraphicsCaps().canSampleDeferredDepth && (mode & kDepthTextureDepth) != 0)
    {
        RenderLoopMarkedScope marked(device, gForwardIntoDepthMarker);
        if (outputs.separateDepth)
            RenderTexture::SetActive(outputs.depthTarget, 0, -1, 0, 0);
        else
            BindWithCameraDepth(*outputs.depthTarget, camera);
        RenderDepthPassForList(list, *context.scene, ReplacementShaderContext(), false, passContext);
        // The pass above switched the active render target, so the camera is set up again before
        // anything else draws. The depth-normals step does the same for its own switch.
        camera.SetupRender(passContext, setupFlags);
    }
    // The built-in shader is looked up only when there is a texture to fill and the camera asked
    // for it; if the lookup gives null, the step is skipped.
    Shader* depthNormals = outputs.depthNormalsTexture && (mode & kDepthTextureDepthNormals) != 0 ? ResolveBuiltinShader(kBuiltinShaderDepthNormals)
                                                                                                   : nullptr;
    if (depthNormals)
    {
        RenderLoopMarkedScope marked(device, gForwardIntoDepthNormalsMarker);
        BindWithCameraDepth(*outputs.depthNormalsTexture, camera);
        RenderReplacementPassForList(list, *context.scene, depthNormals, "RenderType", passContext);
        camera.SetupRender(passContext, setupFlags);
    }
}

// What the deferred pass handed back: forward, then into the depth textures
// (the deferred shading path without fog, which its lights already hold).
void RenderForwardObjectsAfterDeferred(int32_t renderingPath, RenderLoopContext& context, CullResults& results, const DeferredPathOutputs& outputs,
                                       dynamic_array<RenderObjectData>& forwardList, ShaderPassContext& passContext)
{
    if (forwardList.empty())
        return;
    // Lives until the function returns, so it covers the forward draw and the depth-texture step
    // alike. On the deferred lighting path it is inactive and the fog stays as it is.
    const RenderLoopFogOff fogOff(renderingPath == kRenderLoopPathDeferredShading);
    DoForwardShaderRenderLoop(context, forwardList, results, true, true, false, 128);
    RenderForwardObjectsIntoDepthTextures(context, outputs, forwardList, true, kDepthTexturesSetupAfterDeferred, passContext);
}
} // namespace

RenderLoopContext::RenderLoopContext(MemLabelId label, Camera* renderCamera, SharedRendererScene& renderScene, RenderLoopContext** owningSlot)
    : ThreadSharedObject(label), camera(renderCamera), scene(&renderScene), nodes(&renderScene.rendererNodes),
      secondNodes(&renderScene.secondNodes), opaqueObjects(label), transparentObjects(label), slot(owningSlot)
{
    // The two node queues are members of the scene and the context only points at them. This
    // reference keeps those pointers valid for as long as a job or pass holds the context; the
    // destructor gives it back.
    scene->Retain();
}

RenderLoopContext::~RenderLoopContext()
{
    scene->Release();
}

uint32_t MakeRenderObjectBatchKey(int32_t materialInstanceID, uint32_t geometryInfo, bool instanced)
{
    // Instanced materials leave the geometry bits at 0, so their slots share a key across
    // different geometry. Otherwise material id 5 with geometry info 0x46 gives 5 << 20 | 0x23 =
    // 0x500023. The shift keeps the low 12 bits of the id, so ids 1 and 4097 yield the same upper
    // part: equal keys do not prove equal materials.
    const uint32_t geometry = instanced ? 0u : (geometryInfo >> 1) & 0xFFFFFu;
    return (static_cast<uint32_t>(materialInstanceID) << 20) | geometry;
}

uint32_t MakeRenderObjectInstancingKey(uint32_t meshValue, uint16_t subMeshIndex, bool instanced)
{
    // Mesh value 0x12345 with sub-mesh 2 gives 0x23450002, the mesh's upper bits being cut off.
    // Slots that are not instanced all get 0.
    return instanced ? ((meshValue & 0xFFFFu) << 16) | subMeshIndex : 0u;
}

uint16_t RenderObjectSubMeshIndex(uint16_t firstSubMesh, uint16_t subMeshCount, int32_t slot)
{
    // With first sub-mesh 10 and count 3, slot 1 draws sub-mesh 11, while slot 5 is past the end
    // and draws the last one, 12. Extra materials thus draw the last sub-mesh again.
    if (subMeshCount == 0 || slot < subMeshCount)
        return static_cast<uint16_t>(firstSubMesh + slot);
    return static_cast<uint16_t>(firstSubMesh + subMeshCount - 1);
}

// Has to run before BuildRenderObjectLists, which takes its distances from the values stored here.
// The context's camera must not be null.
void SetupSortingParameters(RenderLoopContext& context, bool replacementActive)
{
    const Camera& camera = *context.camera;
    RenderLoopSortingParameters& sorting = context.sorting;
    sorting.worldToCamera = camera.GetWorldToCameraMatrix();
    sorting.cameraPosition = camera.GetPosition();
    sorting.pixelRect = camera.GetScreenViewportRect();
    sorting.cameraType = camera.GetCameraType();
    sorting.replacementActive = replacementActive;
    const CameraState& state = camera.GetState();
    // Mode and axis come from the same source, never mixed. When the camera defers to the graphics
    // settings but there are none, its own values are used.
    const GraphicsSettings* settings = state.m_UseGraphicsSettingsSort ? GetGraphicsSettings() : nullptr;
    int32_t mode = settings ? settings->GetTransparencySortMode() : state.m_TransparencySortMode;
    sorting.sortAxis = settings ? settings->GetTransparencySortAxis() : state.m_TransparencySortAxis;
    // Whatever is not one of the three concrete modes, such as 0 or 7, is resolved by the camera's
    // projection, so the stored mode is always one that CalculateSortDistance can act on.
    if (mode != kRenderLoopSortPerspective && mode != kRenderLoopSortOrthographic && mode != kRenderLoopSortCustomAxis)
        mode = camera.GetOrthographic() ? kRenderLoopSortOrthographic : kRenderLoopSortPerspective;
    sorting.sortMode = mode;
}

void CalculateSortDistance(const RenderLoopSortingParameters& sorting, const Vector3f& point, float bias, float& sortDistance, float& depth)
{
    const Matrix4x4f& m = sorting.worldToCamera;
    // Third row of the view matrix applied to the point. Points in front of the camera come out
    // negative here, which is why the list entries store the negated value.
    depth = m.Get(2, 0) * point.x + m.Get(2, 1) * point.y + m.Get(2, 2) * point.z + m.Get(2, 3);
    switch (sorting.sortMode)
    {
    case kRenderLoopSortCustomAxis:
        // With axis (0, 0, 1), a point at z 4 and bias 1 the result is -5: points further along
        // the axis count as further away.
        sortDistance = -(Dot(sorting.sortAxis, point) + bias);
        break;
    case kRenderLoopSortOrthographic:
        // Depth is already negative in front, so it only needs the bias taken off: depth -10 with
        // bias 2 gives -12, further away than without it.
        sortDistance = depth - bias;
        break;
    default:
    {
        const float squared = SqrMagnitude(point - sorting.cameraPosition);
        // Without a bias the squared distance orders points just as the distance does, so the
        // square root is saved.
        if (bias == 0.0f)
        {
            sortDistance = -squared;
            break;
        }
        // The bias is in units of distance and cannot be added to a square, hence the root.
        // Distance 5 with bias 1 gives 6 and so -36, comparable with the unbiased results. The
        // sign is kept apart because squaring loses it: distance 5 with bias -7 gives -2 and so
        // +4, nearer than any unbiased object.
        const float biased = std::sqrt(squared) + bias;
        sortDistance = -(biased * biased * (biased < 0.0f ? -1.0f : 1.0f));
        break;
    }
    }
}

void BuildRenderObjectLists(RenderLoopContext& context, const Shader* replacement, int32_t replacementTag)
{
    context.opaqueObjects.clear();
    context.transparentObjects.clear();
    const SharedRendererScene& scene = *context.scene;
    const RenderNode* nodes = context.nodes->GetNodeData();
    const uint32_t nodeCount = static_cast<uint32_t>(context.nodes->GetNodeCount());
    const uint32_t groupCount = static_cast<uint32_t>(scene.sortingGroups.size());
    // Drawing only reads the shader; the entries keep it as the render paths take it.
    Shader* const replacementShader = const_cast<Shader*>(replacement);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const RenderNode& node = nodes[i];
        const RendererData& data = node.rendererData;
        // Both bits have to be set: flags 0xC0 skip the renderer, while 0x40 or 0x80 alone keep
        // it.
        if ((data.flags & kRendererShadowsOnlyBits) == kRendererShadowsOnlyBits)
            continue;
        AABB bounds = node.worldAABB;
        int32_t sortingKey = data.sortingKey;
        float bias = node.sortDistanceBias;
        // A sorting word of 0x3005 means group 3, order 5. An index beyond the scene's groups is
        // treated like no group.
        const uint32_t group = data.sortingGroup >> 12;
        if (group != kNoSortingGroupID && group < groupCount)
        {
            // Members of a group take its bounds and key and lose their own bias, so they all get
            // the same distance and sort against the rest of the scene as one unit. The order
            // inside the group still travels in sortingWord.
            bounds = scene.sortingGroups[group].bounds;
            sortingKey = scene.sortingGroups[group].sortingKey;
            bias = 0.0f;
        }
        float sortDistance = 0.0f, depth = 0.0f;
        CalculateSortDistance(context.sorting, bounds.m_Center, bias, sortDistance, depth);
        const RenderNodeGeometry* geometries = node.IsGeometryArray() ? static_cast<const RenderNodeGeometry*>(node.geometry) : nullptr;
        for (int32_t j = 0; node.materials && j < node.materialCount; ++j)
        {
            const RenderNodeMaterial& slot = node.materials[j];
            if (!slot.data)
                continue;
            const SharedMaterialData& material = *slot.data;
            int32_t subShader = -1;
            if (replacementShader)
            {
                // A negative result means the replacement has no sub-shader for this material, and
                // the slot is then left out of both lists rather than drawn with its own shader.
                subShader = SelectSubShaderForMaterial(material.shader, ReplacementShaderContext{replacementShader, replacementTag}, material);
                if (subShader < 0)
                    continue;
            }
            Shader* const shader = replacementShader ? replacementShader : material.shader;
            // A custom queue on the slot, 0 included, wins over the shader's. Under replacement
            // the fallback is the queue of the chosen sub-shader, so an object can land in a
            // different list than it normally would.
            const int32_t queue = slot.customRenderQueue >= 0 ? slot.customRenderQueue : RenderLoopShaderQueue(shader, subShader);
            const bool instanced = (material.flags & kMaterialInstancingVariants) != 0;
            const uint32_t geometryInfo = geometries ? geometries[j].subMeshInfo : node.geometryInfo;
            const uint16_t subMesh = RenderObjectSubMeshIndex(data.staticBatchFirstSubMesh, data.staticBatchSubMeshCount, j);

            RenderObjectData entry;
            entry.shader = shader;
            entry.batchKey = MakeRenderObjectBatchKey(material.ownerMaterialID, geometryInfo, instanced);
            entry.nodeIndex = i;
            entry.renderQueue = static_cast<int16_t>(queue);
            entry.subMeshIndex = subMesh;
            entry.subShaderIndex = static_cast<int16_t>(subShader);
            entry.rendererPriority = data.rendererPriority;
            entry.materialIndex = static_cast<uint16_t>(j << 1);
            entry.sortDistance = sortDistance;
            entry.viewDepth = -depth;
            entry.instancingKey = MakeRenderObjectInstancingKey(node.meshValue, subMesh, instanced);
            entry.sortingKey = sortingKey;
            entry.sortingWord = data.sortingGroup;
            // Queue 2500 still goes to the opaque list, 2501 to the transparent one. Slots of one
            // renderer are judged separately and can end up in both.
            if (queue <= kLastOpaqueRenderQueue)
                context.opaqueObjects.push_back(entry);
            else
                context.transparentObjects.push_back(entry);
        }
    }
}

void CreateRenderLoopContext(Camera& camera, SharedRendererScene* scene, RenderLoop& loop)
{
    // The old context is let go first, also when there is no scene, so a failed start leaves an
    // empty slot and not the previous render's context.
    ReleaseRenderLoopContext(loop);
    if (scene)
        loop.context = NewThreadShared<RenderLoopContext>(kMemTempJobAlloc, kRenderLoopPrivateFile, __LINE__, &camera, *scene, &loop.context);
    NotifyRenderLoopListener(RenderLoopCall::kCreateContext, &camera, -1, nullptr);
}

void ReleaseRenderLoopContext(RenderLoop& loop)
{
    RenderLoopContext* context = loop.context;
    // The slot is emptied before the release, so nothing that runs while the context is being
    // freed can reach it through the loop.
    loop.context = nullptr;
    if (context)
        context->Release();
}

void DoRenderLoop(RenderLoop& loop, int32_t renderingPath, CullResults& results, PersistentShadowMaps* shadowMaps)
{
    // Kept in a local because a callback during the render may empty loop.context. The hold below
    // protects the context but not the camera, a plain pointer that has to stay valid until the
    // end.
    RenderLoopContext* const held = loop.context;
    Camera* const camera = held ? held->camera : nullptr;
    NotifyRenderLoopListener(RenderLoopCall::kDoRenderLoop, camera, renderingPath, shadowMaps);
    if (!held || !IsGfxDeviceCreated())
        return;
    RenderLoopContext& context = *held;
    const RenderLoopContextHold hold(context);
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext fallback;
    ShaderPassContext& passContext = RenderLoopPassContextOr(fallback);

    // Without a shadow record the context keeps the shadow data it already has.
    if (results.shadowRecord)
        context.shadowCullingData = *results.shadowRecord;
    context.sceneCullingParameters = results.sceneCullParameters;
    context.shadowMapCache = shadowMaps;
    const TimeManager* time = GetTimeManagerPtr();
    context.frameIndex = time ? time->GetFrameCount() : 0;
    RenderLoopWireframeRestore wireframe(device);
    // Taken before any pass runs, while the device still has the camera's own matrices; later
    // passes may replace them.
    const RenderLoopCameraMatrices matrices{device.GetViewMatrix(), device.GetProjectionMatrix()};

    SetupSortingParameters(context, results.replacementShader != nullptr);
    BuildRenderObjectLists(context, results.replacementShader, results.replacementTag);
    // Declared outside the opaque block because the transparent step reads it too. The forward
    // path leaves it as constructed.
    DeferredPathOutputs deferredOutputs;

    {
        RenderLoopMarkedScope marked(device, gOpaqueGeometryMarker);
        if (renderingPath == kRenderLoopPathDeferredShading || renderingPath == kRenderLoopPathDeferredLighting)
        {
            // Collects the objects the deferred loop does not draw itself; they are drawn right
            // after it, inside the same marker.
            dynamic_array<RenderObjectData> forwardList(kMemTempAlloc);
            if (renderingPath == kRenderLoopPathDeferredShading)
                DoDeferredShadingLoop(context, context.opaqueObjects, forwardList, results, deferredOutputs);
            else
                DoDeferredLightingLoop(context, context.opaqueObjects, forwardList, results, deferredOutputs);
            RenderForwardObjectsAfterDeferred(renderingPath, context, results, deferredOutputs, forwardList, passContext);
        }
        else
        {
            DoForwardShaderRenderLoop(context, context.opaqueObjects, results, true, false, true, 0);
        }
    }
    camera->RenderSkybox(passContext);
    {
        RenderLoopMarkedScope marked(device, gMotionVectorsMarker);
        DoMotionVectorRenderLoop(context);
    }
    RenderHalos(results, *camera, passContext);
    RenderBufferManager* pool = GetRenderBufferManager();
    // The pool follows the camera's stereo layout only while the opaque effects run, then goes
    // back to 0 and not to an earlier value.
    if (pool)
        pool->SetStereoMode(camera->GetStereoTextureMode());
    RenderImageEffects(*camera, true, passContext);
    if (pool)
        pool->SetStereoMode(0);
    // The effects and passes above may have left other matrices on the device, and transparent
    // objects must be drawn with the camera's.
    SetupCameraProjection(*camera, matrices);
    {
        RenderLoopMarkedScope marked(device, gTransparentGeometryMarker);
        DoForwardShaderRenderLoop(context, context.transparentObjects, results, false, false, false, 0);
        RenderForwardObjectsIntoDepthTextures(context, deferredOutputs, context.transparentObjects, false, kDepthTexturesSetupAfterTransparent,
                                              passContext);
    }
    // Repeated because the transparent pass and the depth-texture set-up may change the matrices
    // again; whatever draws next finds the camera's view.
    SetupCameraProjection(*camera, matrices);
}

void RenderFinalImageEffects(Camera& camera, ShaderPassContext& context)
{
    RenderImageEffects(camera, false, context);
}
