/*
 * Renders a single camera from culled results, and offers a standalone path that does its own
 * culling and puts the caller's device state back afterwards. StandaloneCustomRender builds a
 * one-camera stack, culls and calls Render. Render runs the script callbacks, refreshes the scene,
 * fills the depth textures, picks the draw target and hands the main drawing to a
 * CameraPerformRender through DoRender, before flares, image effects and the GUI layer follow. The
 * steps share m_CurrentTargetTexture and the render manager's current stack state, which decide
 * where drawing goes. Two flags, m_IsRendering and m_IsStandaloneRendering, stop a camera from
 * being rendered again from inside its own render.
 */
#include "Runtime/Camera/CameraRender.h"
#include <optional>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingCameraInfo.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderCameras.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ParticlesModuleInterface.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kCameraRenderSourceFile[] = "Runtime/Camera/CameraRender.cpp";
// Compared with GetCameraType() in StandaloneCustomRender: a camera of this type renders without
// the canvas hooks and the standalone callback.
constexpr int32_t kCameraTypePreview = 4;
ProfilerMarker gCameraDrawingMarker(kProfilerCategoryRender, "Drawing");
ProfilerMarker gCameraCustomRenderMarker(kProfilerCategoryRender, "Camera.CustomRender");
ProfilerMarker gCameraGUILayerMarker(kProfilerCategoryRender, "Camera.GUILayer");
// The halves of the drawing step and what a custom render draws between them.
ProfilerMarker gCameraDrawingMultiCustomPreMarker(kProfilerCategoryRender, "DrawingMultiCustomPre");
ProfilerMarker gCameraDrawingMultiCustomMarker(kProfilerCategoryRender, "DrawingMultiCustom");
ProfilerMarker gCameraDrawingMultiCustomPostMarker(kProfilerCategoryRender, "DrawingMultiCustomPost");

// The marker begins and the device learns that a marked section begins; both end on exit.
class CameraRenderMarkedScope
{
public:
    // The marker is kept by reference, so it must outlive the scope; the file-level markers do.
    // The sample starts in the initializer list and the destructor body runs before members are
    // destroyed, so the device event always nests inside the profiler sample.
    explicit CameraRenderMarkedScope(const ProfilerMarker& marker) : m_Marker(marker), m_Sample(marker)
    {
        // Without a device only the profiler sample is taken. The destructor asks again, so begin
        // and end pair up as long as the device neither appears nor goes away within the scope.
        if (IsGfxDeviceCreated())
            GetGfxDevice().BeginProfileEvent(&marker);
    }
    ~CameraRenderMarkedScope()
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().EndProfileEvent(&m_Marker);
    }
    // A copy would end the same device event a second time.
    CameraRenderMarkedScope(const CameraRenderMarkedScope&) = delete;
    CameraRenderMarkedScope& operator=(const CameraRenderMarkedScope&) = delete;

private:
    const ProfilerMarker& m_Marker;
    ProfilerAutoSample m_Sample;
};

// The format needs exactly one %s, which receives the camera's name. The instance ID ties the log
// entry to the camera object.
void LogCameraRenderWarning(const Camera& camera, const char* format)
{
    const core::string message = Format(format, camera.GetName());
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kCameraRenderSourceFile, __LINE__);
    entry.instanceID = camera.GetInstanceID();
    SubmitLogEntry(entry);
}

// The result may refer to the fallback itself, so the caller must keep that object alive for as
// long as it uses the context.
ShaderPassContext& GlobalPassContextOr(ShaderPassContext& fallback)
{
    ShaderPassContext* global = GetShaderPassContext();
    return global ? *global : fallback;
}

