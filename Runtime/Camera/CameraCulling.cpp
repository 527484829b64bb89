// A camera's culling road: "OnPreCull" and its callbacks, the scene culling
// parameters from the camera's frustum, layers and LOD view, the renderer
// lists gathered from the renderer scene, the shadow-culling record, and the
// culling jobs that fill the results.
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCullingSetup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullScene.h"
#include "Runtime/Camera/Culling/CullingGroupManager.h"
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/Camera/Culling/SceneCullingJobs.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Graphics/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
constexpr const char* kCameraCullingFile = "Runtime/Camera/CameraCulling";
// The top bit alone, bit 63; it stands in when a camera has no mask of its own.
constexpr uint64_t kDefaultSceneCullingMask = 0x8000000000000000ull;

ProfilerMarker gCameraCullingMarker(kProfilerCategoryRender, "Culling");
ProfilerMarker gCameraPrepareCullingMarker(kProfilerCategoryRender, "PrepareSceneCullingParameters");

// The negative value is not a path itself: GetRenderingPath replaces it with the one from the
// graphics settings.
enum CullingRenderingPath : int32_t
{
    kCullingPathFromSettings = -1,
    kCullingPathVertexLit = 0,
    kCullingPathForward = 1,
    kCullingPathDeferredLighting = 2,
    kCullingPathDeferredShading = 3,
};

// The conversion saturates and a NaN gives 0, where a plain cast is undefined.
int32_t SaturatingPixelHeight(float height)
{
    if (std::isnan(height))
        return 0;
    // The bound is 2^31, because a float cannot hold 2^31 - 1 exactly. Values inside the range are
    // cut off towards zero, so 1080.7 gives 1080.
    if (height >= 2147483648.0f)
        return INT32_MAX;
    if (height <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(height);
}

// Takes an ID and not a pointer, since the callbacks that ran before may have destroyed the
// camera; a destroyed one no longer resolves.
bool IsCameraStillCullable(int32_t cameraID)
{
    Camera* camera = PPtr<Camera>::FromInstanceID(cameraID).Resolve();
    if (!camera || !camera->GetEnabled())
        return false;
    const GameObject* gameObject = camera->GetGameObjectPtr();
    return gameObject && gameObject->IsActive();
}

// Lists 0-2 from the renderer scene, 3 the camera's own intermediate renderers.
void GatherRendererCullData(const Camera& camera, CullResults& results)
{
    RendererCullingList lists[kFixedRendererListCount] = {};
    GetRendererScene().GetRendererLists(lists);
    const IntermediateRenderers* own = GetIntermediateRendererManager().ListForCamera(camera.GetInstanceID());
    // The entry holds pointers and a count, not copies of the bounds and nodes.
    lists[kCameraIntermediateRendererList] = {own->GetBounds(), own->GetNodes(), own->GetCount()};
    results.SetRendererLists(lists, kFixedRendererListCount);
}

// The global LOD group manager's choices for this camera. It is the only
// manager, the first of the table that the nodes' data index selects from.
void PrepareCameraLODData(const Camera& camera, CullResults& results)
{
    // Emptied first, so the early return below leaves no choices from an earlier cull behind.
    results.lodData = LODDataArray();
    LODGroupManager* const manager = GetLODGroupManagerPtr();
    if (!manager || manager->GetDataIndex() != 0)
        return;
    // Changed groups are brought up to date before the LODs are calculated from them. The
    // calculation reads lodParameters, so CalculateCullingParameters must have run by now.
    manager->UpdateChangedGroups();
    const TimeManager* const time = GetTimeManagerPtr();
    const float deltaTime = time ? time->GetDeltaTime() : 0.0f;
    results.lodData = manager->CalculateLODs(camera.GetInstanceID(), results.sceneCullParameters.lodParameters, deltaTime);
    manager->ExpireCameraData();
}

void ResolveReplacementShader(const CameraCullingParameters& request, const CameraState& state, CullResults& results)
{
    // The request's shader wins over the camera's own. Its tag is already an ID, while the camera
    // stores a name that still has to be converted.
    if (request.replacementShader)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTag = request.replacementTag;
    }
    else if (const Shader* shader = state.m_ReplacementShader.Resolve())
    {
        results.replacementShader = shader;
        results.replacementTag = ShaderTags::TagNameToId(state.m_ReplacementTag);
    }
    results.usesReplacementShader = results.replacementShader != nullptr;
}

