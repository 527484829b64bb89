// The motion-vector pass on the main thread: whether it runs, the built-in
// material and its pass, the camera's view-projections, the motion-vector
// texture as target, the camera-motion quad, the entries of the objects
// drawn, and putting the camera target back.
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraState.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoopData.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
const char kMotionVectorSourceFile[] = "Runtime/Camera/RenderLoops/MotionVectorRenderLoop";
constexpr int32_t kMotionVectorDepthTextureBits = kDepthTextureDepth | kDepthTextureMotionVectors;
// The camera stack's built-in texture kind of the motion vectors.
constexpr int32_t kMotionVectorTextureKind = 15;
// Two half floats: the screen-space motion.
constexpr uint32_t kMotionVectorFormat = 46;
// Objects, camera motion, camera motion writing its own depth.
constexpr int32_t kMotionVectorMinimumPasses = 3;
constexpr int32_t kCameraMotionPass = 1;
// The highest pass index used here, which the minimum of three passes covers.
constexpr int32_t kCameraMotionOwnDepthPass = 2;
// World matrices closer than this per element did not move.
constexpr float kMovedEpsilon = 1e-5f;
const char kBuiltinMotionVectorsShaderName[] = "Hidden/Internal-MotionVectors";

// Kept for the life of the process (a destroyed one is made again).
PPtr<Material> gMotionVectorMaterial;

// The setting's shader; a setting that names none draws with the built-in one.
Shader* ResolveMotionVectorsShader(const BuiltinShaderSettings& setting)
{
    // Mode 0 turns the pass off: the null shader makes MotionVectorsSupported false.
    if (setting.m_Mode == 0)
        return nullptr;
    // A shader the setting names is final. If it does not resolve, the built-in one is not tried
    // in its place.
    if (!setting.m_Shader.IsNull())
        return setting.m_Shader.Resolve();
    const ScriptMapper* mapper = GetScriptMapper();
    // The script mapper is asked first; the built-in resources answer only when it is absent or
    // does not know the name.
    Shader* shader = mapper ? mapper->FindShader(kBuiltinMotionVectorsShaderName) : nullptr;
    return shader ? shader : FindBuiltinShaderByName(kBuiltinMotionVectorsShaderName);
}

// Makes the material, or keeps the one from earlier frames, for the shader already resolved. The
// result can be null, which the caller has to check.
Material* GetMotionVectorMaterial(const GraphicsSettings& settings, Shader& shader)
{
    BuiltinShaderSettings setting = settings.GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    // Changes a local copy only. It pins the resolved shader, so a setting that names none still
    // yields a material with the built-in one.
    setting.m_Shader = PPtr<Shader>(&shader);
    Material* material = gMotionVectorMaterial.Resolve();
    setting.CreateMaterialIfNeeded(material, kMotionVectorMinimumPasses);
    // Written back because the call may have put another material in the pointer.
    gMotionVectorMaterial = PPtr<Material>(material);
    return material;
}

// The eye the device renders for a stereo camera drawn eye by eye; 2 for a
// camera that is not stereo, or when the device draws no single eye.
int32_t CurrentMotionVectorEye(const Camera& camera, const GfxDevice& device)
{
    if (!camera.GetStereoEnabled())
        return kFullScreenQuadMonoEye;
    const int32_t mask = device.GetStereoActiveEyeMask();
    // Only a mask with a single eye picks that eye: 1 is left, 2 is right, while 3 (both) or 0
    // falls back to the mono value.
    return mask == 1 ? kCameraEyeLeft : mask == 2 ? kCameraEyeRight : kFullScreenQuadMonoEye;
}

int32_t TargetSampleCount(const RenderTexture& texture)
{
    // A texture not created yet has no actual sample count, so the one its description asks for
    // decides.
    return texture.IsCreated() ? texture.GetSampleCount() : texture.GetRenderTextureDesc().antiAliasing;
}

const SharedMaterialData* SlotMaterial(const RenderNode& node, const RenderObjectData& object)
{
    // The slot is kept above the lowest bit: a materialIndex of 4 or 5 both mean slot 2. A slot
    // past the node's materials gives null, and the caller then draws with the built-in material.
    const int32_t slot = object.materialIndex >> 1;
    return node.materials && slot < node.materialCount ? node.materials[slot].data : nullptr;
}