// Raises the renderer scene's deferral and forbids destroying the camera
// while its scripts run inside the render.
class CameraScriptCallbackScope
{
public:
    // The old flag is read in the initializer list, before the body sets it. A camera that was
    // already protected, for instance by an outer scope, therefore stays protected when this one
    // ends.
    explicit CameraScriptCallbackScope(Camera& camera) : m_Camera(camera), m_WasProtected((camera.GetHideFlags() & kHideFlagNotDestroyable) != 0)
    {
        GetRendererScene().SetPreventAddRemove(true);
        m_Camera.SetHideFlags(m_Camera.GetHideFlags() | kHideFlagNotDestroyable);
    }
    ~CameraScriptCallbackScope()
    {
        // The bit is cleared from the present flags instead of restoring a saved copy, so other
        // hide flags that a script changed in the meantime survive.
        if (!m_WasProtected)
            m_Camera.SetHideFlags(m_Camera.GetHideFlags() & ~kHideFlagNotDestroyable);
        GetRendererScene().SetPreventAddRemove(false);
    }
    CameraScriptCallbackScope(const CameraScriptCallbackScope&) = delete;
    CameraScriptCallbackScope& operator=(const CameraScriptCallbackScope&) = delete;

private:
    Camera& m_Camera;
    bool m_WasProtected;
};

// Draws with the camera's own render loop and shadow map cache. It holds no state, which is why
// one shared instance can serve every camera.
class DefaultPerformRenderFunction final : public CameraPerformRender
{
public:
    void Perform(Camera* camera, int32_t renderingPath, CullResults* results) override
    {
        if (!camera || !results)
            return;
        DoRenderLoop(camera->GetRenderLoop(), renderingPath, *results, camera->GetShadowMapCache());
    }
};

// The canvases' updates, then the geometry of the canvases this camera shows.
void RunStandaloneFrameHooks(Camera& camera)
{
    const PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
    // The order matters: the late hook runs after the first one, and the callback below sees the
    // canvases once both are done. A hook that is not set is skipped.
    for (PlayerLoopSystemCallback hook : {hooks.willRenderCanvases, hooks.willRenderCanvasesLate})
    {
        if (hook)
            hook();
    }
    GlobalCallbacks::Get().standaloneCameraRender.Invoke(camera);
}


// The stack being rendered chooses where the camera draws: the stack's
// intermediate texture, the target texture (or explicit targets) or the back
// buffer. A camera outside the current stack, or whose intermediate the pool
// refuses, draws into its target texture.
RenderTexture* ChooseCameraDrawTarget(const Camera& camera, RenderTexture* targetTexture)
{
    CameraStackRenderingState* state = GetRenderManager().GetCurrentCameraState();
    if (!state || state->GetCurrentCamera() != &camera)
        return targetTexture;
    RenderTexture* chosen = state->GetOrCreateCameraTarget();
    // A null result has two meanings here. With a back buffer target, null is the right answer and
    // is returned as such; with another target type it means no intermediate could be had, and the
    // camera's target texture is used instead.
    return chosen || state->GetTargetType() == kCameraStackTargetBackBuffer ? chosen : targetTexture;
}

// The stack's first camera keeps what its target holds (clear flags depth
// or nothing): that image is copied into the stack's intermediate first.
bool CameraCopiesTargetIntoIntermediate(const Camera& camera)
{
    const CameraStackRenderingState* state = GetRenderManager().GetCurrentCameraState();
    return state && state->GetCurrentCamera() == &camera && state->IsFirstCameraClearing();
}

ShaderPropertyID CameraDepthTextureID()
{
    return PropertyIDFromName(kCameraDepthTextureName);
}

ShaderPropertyID CameraDepthNormalsTextureID()
{
    return PropertyIDFromName(kCameraDepthNormalsTextureName);
}
} // namespace

void RunCameraStandaloneFrameHooks(Camera& camera)
{
    RunStandaloneFrameHooks(camera);
}

// Passes no camera parameters and no extra callbacks, so Render sets the camera up from its own
// settings. The results are used up by a completed render, because Render cleans them up.
void RenderCameraInLoop(Camera& camera, CullResults& results, int32_t renderFlags)
{
    ShaderPassContext fallback;
    camera.Render(results, GlobalPassContextOr(fallback), nullptr, renderFlags, GetDefaultPerformRenderFunction(), nullptr, nullptr);
}

// The instance is created on the first call and lives until the program ends, so callers may keep
// the reference.
CameraPerformRender& GetDefaultPerformRenderFunction()
{
    static DefaultPerformRenderFunction function;
    return function;
}