// Runs after ResolveReplacementShader and CalculateCullingParameters, because it passes on the
// replacement shader and the LOD parameters they put into the results.
void SetupCameraShadowCulling(const Camera& camera, const CameraCullingSetup& setup, CullResults& results)
{
    const QualitySettings* quality = GetQualitySettings();
    const QualityLevel level = quality ? quality->GetCurrent() : GetFallbackQualityLevel();
    void* memory = AllocateMemory(sizeof(ShadowCullData), alignof(ShadowCullData), kMemTempJobAlloc, 0, kCameraCullingFile, __LINE__);
    results.shadowRecord = new (memory) ShadowCullData();
    // Shadows reach no further than the camera sees: a far plane of 300 and a quality distance of
    // 500 give 300.
    const float shadowDistance = std::min(camera.GetFar(), level.shadowDistance);
    SetupShadowCullData(camera, setup, results.replacementShader, results.replacementTag, level.shadowProjection, shadowDistance,
                        *results.shadowRecord);
    results.shadowRecord->lodParameters = results.sceneCullParameters.lodParameters;
    // Points into the same results object, so that object must stay at its address while the
    // record is in use.
    results.shadowRecord->sceneParameters = &results.sceneCullParameters;
}
} // namespace

void CullCameraInLoop(Camera& camera, CullResults& results, int32_t extraFlags)
{
    camera.Cull(results, extraFlags);
}

// Leaves out the force flag, so a camera that its callbacks disable is not culled.
void Camera::Cull(CullResults& results, int32_t extraFlags)
{
    CameraCullingParameters request;
    request.camera = this;
    request.cullFlags = extraFlags | kCullFlagNeedsLighting | kCullFlagNeedsReflectionProbes;
    if (m_State.m_OcclusionCulling)
        request.cullFlags |= kCullFlagOcclusionCull;
    CustomCull(request, results, true);
}

void Camera::StandaloneCull(const Shader* replacementShader, const core::string& replacementTag, CullResults& results)
{
    CameraCullingParameters request;
    request.camera = this;
    // The force flag lets a disabled or inactive camera be culled on request.
    request.cullFlags = kCullFlagForceEvenIfCameraIsNotActive | kCullFlagNeedsLighting | kCullFlagNeedsReflectionProbes;
    if (m_State.m_OcclusionCulling)
        request.cullFlags |= kCullFlagOcclusionCull;
    // With a null shader the request stays without a replacement, and ResolveReplacementShader
    // then falls back to the camera's own.
    if (replacementShader)
    {
        request.replacementShader = replacementShader;
        request.replacementTag = ShaderTags::TagNameToId(replacementTag);
    }
    CustomCull(request, results, true);
}