// The camera's target again (with the depth it draws with), and the viewport it had.
class CameraTargetRestore
{
public:
    // Binds nothing, but reads the viewport, so it must be constructed before the motion-vector
    // texture becomes the target.
    CameraTargetRestore(GfxDevice& device, RenderTexture* target, RenderSurfaceBase* customDepth)
        : m_Device(device), m_Target(target), m_CustomDepth(customDepth), m_Viewport(device.GetViewport())
    {
    }
    ~CameraTargetRestore()
    {
        // A camera with its own depth buffer needs colour and depth bound as a pair, because
        // SetActive takes only the texture. Without a target texture the colour is the back
        // buffer's.
        if (m_CustomDepth)
        {
            RenderSurfaceBase* color = m_Target ? m_Target->GetColorSurface() : m_Device.GetBackBufferColorSurface();
            RenderTexture::SetActiveMRT(1, &color, m_CustomDepth, m_Target, 0, -1, 0, 0);
        }
        else
        {
            RenderTexture::SetActive(m_Target, 0, -1, 0, 0);
        }
        // Binding a target covers all of it: the camera may draw into part of it.
        m_Device.SetViewport(m_Viewport);
    }
    // A copy would bind the target and set the viewport a second time when destroyed.
    CameraTargetRestore(const CameraTargetRestore&) = delete;
    CameraTargetRestore& operator=(const CameraTargetRestore&) = delete;

private:
    GfxDevice& m_Device;
    RenderTexture* m_Target;
    RenderSurfaceBase* m_CustomDepth;
    RectInt m_Viewport;
};

// Fills either the two-eye arrays or the single matrices, the same half that
// PrepareMotionVectorMatrices filled. The other half of the block still holds identity and is not
// sent.
void SetCameraMotionMatrices(Material& material, const MotionVectorMatrices& matrices)
{
    const MotionVectorPropertyIDs ids = GetMotionVectorPropertyIDs();
    if (matrices.singlePassStereo)
    {
        material.SetMatrixArray(ids.stereoPreviousViewProjection, matrices.stereoPreviousViewProjection, 2);
        material.SetMatrixArray(ids.stereoNonJitteredViewProjection, matrices.stereoNonJitteredViewProjection, 2);
        return;
    }
    material.SetMatrix(ids.previousViewProjection, matrices.previousViewProjection);
    material.SetMatrix(ids.nonJitteredViewProjection, matrices.nonJitteredViewProjection);
}

// The object half: entries built here, sorted and drawn by the device's jobs.
void RenderObjectMotion(RenderLoopContext& context, const MotionVectorBuiltinPass& builtin, SharedMaterialData& builtinData,
                        const MotionVectorMatrices& matrices, const ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    // If this allocation fails, the objects are left out for the frame, while the camera-motion
    // quad already drawn stays.
    MotionVectorRenderLoop* loop =
        NewThreadShared<MotionVectorRenderLoop>(kMemTempJobAlloc, kMotionVectorSourceFile, __LINE__, context, &builtinData);
    if (!loop)
        return;
    // The creator's reference goes to the device at the end, also when a draw throws.
    struct LoopHandOver
    {
        // Constructed right after the null check, so that everything that can throw below is
        // covered. After the release this function must not touch the loop.
        GfxDevice& device;
        MotionVectorRenderLoop& loop;
        ~LoopHandOver() { device.ReleaseAsyncCommandArg(&loop); }
    } handOver{device, *loop};
    // Entries refer to objects by index into this copy, so it must not change once they are built.
    loop->objects = context.opaqueObjects;
    // An object gives at most one entry, so this bound spares regrowing a list of 480-byte
    // records.
    loop->entries.reserve(loop->objects.size());
    loop->singlePassStereo = matrices.singlePassStereo;
    const BuildSettings* buildSettings = GetBuildSettingsPtr();
    // Without build settings batching counts as off.
    loop->dynamicBatching = buildSettings && buildSettings->GetEnableDynamicBatching();
    AppendMotionVectorEntries(*loop, builtin, matrices);
    // Comes last: entries, objects and both flags are read by the jobs and have to be complete
    // before any is scheduled.
    ScheduleMotionVectorJobs(*loop, passContext);
}
} // namespace

