#include "Runtime/Camera/Camera.h"
#include <cmath>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/CameraImageFilters.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/PersistentShadowMaps.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Camera/CameraAnimationBinding.h"
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/Camera";
constexpr int32_t kCameraTypeGame = 1;
constexpr int32_t kCameraTypeVR = 8;
constexpr float kFovEpsilon = 1e-6f;
constexpr float kMinimumFieldOfView = 1e-5f;
constexpr float kMaximumFieldOfView = 179.0f;
constexpr float kMinimumPerspectiveNear = 0.01f;
constexpr float kMinimumPlaneGap = 0.01f;
constexpr float kMinimumSensorSide = 0.1f;
// Stored fields with no use in the editor's animation window.
constexpr uint32_t kNotAnimatable = kNotAnimatableFlag;
Type gCameraType;
RuntimeStatic<dynamic_array<Camera*>> gAllCameras(kMemDynamicArray, "Managers", "AllCameras", RuntimeStaticCreation::kOnFirstUse);

ImageFilters* FindCameraImageFilters(GameObject& gameObject)
{
    Component* camera = gameObject.QueryComponentByType(Camera::GetClassType());
    return camera ? &static_cast<Camera*>(camera)->GetImageFilters() : nullptr;
}

bool IsCameraEnabled(const Component& camera)
{
    return camera.GetEnabled();
}

void InitializeCameraClass()
{
    RegisterAllowNameConversion("Camera", "is ortho graphic", "orthographic");
    SetCameraImageFiltersLookup(&FindCameraImageFilters);
    SetMainCameraClass(Camera::GetClassType(), &IsCameraEnabled);
    RegisterCameraAnimationBinding();
}

void CleanupCameraClass()
{
    SetCameraImageFiltersLookup(nullptr);
    SetMainCameraClass(nullptr, nullptr);
    UnregisterCameraAnimationBinding();
}

// NaN fails every comparison, so the range repairs below would keep it.
void ReplaceNaN(float& value, float fallback)
{
    if (std::isnan(value))
        value = fallback;
}

float ClampFieldOfView(float degrees)
{
    return degrees < kMinimumFieldOfView ? kMinimumFieldOfView : (degrees > kMaximumFieldOfView ? kMaximumFieldOfView : degrees);
}
} // namespace

const dynamic_array<Camera*>& GetAllCamerasList()
{
    return *gAllCameras;
}

Camera::Camera(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_RenderLoop = CreateRenderLoop();
    m_ShadowMapCache = PersistentShadowMaps::Create();
    gAllCameras->push_back(this);
}

// Runs on the deletion thread: the lists were left in CleanupBeforeDelete and RemoveFromManager.
Camera::~Camera()
{
    DeleteRenderLoop(m_RenderLoop);
    PersistentShadowMaps::Destroy(m_ShadowMapCache);
}

ImageFilters& Camera::GetImageFilters()
{
    return m_RenderLoop->imageFilters;
}

QUARN_IMPLEMENT_CLASS(Camera, Behaviour, 20, .isSealed = true, .initializeClass = &InitializeCameraClass,
                      .cleanupClass = &CleanupCameraClass)