// Runs the callbacks first, then fills the parameters, gathers renderers and LODs, culls the
// groups and finally starts the scene culling. The order matters, since each step reads what
// earlier ones stored in the results. The valid flag is set at the very end, so none of the early
// returns sets it.
void Camera::CustomCull(const CameraCullingParameters& request, CullResults& results, bool sendOnPreCull)
{
    if (m_IsCulling)
    {
        const core::string message = Format("Recursive culling with the same camera is not possible for camera with name '%s'.", GetName());
        LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kCameraCullingFile, __LINE__);
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
        return;
    }
    // Checked before m_IsCulling is raised, so this return has no flag to lower.
    if (!IsValidToRender())
        return;

    // The camera counts as culling while its "OnPreCull" runs too: a script
    // culling the same camera from there is the same recursion, and without
    // this it would recurse until the stack ran out.
    m_IsCulling = true;
    if (sendOnPreCull)
    {
        RenderManager& manager = GetRenderManager();
        // Callbacks can render other cameras and so change the manager's current camera; the pair
        // is remembered here and put back after them.
        Camera* const previousCamera = manager.GetCurrentCamera();
        CameraStackRenderingState* const previousState = manager.GetCurrentCameraState();
        // Copied to a local, because the member cannot be read any more if a script destroys the
        // camera.
        const int32_t id = GetInstanceID();
        MessageData data;
        SendMessageAny(kOnPreCull, data);
        // A script may have destroyed the camera; nothing of it is touched then.
        if (!PPtr<Camera>::FromInstanceID(id).Resolve())
            return;
        InvokeScriptCallback(kScriptCallbackPreCull);
        GlobalCallbacks::Get().cameraPreCull.Invoke(*this);
        if (manager.GetCurrentCamera() != previousCamera || manager.GetCurrentCameraState() != previousState)
            manager.SetCurrentCamera(previousCamera, previousState);
        // A callback that disabled the camera or its object ends the cull here, unless the request
        // forces it. The flag is lowered so the camera can be culled again later.
        if (!IsCameraStillCullable(id) && (request.cullFlags & kCullFlagForceEvenIfCameraIsNotActive) == 0)
        {
            m_IsCulling = false;
            return;
        }
    }

    ProfilerAutoSample culling(gCameraCullingMarker);
    // Everything from here on reads the camera after its callbacks, so a field of view or mask
    // that "OnPreCull" changes counts for this cull.
    results.Init();
    results.cullFlags = request.cullFlags;
    SceneCullingParameters& parameters = results.sceneCullParameters;
    {
        ProfilerAutoSample prepare(gCameraPrepareCullingMarker);
        CalculateCullingParameters(parameters);
        // No occlusion data exists in this build: the flag asks for it, the
        // culling jobs use it only with a provider.
        parameters.useOcclusionCulling = (request.cullFlags & kCullFlagOcclusionCull) != 0 && parameters.occlusionData != nullptr;
        parameters.cullLights = (request.cullFlags & kCullFlagNeedsLighting) != 0;
        parameters.cullReflectionProbes = (request.cullFlags & kCullFlagNeedsReflectionProbes) != 0;
        parameters.stereo = (request.cullFlags & kCullFlagStereo) != 0;
        // No lightmap settings exist, so their shadow-mask flag is never set.
        parameters.useShadowMask = false;
        // Resolved once and stored in both places, so the culling and the rendering agree on the
        // path.
        parameters.renderingPath = GetRenderingPath();
        results.renderingPath = parameters.renderingPath;
    }

    // Moved renderers get their current bounds before their lists are read.
    GetRendererUpdateManager().UpdateRendererBoundingVolumes(GetRendererScene());
    // Moved lights refresh their records, then the proxy volumes sample around them.
    GetLightManager().UpdateChangedLights();
    if (LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        volumes->Update();
    GatherRendererCullData(*this, results);
    PrepareCameraLODData(*this, results);
    // The fence stands for occlusion work that writes into the results; the culling groups and
    // CullScene both receive it.
    JobFence occlusionFence;
    CullStaticSceneOcclusion(occlusionFence, parameters, results.sceneCullingOutput);
    const int32_t cameraID = GetInstanceID();
    GetCullingGroupManager().CullAndSendEvents(parameters, cameraID, results.sceneCullingOutput, occlusionFence);
    // The groups' scripts may have destroyed the camera.
    if (!PPtr<Camera>::FromInstanceID(cameraID).Resolve())
    {
        // The caller may drop the results after this return, so the work writing into them has to
        // finish first.
        SyncFence(occlusionFence);
        return;
    }

    ResolveReplacementShader(request, m_State, results);
    if (parameters.cullLights)
    {
        // The shadow record is made even if the extraction fails; the light culling camera is
        // filled only when it succeeds.
        CameraCullingSetup setup;
        const bool extracted = ExtractCameraCullingSetup(*this, parameters.stereo, setup);
        SetupCameraShadowCulling(*this, setup, results);
        if (extracted)
            FillLightCullingCamera(setup, results.lightCullingCamera);
    }
    CullScene(results, occlusionFence);
    results.valid = true;
    m_IsCulling = false;
}