// Serves the built-in shader and the objects' own shaders alike. The index counts passes within
// the active sub-shader, and it is -1 whenever null is returned.
Pass* FindMotionVectorsPass(const Shader* shader, int32_t& passIndex)
{
    passIndex = -1;
    const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
    // An active sub-shader outside the list, negative included, counts as having no such pass.
    if (!form || form->activeSubShader < 0 || form->activeSubShader >= form->GetSubShaderCount())
        return nullptr;
    const SubShader& subShader = form->GetSubShader(form->activeSubShader);
    for (int32_t i = 0; i < subShader.GetPassCount(); ++i)
    {
        Pass* pass = subShader.GetPass(i);
        if (pass && pass->state.passType == kPassTypeMotionVectors)
        {
            passIndex = i;
            return pass;
        }
    }
    return nullptr;
}

// Filters the opaque objects down to those whose motion the camera quad cannot give, and chooses
// for each what it draws with. It only appends, in object order; sorting comes later.
void AppendMotionVectorEntries(MotionVectorRenderLoop& loop, const MotionVectorBuiltinPass& builtin, const MotionVectorMatrices& matrices)
{
    const RenderNodeQueue& queue = *loop.context->nodes;
    const RenderNode* nodes = queue.GetNodeData();
    const uint32_t nodeCount = static_cast<uint32_t>(queue.GetNodeCount());
    const uint32_t frame = static_cast<uint32_t>(loop.context->frameIndex);
    for (uint32_t i = 0; i < loop.objects.size(); ++i)
    {
        const RenderObjectData& object = loop.objects[i];
        // An object whose node is not in the queue has no matrices or flags to read.
        if (object.nodeIndex >= nodeCount)
            continue;
        const RenderNode& node = nodes[object.nodeIndex];
        const uint32_t flags = node.rendererData.flags;
        const uint32_t mode = GetMotionVectorGenerationMode(flags);
        // The full-screen quad has already written the right motion for these.
        if (mode == kMotionVectorCameraOnly)
            continue;
        const bool movedThisFrame = node.transformChangeFrame == frame;
        // Two conditions: the transform changed in this very frame, and the matrices really
        // differ. A transform rewritten with the same values is not a move, and neither is a shift
        // of 0.000005 in one element.
        const bool moved = movedThisFrame && !CompareApproximately(node.worldMatrix, node.previousWorldMatrix, kMovedEpsilon);
        int32_t ownPassIndex = -1;
        Pass* ownPass = FindMotionVectorsPass(object.shader, ownPassIndex);
        // Can be null although the pass exists, when the node has no material in that slot. The
        // object still gets its entry, drawn with the built-in material.
        const SharedMaterialData* ownMaterial = ownPass ? SlotMaterial(node, object) : nullptr;
        // One reason is enough to be drawn. A still object in per-object mode, without last-frame
        // positions or a pass of its own, is skipped and keeps the quad's camera motion. One that
        // asks for no motion must be drawn even when still, to replace that camera motion.
        if ((flags & kRendererLastFramePositionsBit) == 0 && !moved && !ownPass && mode != kMotionVectorForceNoMotion)
            continue;

        MotionVectorEntry& entry = loop.entries.emplace_back();
        // Material, shader, pass and index are taken from one source together; a pass index from
        // one shader means nothing in another.
        if (ownMaterial)
        {
            entry.material = ownMaterial;
            entry.shader = object.shader;
            entry.pass = ownPass;
            entry.passIndex = ownPassIndex;
        }
        else
        {
            entry.material = builtin.material;
            entry.shader = builtin.shader;
            entry.pass = builtin.pass;
            entry.passIndex = builtin.passIndex;
        }
        // An index into the loop's objects stays right when the sort moves the entries about.
        entry.objectIndex = static_cast<int32_t>(i);
        // Copied by value into each entry, since the matrices block is a local of
        // DoMotionVectorRenderLoop and may be gone when the jobs run.
        entry.previousViewProjection = matrices.previousViewProjection;
        entry.nonJitteredViewProjection = matrices.nonJitteredViewProjection;
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            entry.stereoPreviousViewProjection[eye] = matrices.stereoPreviousViewProjection[eye];
            entry.stereoNonJitteredViewProjection[eye] = matrices.stereoNonJitteredViewProjection[eye];
        }
        // The previous matrix rolls only in frames the transform changed:
        // a node that did not move since was where it is now.
        entry.previousModel = movedThisFrame ? node.previousWorldMatrix : node.worldMatrix;
    }
}