void Camera::Reset()
{
    Behaviour::Reset();
    const CameraState defaults;
    const bool occlusionCulling = m_State.m_OcclusionCulling;
    const float separation = m_State.m_StereoSeparation;
    const float convergence = m_State.m_StereoConvergence;
    // Only the stored fields and the projection bookkeeping go back; runtime
    // matrices, targets and masks set by code stay.
    CameraState& s = m_State;
    s.m_ClearFlags = defaults.m_ClearFlags;
    s.m_BackGroundColor = defaults.m_BackGroundColor;
    s.m_ProjectionMatrixMode = defaults.m_ProjectionMatrixMode;
    s.m_GateFitMode = defaults.m_GateFitMode;
    s.m_SensorSize = defaults.m_SensorSize;
    s.m_LensShift = defaults.m_LensShift;
    s.m_FocalLength = defaults.m_FocalLength;
    s.m_NormalizedViewPortRect = defaults.m_NormalizedViewPortRect;
    s.m_NearClip = defaults.m_NearClip;
    s.m_FarClip = defaults.m_FarClip;
    s.m_FieldOfView = defaults.m_FieldOfView;
    s.m_Orthographic = defaults.m_Orthographic;
    s.m_OrthographicSize = defaults.m_OrthographicSize;
    s.m_Depth = defaults.m_Depth;
    s.m_CullingMask = defaults.m_CullingMask;
    s.m_RenderingPath = defaults.m_RenderingPath;
    s.m_TargetTexture = defaults.m_TargetTexture;
    s.m_TargetDisplay = defaults.m_TargetDisplay;
    s.m_TargetEye = defaults.m_TargetEye;
    s.m_HDR = defaults.m_HDR;
    s.m_AllowMSAA = defaults.m_AllowMSAA;
    s.m_AllowDynamicResolution = defaults.m_AllowDynamicResolution;
    s.m_ForceIntoRT = defaults.m_ForceIntoRT;
    s.m_OcclusionCulling = occlusionCulling;
    s.m_StereoSeparation = separation;
    s.m_StereoConvergence = convergence;
    s.m_PreVRFieldOfView = 0.0f;
    s.m_Aspect = 1.0f;
    s.m_ProjectionMatrixMode = kProjectionImplicit;
    MarkProjectionDirty();
    const GraphicsSettings* settings = GetGraphicsSettings();
    s.m_TransparencySortMode = settings ? settings->GetTransparencySortMode() : defaults.m_TransparencySortMode;
    s.m_TransparencySortAxis = settings ? settings->GetTransparencySortAxis() : defaults.m_TransparencySortAxis;
    s.m_UseGraphicsSettingsSort = true;
    s.m_OverrideScene = nullptr;
}

void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    CameraState& s = m_State;
    const CameraState defaults;
    ReplaceNaN(s.m_NearClip, defaults.m_NearClip);
    ReplaceNaN(s.m_FarClip, defaults.m_FarClip);
    ReplaceNaN(s.m_FieldOfView, defaults.m_FieldOfView);
    ReplaceNaN(s.m_OrthographicSize, defaults.m_OrthographicSize);
    ReplaceNaN(s.m_Depth, defaults.m_Depth);

    s.m_RenderingPath = s.m_RenderingPath < -1 ? -1 : (s.m_RenderingPath > 3 ? 3 : s.m_RenderingPath);
    if (!s.m_Orthographic && s.m_NearClip < kMinimumPerspectiveNear)
        s.m_NearClip = kMinimumPerspectiveNear;
    if (s.m_FarClip < s.m_NearClip + kMinimumPlaneGap)
        s.m_FarClip = s.m_NearClip + kMinimumPlaneGap;
    if (s.m_Orthographic)
    {
        s.m_ProjectionMatrixMode = kProjectionImplicit;
        s.m_ImplicitNonJitteredProjection = true;
    }
    else
    {
        if (s.m_ProjectionMatrixMode == kProjectionPhysical)
        {
            s.m_SensorSize.x = std::fmax(s.m_SensorSize.x, kMinimumSensorSide);
            s.m_SensorSize.y = std::fmax(s.m_SensorSize.y, kMinimumSensorSide);
            if (s.m_ImplicitAspect)
                ResetAspect();
            ComputeFovFromFocalLength();
        }
        if (s.m_ProjectionMatrixMode != kProjectionExplicit)
            s.m_ImplicitNonJitteredProjection = true;
    }
    s.m_FieldOfView = ClampFieldOfView(s.m_FieldOfView);
}