void Camera::CalculateCullingParameters(SceneCullingParameters& parameters) const
{
    const Matrix4x4f cullingMatrix = GetCullingMatrix();
    const Vector3f position = GetPosition();
    parameters.position = position;

    Plane planes[kFrustumPlaneCount];
    ExtractProjectionPlanes(cullingMatrix, planes);
    // The camera's position along its viewing direction, from which the planar layer distances are
    // measured. With an explicit matrix it is recovered from the far plane: a plane distance of
    // 110 and a far clip of 100 give 10.
    float baseDistance = 0.0f;
    if (m_State.m_ImplicitWorldToCamera)
    {
        // Near and far from the transform: exact where the matrix loses precision.
        Vector3f forward = -GetCameraToWorldMatrix().GetAxisZ();
        const float length = std::sqrt(Dot(forward, forward));
        // A zero-length axis cannot be normalised, so it is replaced by +Z.
        forward = length > 0.0f ? forward / length : Vector3f(0.0f, 0.0f, 1.0f);
        baseDistance = Dot(forward, position);
        // Both planes face inwards. At z 10 looking along +Z with clips 0.3 and 100, baseDistance
        // is 10; the near plane gets distance -10.3 and is zero at z 10.3, and the far plane gets
        // 110 and is zero at z 110.
        planes[kFrustumPlaneNear] = Plane(forward, -baseDistance - m_State.m_NearClip);
        planes[kFrustumPlaneFar] = Plane(-forward, baseDistance + m_State.m_FarClip);
    }
    else
        baseDistance = planes[kFrustumPlaneFar].m_Distance - m_State.m_FarClip;

    LODParameters& lod = parameters.lodParameters;
    lod.isOrthographic = m_State.m_Orthographic;
    lod.cameraPosition = position;
    lod.fieldOfView = GetFov();
    lod.orthoSize = m_State.m_OrthographicSize;
    lod.cameraPixelHeight = SaturatingPixelHeight(GetScreenViewportRect().height);

    parameters.cullingMask = GetCullingMask();
    parameters.sceneMask = GetSceneCullingMask();
    for (int32_t i = 0; i < kFrustumPlaneCount; ++i)
        parameters.cullingPlanes[i] = planes[i];
    parameters.cullingPlaneCount = kFrustumPlaneCount;

    // Spherical distances are measured from the camera's position, so they are copied as they are,
    // zeros included.
    if (m_State.m_LayerCullSpherical)
    {
        for (int32_t layer = 0; layer < kLayerCount; ++layer)
            parameters.layerCullDistances[layer] = m_State.m_LayerCullDistances[layer];
        parameters.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        for (int32_t layer = 0; layer < kLayerCount; ++layer)
        {
            // Planar distances become positions along the viewing direction, and 0 means the far
            // clip. With a baseDistance of 10 and a far clip of 100, a layer at 30 ends at 40 and
            // a layer at 0 ends at 110.
            const float distance = m_State.m_LayerCullDistances[layer];
            parameters.layerCullDistances[layer] = baseDistance + (distance == 0.0f ? m_State.m_FarClip : distance);
        }
        parameters.layerCullMode = kLayerCullPlanar;
    }
}

// Returns the path that can really be used, which may differ from the one set on the camera. A
// deferred path falls back to forward if the device lacks it or the projection is orthographic or
// oblique.
int32_t Camera::GetRenderingPath() const
{
    int32_t path = m_State.m_RenderingPath;
    if (path == kCullingPathFromSettings)
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        path = settings ? settings->GetTierSettings(GetGraphicsCaps().activeTier).renderingPath : kCullingPathForward;
    }
    // The remaining paths have no requirements to check and are returned unchanged.
    if (path != kCullingPathDeferredLighting && path != kCullingPathDeferredShading)
        return path;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool supported = path == kCullingPathDeferredLighting ? caps.hasDeferredLighting : caps.hasDeferredShading;
    if (!supported || m_State.m_Orthographic || IsObliqueProjection(GetProjectionMatrix()))
        return kCullingPathForward;
    return path;
}

// An implicit matrix is recomputed at each call and stored in the state, even though the method is
// const. One set explicitly is returned untouched.
Matrix4x4f Camera::GetCullingMatrix() const
{
    if (m_State.m_ImplicitCullingMatrix)
        m_State.m_CullingMatrix = GetWorldToClipMatrix();
    return m_State.m_CullingMatrix;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_State.m_WorldToCameraMatrix = matrix;
    m_State.m_ImplicitWorldToCamera = false;
}

void Camera::ResetWorldToCameraMatrix()
{
    // Only the flag changes; the matrix set before stays stored but no longer counts as explicit.
    m_State.m_ImplicitWorldToCamera = true;
}

uint64_t Camera::GetSceneCullingMask() const
{
    // A mask of 0 means that none was set. Used as it is, it would share no bit with any scene.
    return m_State.m_SceneCullingMask != 0 ? m_State.m_SceneCullingMask : kDefaultSceneCullingMask;
}

// Both elements are zero in ordinary perspective and orthographic matrices; a value here tilts the
// near plane. An off-centre frustum changes the third column instead and does not count as
// oblique.
bool Camera::IsObliqueProjection(const Matrix4x4f& projection)
{
    return projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f;
}

void Camera::InvokeScriptCallback(ScriptCallback callback)
{
    if (!GetScriptingManager())
        return;
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (!core)
        return;
    // Indexed by the callback's value, so the order here has to match the ScriptCallback enum: a
    // new callback needs its entry at the same position.
    const ScriptingMethodPtr methods[] = {core->Camera_FireOnPreCull, core->Camera_FireOnPreRender, core->Camera_FireOnPostRender};
    const ScriptingMethodPtr method = methods[callback];
    if (!method)
        return;
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddObject(Scripting::ScriptingWrapperFor(this));
    // Lets an exception thrown by the script be reported against this camera.
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.Invoke();
}