// A true result also means that the graphics settings exist and the shader resolved;
// DoMotionVectorRenderLoop relies on the first when it dereferences the settings.
bool MotionVectorsSupported()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    const Shader* shader = settings ? ResolveMotionVectorsShader(settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors)) : nullptr;
    return shader && shader->IsSupported() && GetGraphicsCaps().IsFormatSupported(kMotionVectorFormat, FormatUsage::kRender);
}

Matrix4x4f CalculateNonJitteredViewProjection(const Camera& camera, int32_t eye)
{
    // Any value other than left or right is treated as mono, so eye 2 takes the camera's own
    // projection and view.
    const bool mono = eye != kCameraEyeLeft && eye != kCameraEyeRight;
    Matrix4x4f projection = mono ? camera.GetNonJitteredProjectionMatrix() : camera.GetStereoNonJitteredProjectionMatrix(static_cast<CameraEye>(eye));
    const Matrix4x4f view = mono ? camera.GetWorldToCameraMatrix() : camera.GetStereoViewMatrix(static_cast<CameraEye>(eye));
    // The camera's own world-to-clip matrices are made the same way.
    if (IsGfxDeviceCreated())
    {
        const bool minusOneToOne = GetGraphicsCaps().usesClipDepthMinusOneToOne;
        // Converts the projection in place. With no device created it is left in the camera's own
        // form.
        GetRealGfxDevice().CalculateDeviceProjectionMatrix(projection, minusOneToOne, !minusOneToOne);
    }
    // The product replaces projection, with the view applied to a point first: the result takes
    // world positions to clip space.
    MultiplyMatrices4x4(projection, view);
    return projection;
}

// Reads the camera's previous matrices, so it has to run before StoreMotionVectorMatrices in the
// same frame. With single-pass stereo only the two-eye arrays are filled, and eye and the single
// matrices keep their defaults.
void PrepareMotionVectorMatrices(const Camera& camera, MotionVectorMatrices& matrices)
{
    // Without a device there is no stereo state to ask, so the camera is treated as mono.
    const GfxDevice* device = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    matrices.singlePassStereo = device && device->GetRenderFlags().singlePassStereoMode != 0;
    if (matrices.singlePassStereo)
    {
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            matrices.stereoPreviousViewProjection[eye] = camera.GetPreviousStereoWorldToClip(static_cast<CameraEye>(eye));
            matrices.stereoNonJitteredViewProjection[eye] = CalculateNonJitteredViewProjection(camera, eye);
        }
        return;
    }
    matrices.eye = device ? CurrentMotionVectorEye(camera, *device) : kFullScreenQuadMonoEye;
    const bool mono = matrices.eye == kFullScreenQuadMonoEye;
    // Previous and current matrices must belong to the same eye; mixing them would show the
    // distance between the eyes as motion.
    matrices.previousViewProjection = mono ? camera.GetPreviousWorldToClip() : camera.GetPreviousStereoWorldToClip(static_cast<CameraEye>(matrices.eye));
    matrices.nonJitteredViewProjection = CalculateNonJitteredViewProjection(camera, matrices.eye);
}

// Mirrors PrepareMotionVectorMatrices and must get the block it filled: the flag and the eye say
// which slots of the camera are written. Drawn eye by eye, each eye updates only its own history.
void StoreMotionVectorMatrices(Camera& camera, const MotionVectorMatrices& matrices)
{
    if (matrices.singlePassStereo)
    {
        for (int32_t eye = 0; eye < 2; ++eye)
            camera.SetCurrentStereoWorldToClip(static_cast<CameraEye>(eye), matrices.stereoNonJitteredViewProjection[eye]);
        return;
    }
    if (matrices.eye == kFullScreenQuadMonoEye)
        camera.SetCurrentWorldToClip(matrices.nonJitteredViewProjection);
    else
        camera.SetCurrentStereoWorldToClip(static_cast<CameraEye>(matrices.eye), matrices.nonJitteredViewProjection);
}