void Camera::AwakeFromLoad(int32_t mode)
{
    Behaviour::AwakeFromLoad(mode);
    if ((mode & kCameraAwakeKeepsSorting) == 0)
        ReinsertIntoRenderManager();
    GameObject* gameObject = GetGameObjectPtr();
    if ((mode & kCameraAwakeRegistersImageFilters) != 0 && gameObject)
        ReregisterScriptImageFilters(*gameObject, GetImageFilters());
    if (IVRDevice* device = GetIVRDevice(); device && GetStereoEnabled())
        device->AddCamera(*this);
    MarkProjectionDirty();
    if (m_State.m_ImplicitAspect)
        ResetAspect();
}

void Camera::ReinsertIntoRenderManager()
{
    if (!IsAddedToManager())
        return;
    RenderManager& manager = GetRenderManager();
    manager.RemoveCamera(*this);
    manager.AddCamera(*this);
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(*this);
    if (m_State.m_ImplicitAspect)
        ResetAspect();
    m_State.m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_State.m_LastPosition = GetPosition();
    InitPreviousWorldToClip();
}

void Camera::RemoveFromManager()
{
    GetIntermediateRendererManager().ClearRenderers(GetInstanceID(), 0);
    GetRenderManager().RemoveCamera(*this);
}

void Camera::CleanupBeforeDelete()
{
    // Destroyed while enabled and active: no deactivation took it out of the render lists.
    if (IsAddedToManager())
        GetRenderManager().RemoveCamera(*this);
    // A flare layer that outlives its camera can no longer find it to take it out.
    if (FlareManager* flares = GetFlareManager())
        flares->RemoveCamera(*this);
    m_RenderEvents.ClearAll();
    // The target goes first, so that the texture's release warns only about
    // other cameras still using it.
    if (RenderTexture* target = GetTargetTexture())
    {
        SetTargetTextureInstanceID(0);
        ResetTargetBuffers();
        m_CurrentTargetTexture = nullptr;
        target->Release();
    }
    ReleaseFrameResources();
    if (LODGroupManager* const lods = GetLODGroupManagerPtr())
        lods->RemoveCamera(GetInstanceID());
    if (GetInstanceID() != 0)
        GetIntermediateRendererManager().DropCameraList(GetInstanceID());
    dynamic_array<Camera*>& all = *gAllCameras;
    for (uint64_t i = 0; i < all.size(); ++i)
    {
        if (all[i] != this)
            continue;
        all[i] = all.back();
        all.pop_back();
        break;
    }
    // Last: the component leaves its game object here.
    Behaviour::CleanupBeforeDelete();
}

void Camera::SetDepthTextures(RenderTexture* depth, RenderTexture* depthNormals, RenderTexture* odsWorld)
{
    m_DepthTexture = depth;
    m_DepthNormalsTexture = depthNormals;
    m_ODSWorldTexture = odsWorld;
}

void Camera::ReleaseFrameResources()
{
    ReleaseRenderLoopContext(*m_RenderLoop);
    RenderBufferManager* pool = GetRenderBufferManager();
    for (RenderTexture** texture : {&m_DepthTexture, &m_DepthNormalsTexture, &m_ODSWorldTexture})
    {
        if (*texture && pool)
            pool->ReleaseTempBuffer(*texture);
        *texture = nullptr;
    }
    if (!GetStereoEnabled())
        PersistentShadowMaps::Clear(m_ShadowMapCache);
}

void Camera::SetTargetEye(int32_t eyeMask)
{
    if (eyeMask == m_State.m_TargetEye)
        return;
    m_State.m_TargetEye = eyeMask;
    IVRDevice* device = GetIVRDevice();
    if (!device)
        return;
    if (eyeMask != 0)
        device->AddCamera(*this);
    else
        device->RemoveCamera(*this);
}