// The standalone path runs this twice: once before culling, and again inside Render, because the
// pre-render scripts may have moved renderers since.
void UpdateSceneBeforeCameraRender()
{
    // Particle buffers are read by the render nodes made below.
    if (ParticlesModule* particles = GetParticlesModule())
        particles->SyncAllJobs();
    GetRendererUpdateManager().UpdateRendererBoundingVolumes(GetRendererScene());
}

// The params, preFlare and postRender arguments may be null. A null params selects the SetupRender
// overload that takes none. The device must exist and the results must be valid, or the call
// returns without doing anything.
void Camera::Render(CullResults& results, ShaderPassContext& context, const CameraRenderingParams* params, int32_t renderFlags,
                    CameraPerformRender& perform, void (*preFlare)(Camera&), void (*postRender)(Camera&))
{
    if (!IsValidToRender() || !results.valid || !IsGfxDeviceCreated())
        return;
    // A script callback can ask for the same camera again while it is being drawn. The flag turns
    // that into a warning, as a nested run would overwrite the target and render loop in use.
    if (m_IsRendering)
    {
        LogCameraRenderWarning(*this, "Attempting to render from camera '%s' that is currently being used to render. Create a copy "
                                      "of the camera (Camera.CopyFrom) if you wish to do this.");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    m_IsRendering = true;
    GlobalCallbacks::Get().cameraPreRender.Invoke(*this);

    // Replacement renders send no OnPreRender; DoRenderPostCustom tests the same flag, so the two
    // messages are left out together.
    if ((renderFlags & kCameraRenderReplacement) == 0)
    {
        CameraScriptCallbackScope scope(*this);
        // Remembered so that a target switched by an OnPreRender handler is noticed; the viewport
        // is then applied again to fit the new target.
        RenderTexture* const targetBefore = m_CurrentTargetTexture;
        MessageData data;
        SendMessageAny(kOnPreRender, data);
        if (m_CurrentTargetTexture != targetBefore)
            ApplyViewport();
        InvokeScriptCallback(kScriptCallbackPreRender);
    }
    // The callbacks can leave the camera unfit to render, so the entry check is repeated. The flag
    // has to be cleared on this way out, or each later Render of this camera would be refused as
    // already running.
    if (!IsValidToRender())
    {
        LogCameraRenderWarning(*this, "After executing OnPreRender callback, Camera '%s' is no longer valid to use for rendering.");
        m_IsRendering = false;
        return;
    }

    // An implicit view is rebuilt from the transform the scripts may have moved.
    GetWorldToCameraMatrix();
    UpdateSceneBeforeCameraRender();
    RenderTexture* const targetTexture = GetTargetTexture();
    // The depth passes below run with the camera's own target as the current one; the stack's
    // choice replaces it only after them. The local copy is kept to put the target back at the
    // end.
    m_CurrentTargetTexture = targetTexture;
    // Renderer types that asked to see their visible renderers (line and
    // trail geometry jobs) start before the render nodes are made.
    SyncFence(results.postCullingFence);
    CullingCameraInfo visibilityInfo;
    FillCullingCameraInfo(visibilityInfo, *this, GetWorldToCameraMatrix());
    InvokeRendererTypeVisibleCallbacks(results.visibleRenderersByType, visibilityInfo);
    // The results own the shared scene; their clean-up lets it go.
    SharedRendererScene* scene = results.CreateSharedRendererScene();
    // The scene can be null, and rendering goes on with the null passed along. When there is one,
    // its node jobs must finish before the depth passes and the main drawing read the nodes.
    if (scene)
        scene->rendererNodes.SyncDependencies();
    // Drawing only reads the shader; the pass calls take it as they find it.
    Shader* const replacementShader = const_cast<Shader*>(results.replacementShader);

    // Filled once and shared by the depth textures and the stereo cubemap world texture, so both
    // see the same scene and replacement shader.
    CameraDepthPassInputs depthInputs;
    depthInputs.scene = scene;
    depthInputs.replacementShader = replacementShader;
    depthInputs.replacementTag = results.replacementTag;
    // The screen-space shadow mask of a shadowed directional light reads the depth texture.
    depthInputs.shadowedDirectionalLight = results.visibleLights.anyDirectionalShadows != 0;
    UpdateDepthTextures(depthInputs, context, renderFlags);
    if (context.keywords.IsEnabled(kCameraKeywordStereoCubemap))
        UpdateODSWorldTexture(depthInputs, context, renderFlags);
    m_CurrentTargetTexture = ChooseCameraDrawTarget(*this, targetTexture);

    if (params)
        SetupRender(context, *params, renderFlags);
    else
        SetupRender(context, renderFlags);
    DoRender(results, scene, renderFlags, perform);

    // Read once, after DoRender, because OnPostRender may have toggled the camera; both blocks
    // below then agree even if an image effect changes it again. A disabled camera drawn through
    // StandaloneRender still passes, since that path adds the standalone flag.
    const bool drawsAfterScene = (renderFlags & kCameraRenderStandalone) != 0 || GetEnabled();
    if (drawsAfterScene)
    {
        if (!replacementShader)
            RenderFlaresAndObjectCallbacks(context, preFlare);
        SetStereoTextureMode();
        RenderFinalImageEffects(*this, context);
        if (postRender)
        {
            postRender(*this);
            // The callback may have left another stereo mode set, so it is set again for what
            // follows.
            SetStereoTextureMode();
        }
    }
    if (!m_StereoEyeRendering)
        m_CurrentTargetTexture = targetTexture;
    // From here the check at the top no longer refuses this camera, although the GUI layer and the
    // last camera event are still to come.
    m_IsRendering = false;

    if (drawsAfterScene)
    {
        if ((renderFlags & kCameraRenderReplacement) == 0)
            RenderGUILayer();
        FireCameraEvent(*this, kCameraEventAfterEverything, context);
    }
    // Comes after all drawing, since this lets go of the shared scene that the steps above read.
    results.Cleanup();
    ReleaseFrameResources();
}

// Validity is tested once more because depth passes and setup have run since the last check. If it
// fails, neither the drawing nor OnPostRender happens, yet Render carries on with its later steps.
// One marker covers the whole step, so both halves are told that they are already profiled.
void Camera::DoRender(CullResults& results, SharedRendererScene* scene, int32_t renderFlags, CameraPerformRender& perform)
{
    if (!IsValidToRender())
        return;
    CameraRenderMarkedScope marked(gCameraDrawingMarker);
    DoRenderPreCustom(scene, renderFlags, true);
    perform.Perform(this, results.renderingPath, &results);
    DoRenderPostCustom(renderFlags, true);
}

void Camera::DoRenderPreCustom(SharedRendererScene* scene, int32_t, bool alreadyProfiled)
{
    // The optional lets the marker be opened conditionally and still close when the function
    // returns.
    std::optional<CameraRenderMarkedScope> marked;
    if (!alreadyProfiled)
        marked.emplace(gCameraDrawingMultiCustomPreMarker);
    CreateRenderLoopContext(*this, scene, *m_RenderLoop);
    // The copy has to precede the main drawing, or it would overwrite what the camera had just
    // drawn.
    if (CameraCopiesTargetIntoIntermediate(*this))
        CopyTargetIntoIntermediate();
}

void Camera::DoRenderPostCustom(int32_t renderFlags, bool alreadyProfiled)
{
    std::optional<CameraRenderMarkedScope> marked;
    if (!alreadyProfiled)
        marked.emplace(gCameraDrawingMultiCustomPostMarker);
    if ((renderFlags & kCameraRenderReplacement) == 0)
    {
        MessageData data;
        SendMessageAny(kOnPostRender, data);
        InvokeScriptCallback(kScriptCallbackPostRender);
    }
    // Done for replacement renders too, and after the scripts, so the inverted projection lasts
    // through OnPostRender but does not leak into later drawing.
    GetGfxDevice().SetInvertProjectionMatrix(false);
}

// Render calls this only when no replacement shader is in use. The object callbacks come after the
// closing flare event, so commands attached to that event run before them.
void Camera::RenderFlaresAndObjectCallbacks(ShaderPassContext& context, void (*preFlare)(Camera&))
{
    FireCameraEvent(*this, kCameraEventBeforeHaloAndLensFlares, context);
    RenderCameraFlares(*this, context);
    if (preFlare)
        preFlare(*this);
    FireCameraEvent(*this, kCameraEventAfterHaloAndLensFlares, context);
    GetRenderManager().InvokeOnRenderObject();
}

void Camera::RenderGUILayer()
{
    GameObject* gameObject = GetGameObjectPtr();
    // A camera without a game object, without this component or with it disabled draws nothing and
    // opens no marker.
    Component* layer = gameObject ? gameObject->QueryComponentByType(GUILayer::GetClassType()) : nullptr;
    if (!layer || !static_cast<GUILayer*>(layer)->GetEnabled())
        return;
    CameraRenderMarkedScope marked(gCameraGUILayerMarker);
    DrawGUILayer(*this, GetCullingMask(), GetScreenViewportRectInt());
    // There is no fallback context here, unlike in the standalone path: without a global one this
    // call is skipped.
    if (ShaderPassContext* context = GetShaderPassContext())
        GUILayer::RenderGUILayer(GetCullingMask(), *context, GetScreenViewportRect());
}

void Camera::StandaloneRender(int32_t renderFlags, Shader* replacementShader, const core::string& replacementTag)
{
    StandaloneCustomRender(renderFlags, replacementShader, replacementTag, GetDefaultPerformRenderFunction());
}

// The steps depend on their order: save the caller's state, make the stack current, open a frame,
// cull, render, close the frame, and only then release the stack's textures and restore.
void Camera::StandaloneCustomRender(int32_t renderFlags, Shader* replacementShader, const core::string& replacementTag,
                                    CameraPerformRender& perform)
{
    CameraRenderMarkedScope marked(gCameraCustomRenderMarker);
    // A script or canvas hook that asks for this camera again during its own render gets a silent
    // return, before any state is touched. Each later exit has to clear the flag, or the camera
    // could not be rendered standalone again.
    if (m_IsStandaloneRendering)
        return;
    m_IsStandaloneRendering = true;
    // On this branch the render flags, replacement shader, tag and perform object are not used,
    // and no state is saved or restored here.
    if (IsScriptableRenderPipelineActive())
    {
        // The pipeline renders the camera its own way.
        Camera* self = this;
        RenderCamerasWithScriptablePipeline(&self, 1);
        m_IsStandaloneRendering = false;
        return;
    }
    UpdateSceneBeforeCameraRender();
    if (GetCameraType() != kCameraTypePreview)
        RunStandaloneFrameHooks(*this);
    const bool keepsDeviceState = (renderFlags & kCameraRenderKeepDeviceState) != 0;
    SavedCameraRenderState saved;
    // Must precede the stack setup below, so that the saved camera state is the caller's and not
    // the local stack.
    if (!keepsDeviceState)
        SaveRenderState(saved);

    CameraStackRenderingState stack;
    stack.SetupForSingleCamera(*this);

    // An aspect that was set explicitly is kept; otherwise it is worked out afresh for this
    // render.
    if (!IsAspectExplicit())
        ResetAspect();
    GfxDevice& device = GetGfxDevice();
    // Only a frame opened here is closed here. When called inside a running frame, beganFrame is
    // false and the outer code keeps control of its end.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    if (beganFrame && !device.IsValidState())
    {
        // Nothing renders, but what the caller had set up goes back.
        device.EndFrame();
    }
    else
    {
        UpdateVelocity();
        CullResults results;
        StandaloneCull(replacementShader, replacementTag, results);
        // With no replacement shader the caller's flags gain only the standalone bit. With one
        // they also gain the replacement bit, which makes Render leave out OnPreRender,
        // OnPostRender and the GUI layer.
        const int32_t flags = renderFlags | (replacementShader ? kCameraRenderStandalone | kCameraRenderReplacement : kCameraRenderStandalone);
        ShaderPassContext fallback;
        Render(results, GlobalPassContextOr(fallback), nullptr, flags, perform, nullptr, nullptr);
        // Waits until Render has drawn, and names this camera's ID so that other cameras' entries
        // are not the ones asked for.
        GetIntermediateRendererManager().ClearRenderers(GetInstanceID(), 0);
        if (beganFrame)
            device.EndFrame();
    }
    stack.ReleaseTextures();
    // The stack is a local object, so the render manager must not point at it after the return.
    // Restoring puts the earlier camera state back; when the caller keeps the device state, the
    // pointer is cleared here if it still names this stack.
    if (!keepsDeviceState)
        RestoreRenderState(saved);
    else if (GetRenderManager().GetCurrentCameraState() == &stack)
        GetRenderManager().SetCurrentCamera(this, nullptr);
    m_IsStandaloneRendering = false;
}

// Camera and textures are stored as instance IDs because scripts run during the render may destroy
// them; RestoreRenderState looks them up again. The camera stack state is kept as a plain pointer,
// so it must stay alive until the restore.
void SaveRenderState(SavedCameraRenderState& state)
{
    GfxDevice& device = GetGfxDevice();
    state.viewport = device.GetViewport();
    state.scissor = device.GetScissorRect();
    state.scissorEnabled = device.IsScissorEnabled();
    state.activeTextureID = RenderTexture::GetActiveInstanceID();
    state.sRGBWrite = device.GetSRGBWrite();
    RenderManager& manager = GetRenderManager();
    Camera* current = manager.GetCurrentCamera();
    // Zero stands for no current camera, and likewise for no depth texture below.
    state.currentCameraID = current ? current->GetInstanceID() : 0;
    state.currentCameraState = manager.GetCurrentCameraState();
    state.world = device.GetWorldMatrix();
    state.view = device.GetViewMatrix();
    state.projection = device.GetProjectionMatrix();
    const ShaderPassContext* context = GetShaderPassContext();
    const int32_t* depth = context ? context->properties.FindTexture(CameraDepthTextureID()) : nullptr;
    const int32_t* depthNormals = context ? context->properties.FindTexture(CameraDepthNormalsTextureID()) : nullptr;
    // A found texture implies a context, so testing depth alone is enough before context is used
    // in these lines.
    state.depthTextureID = depth ? *depth : 0;
    state.depthTextureDimension = depth ? context->properties.GetTextureDimension(CameraDepthTextureID()) : 0;
    state.depthNormalsTextureID = depthNormals ? *depthNormals : 0;
    state.depthNormalsTextureDimension = depthNormals ? context->properties.GetTextureDimension(CameraDepthNormalsTextureID()) : 0;
}

// Goes from broad to specific: setting up the previous camera changes device state, so the saved
// target, viewport, scissor and matrices are written after it and have the last word.
void RestoreRenderState(const SavedCameraRenderState& state)
{
    ShaderPassContext fallback;
    ShaderPassContext& context = GlobalPassContextOr(fallback);
    Camera* camera = PPtr<Camera>::FromInstanceID(state.currentCameraID).Resolve();
    GetRenderManager().SetCurrentCamera(camera, state.currentCameraState);
    if (camera)
        camera->SetupRender(context, 0);
    RenderTexture::SetActive(PPtr<RenderTexture>::FromInstanceID(state.activeTextureID).Resolve(), 0, -1, 0, 0);
    GfxDevice& device = GetGfxDevice();
    device.SetSRGBWrite(state.sRGBWrite);
    device.SetViewport(state.viewport);
    // With scissoring off, the saved rectangle is not written back; only the disabled state is.
    if (state.scissorEnabled)
        device.SetScissorRect(state.scissor);
    else
        device.DisableScissor();
    device.SetProjectionMatrix(state.projection);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    // Written even when nothing was saved: an ID of 0 then replaces the depth texture left by the
    // camera just rendered. Without a global context the values land in the local fallback and
    // vanish with it.
    context.properties.SetTexture(CameraDepthTextureID(), state.depthTextureID, state.depthTextureDimension);
    context.properties.SetTexture(CameraDepthNormalsTextureID(), state.depthNormalsTextureID, state.depthNormalsTextureDimension);
}