// Everything that can rule the pass out is checked before the device's target changes. Then the
// quad writes camera motion over the whole texture, the objects overwrite it where they have their
// own, the camera's target returns, and only then are the texture and this frame's matrices handed
// on.
void DoMotionVectorRenderLoop(RenderLoopContext& context)
{
    Camera* camera = context.camera;
    // Both bits have to be set; a mode with only one of them does not pass the masked comparison.
    if (!camera || !IsGfxDeviceCreated() || (camera->GetDepthTextureMode() & kMotionVectorDepthTextureBits) != kMotionVectorDepthTextureBits ||
        !MotionVectorsSupported())
        return;
    const GraphicsSettings& settings = *GetGraphicsSettings();
    Shader* shader = ResolveMotionVectorsShader(settings.GetBuiltinShaderSettings(kBuiltinShaderMotionVectors));
    Material* material = shader ? GetMotionVectorMaterial(settings, *shader) : nullptr;
    if (!material)
        return;
    // The material data stays null until it is acquired below, after the quad's matrices are set.
    MotionVectorBuiltinPass builtin{nullptr, shader, nullptr, -1};
    builtin.pass = FindMotionVectorsPass(shader, builtin.passIndex);
    if (!builtin.pass)
        return;
    MotionVectorMatrices matrices;
    PrepareMotionVectorMatrices(*camera, matrices);

    // The camera's target when it has one of its own depth it can share;
    // else (the back buffer, or several samples) the texture gets its own.
    GfxDevice& device = GetGfxDevice();
    RenderTexture* target = camera->GetCurrentTargetTexture();
    // One sample lets the camera's depth be shared; a target with 4 samples, or none at all, makes
    // the texture carry its own depth.
    const bool ownDepth = !target || TargetSampleCount(*target) >= 2;
    CameraStackRenderingState* state = GetRenderManager().GetCurrentCameraState();
    RenderTexture* texture = state ? state->GetTemporaryBuiltinTexture(kMotionVectorTextureKind, -1, -1, ownDepth ? kDepthFormatMin24 : kDepthFormatNone,
                                                                        static_cast<int32_t>(kMotionVectorFormat), 0, 1)
                                   : nullptr;
    if (!RenderTexture::CreateIfNeeded(texture))
        return;
    RenderSurfaceBase* customDepth = camera->HasExplicitTargetBuffers() ? camera->GetTargetDepthBuffer() : nullptr;
    // The camera's explicit depth buffer goes first, then the texture's own. The last choice is
    // reached only when ownDepth is false, which implies that target is not null.
    RenderSurfaceBase* depth = customDepth ? customDepth : ownDepth ? texture->GetDepthSurface() : target->GetDepthSurface();
    RenderSurfaceBase* color = texture->GetColorSurface();
    ShaderPassContext fallback;
    // Falls back to a local context when there is no global one, so the code below can work
    // through one reference.
    ShaderPassContext* global = GetShaderPassContext();
    ShaderPassContext& passContext = global ? *global : fallback;
    {
        // Must precede the binding on the next line, as it records the camera's viewport. It puts
        // the target back when this block ends, after the object half has been scheduled.
        const CameraTargetRestore restore(device, target, customDepth);
        RenderTexture::SetActiveMRT(1, &color, depth, texture, 0, -1, 0, 0);
        {
            // The inner block confines the quad's orthographic matrices: savedMatrices goes out of
            // scope before the object half begins.
            const DeviceMVPMatricesState savedMatrices(device);
            LoadFullScreenOrthoMatrix(device, 0.0f, camera->GetFar());
            // Set before SetPass, so that the pass is applied with this frame's matrices.
            SetCameraMotionMatrices(*material, matrices);
            // The variant that writes depth is needed when the texture does not share the camera's
            // depth. The returned channels tell the quad which vertex data to supply.
            const uint32_t channels = material->SetPass(ownDepth ? kCameraMotionOwnDepthPass : kCameraMotionPass, passContext,
                                                        shader->GetActiveSubShaderIndex());
            DrawFullScreenQuad(device, *camera, channels, Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera->GetNear());
        }
        // Taken after the matrices were set: the material's own values come
        // before the per-draw ones, so they must be this frame's.
        SharedMaterialData* data = material->AcquireSharedData();
        if (data)
        {
            struct DataRelease
            {
                // Drops the reference acquired above when the block ends; the loop holds one of
                // its own for as long as the jobs need the data.
                SharedMaterialData& data;
                ~DataRelease() { data.Release(); }
            } release{*data};
            builtin.material = data;
            RenderObjectMotion(context, builtin, *data, matrices, passContext);
        }
    }
    // Published only after the block has put the camera's target back, so the texture is no longer
    // bound for drawing when later shaders read it.
    passContext.properties.SetTexture(GetMotionVectorPropertyIDs().motionVectorsTexture, texture->GetInstanceID());
    // Last, because it makes this frame's view-projections the previous ones of the next frame.
    // The early returns above do not reach it.
    StoreMotionVectorMatrices(*camera, matrices);
}