RenderTexture* Camera::GetTargetTexture() const
{
    return m_State.m_TargetTexture.Resolve();
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurfaceBase* colors[1] = {nullptr};
    RenderSurfaceBase* depth = nullptr;
    RenderTexture::CreateIfNeeded(texture);
    if (texture)
    {
        colors[0] = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
    }
    else if (IsGfxDeviceCreated())
    {
        colors[0] = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    SetTargetBuffers(texture, 1, colors, depth, nullptr);
    m_ExplicitTargetBuffers = false;
}

void Camera::SetTargetBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The target texture stays: only the surfaces change, so the camera keeps its render list.
    CameraState& s = m_State;
    for (int32_t i = 0; i < kMaxCameraColorSurfaces; ++i)
    {
        s.m_TargetColorSurfaces[i] = i == 0 ? color : nullptr;
        s.m_TargetColorTextures[i] = nullptr;
    }
    s.m_TargetColorSurfaceCount = 1;
    s.m_TargetDepthSurface = depth;
    m_ExplicitTargetBuffers = color != nullptr || depth != nullptr;
    if (s.m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetTargetBuffers(RenderTexture* texture, int32_t colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                              RenderTexture* const* owners)
{
    CameraState& s = m_State;
    const int32_t count = colorCount < 1 ? 1 : (colorCount > kMaxCameraColorSurfaces ? kMaxCameraColorSurfaces : colorCount);
    const int32_t textureID = texture ? texture->GetInstanceID() : 0;
    if (textureID == s.m_TargetTexture.GetInstanceID())
    {
        bool same = texture != nullptr;
        if (!same)
        {
            same = count == s.m_TargetColorSurfaceCount && depth == s.m_TargetDepthSurface;
            for (int32_t i = 0; same && i < count; ++i)
                same = (colors ? colors[i] : nullptr) == s.m_TargetColorSurfaces[i];
        }
        if (same)
            return;
    }

    const bool added = IsAddedToManager();
    RenderManager& manager = GetRenderManager();
    const bool current = added && manager.GetCurrentCamera() == this;
    const bool hadTarget = added && (GetTargetTexture() != nullptr || s.m_TargetColorTextures[0] != nullptr);

    s.m_TargetTexture.SetInstanceID(textureID);
    m_CurrentTargetTexture = texture;
    for (int32_t i = 0; i < kMaxCameraColorSurfaces; ++i)
    {
        s.m_TargetColorSurfaces[i] = i < count && colors ? colors[i] : nullptr;
        s.m_TargetColorTextures[i] = i < count && owners ? owners[i] : nullptr;
    }
    s.m_TargetColorSurfaceCount = count;
    s.m_TargetDepthSurface = depth;
    m_ExplicitTargetBuffers = true;

    if (s.m_ImplicitAspect)
        ResetAspect();
    if (!added)
        return;
    const bool hasNewTarget = texture != nullptr || s.m_TargetColorTextures[0] != nullptr;
    // A camera being rendered keeps its place: its stack takes the new target.
    if ((m_IsRendering || current || hadTarget || m_IsStandaloneRendering) && hasNewTarget)
        return;
    manager.RemoveCamera(*this);
    manager.AddCamera(*this);
}

void Camera::SetNear(float value)
{
    m_State.m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_State.m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_State.m_OrthographicSize = size;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    if (m_State.m_Orthographic == orthographic)
        return;
    m_State.m_ProjectionMatrixMode = kProjectionImplicit;
    m_State.m_Orthographic = orthographic;
    MarkProjectionDirty();
}

bool Camera::GetStereoEnabled() const
{
    const IVRDevice* device = GetIVRDevice();
    if (!device || !device->GetActive() || m_State.m_TargetEye == 0)
        return false;
    if (IsWorldPlaying() || m_State.m_CameraType != kCameraTypeVR)
        return GetTargetTexture() == nullptr || m_StereoEyeRendering;
    return true;
}

bool Camera::IsFovControlledByVR() const
{
    const IVRDevice* device = GetIVRDevice();
    if (!device || !device->HasDeviceFieldOfView() || !GetStereoEnabled())
        return false;
    return m_State.m_CameraType == kCameraTypeVR || (m_State.m_CameraType == kCameraTypeGame && IsWorldPlaying());
}

float Camera::GetFov() const
{
    if (!IsFovControlledByVR())
        return m_State.m_FieldOfView;
    const float dictated = GetIVRDevice()->GetFieldOfView();
    if (dictated != m_State.m_FieldOfView)
    {
        m_State.m_PreVRFieldOfView = m_State.m_FieldOfView;
        m_State.m_FieldOfView = dictated;
    }
    return dictated;
}

void Camera::RestoreFovAfterVR()
{
    const float remembered = m_State.m_PreVRFieldOfView;
    if (std::fabs(remembered) < kFovEpsilon)
        return;
    m_State.m_PreVRFieldOfView = 0.0f;
    SetFov(remembered);
}

void Camera::UpdateVelocity()
{
    const TimeManager* time = GetTimeManagerPtr();
    const Vector3f position = GetPosition();
    m_State.m_Velocity = (position - m_State.m_LastPosition) * (time ? time->GetInverseDeltaTime() : 0.0f);
    m_State.m_LastPosition = position;
}

void Camera::SetFov(float degrees)
{
    if (IsFovControlledByVR())
    {
        const core::string message =
            Format("Cannot set field of view on camera with name '%s' while VR is enabled.", GetName());
        LogEntry entry = MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kSourceFile, __LINE__);
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
        return;
    }
    const float clamped = ClampFieldOfView(degrees);
    if (clamped != m_State.m_FieldOfView)
        m_State.m_FieldOfView = clamped;
    MarkProjectionDirty();
    if (m_State.m_ProjectionMatrixMode == kProjectionPhysical)
    {
        m_State.m_FocalLength = m_State.m_SensorSize.y * 0.5f / std::tan(clamped * 0.017453292f * 0.5f);
        ApplyGateFit();
    }
}

template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    Behaviour::Transfer(transfer);
    CameraState& s = m_State;
    if constexpr (TransferFunction::IsRemapping())
    {
        transfer.Transfer(s.m_TargetTexture, "m_TargetTexture");
        return;
    }
    transfer.Transfer(s.m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(s.m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(s.m_ProjectionMatrixMode, "m_projectionMatrixMode");
    transfer.Transfer(s.m_GateFitMode, "m_GateFitMode");
    transfer.Align();
    transfer.Transfer(s.m_SensorSize, "m_SensorSize");
    transfer.Transfer(s.m_LensShift, "m_LensShift");
    transfer.Transfer(s.m_FocalLength, "m_FocalLength", kNotAnimatable);
    transfer.Transfer(s.m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(s.m_NearClip, "near clip plane");
    transfer.Transfer(s.m_FarClip, "far clip plane");
    transfer.Transfer(s.m_FieldOfView, "field of view", kNotAnimatable);
    transfer.Transfer(s.m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(s.m_OrthographicSize, "orthographic size");
    transfer.Transfer(s.m_Depth, "m_Depth");
    transfer.Transfer(s.m_CullingMask, "m_CullingMask");
    transfer.Transfer(s.m_RenderingPath, "m_RenderingPath", kNotAnimatable);
    transfer.Transfer(s.m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(s.m_TargetDisplay, "m_TargetDisplay", kNotAnimatable);
    transfer.Transfer(s.m_TargetEye, "m_TargetEye");
    transfer.Transfer(s.m_HDR, "m_HDR");
    transfer.Transfer(s.m_AllowMSAA, "m_AllowMSAA");
    transfer.Transfer(s.m_AllowDynamicResolution, "m_AllowDynamicResolution", kNotAnimatable);
    transfer.Transfer(s.m_ForceIntoRT, "m_ForceIntoRT");
    transfer.Transfer(s.m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    // Stored in this order although memory keeps them the other way round.
    transfer.Transfer(s.m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(s.m_StereoSeparation, "m_StereoSeparation");
}

IMPLEMENT_OBJECT_TRANSFER(Camera)
