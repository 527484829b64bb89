#include "Runtime/Camera/Camera.h"
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/CameraImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/Camera";
constexpr float kMinimumFieldOfView = 1e-5f;
constexpr float kMaximumFieldOfView = 179.0f;
constexpr float kHomogeneousEpsilon = 1e-7f;
constexpr float kDistanceEpsilon = 1e-6f;
// The far point of a perspective ray lies this far beyond the near plane.
constexpr float kRayFarPointDistance = 1000.0f;
Type gCameraType;

Vector4f Multiply(const Matrix4x4f& m, const Vector4f& v)
{
    return Vector4f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z + m.Get(0, 3) * v.w,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z + m.Get(1, 3) * v.w,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z + m.Get(2, 3) * v.w,
                    m.Get(3, 0) * v.x + m.Get(3, 1) * v.y + m.Get(3, 2) * v.z + m.Get(3, 3) * v.w);
}

void LogCameraError(const char* message, const Camera& camera, int line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kSourceFile, line);
    entry.instanceID = camera.GetInstanceID();
    SubmitLogEntry(entry);
}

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
    SetCameraImageFiltersLookup(&FindCameraImageFilters);
    SetMainCameraClass(Camera::GetClassType(), &IsCameraEnabled);
}

void CleanupCameraClass()
{
    SetCameraImageFiltersLookup(nullptr);
    SetMainCameraClass(nullptr, nullptr);
}
} // namespace

Camera::Camera(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

Camera::~Camera()
{
    // Only a camera that never went through its clean-up is still listed.
    if (IsAddedToManager())
        GetRenderManager().RemoveCamera(*this);
}

void Camera::CleanupBeforeDelete()
{
    // The render manager and the intermediate lists are main-thread state.
    GetRenderManager().RemoveCamera(*this);
    if (GetInstanceID() != 0)
        GetIntermediateRendererManager().DropCameraList(GetInstanceID());
    Behaviour::CleanupBeforeDelete();
}

const Type* Camera::GetClassType()
{
    return &gCameraType;
}

const Type* Camera::GetType() const
{
    return &gCameraType;
}

void Camera::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gCameraType, Behaviour::GetClassType(), "Camera", "", 20, sizeof(Camera), false, true);
    desc.init.factory = &ProduceObjectOfClass<Camera>;
    desc.init.moduleName = moduleName;
    desc.initializeClass = &InitializeCameraClass;
    desc.cleanupClass = &CleanupCameraClass;
    RegisterRuntimeType(desc);
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(*this);
}

void Camera::RemoveFromManager()
{
    GetRenderManager().RemoveCamera(*this);
}

void Camera::SetTargetBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    m_TargetColorBuffer = color;
    m_TargetDepthBuffer = depth;
}

void Camera::SetPixelViewport(float width, float height)
{
    m_ViewportWidth = width;
    m_ViewportHeight = height;
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ExplicitAspect = true;
    m_ProjectionStale = true;
}

void Camera::ResetAspect()
{
    m_ExplicitAspect = false;
    UpdateAspectFromViewport();
}

void Camera::UpdateAspectFromViewport()
{
    if (m_ExplicitAspect)
        return;
    m_Aspect = m_ViewportHeight == 0.0f ? 1.0f : m_ViewportWidth / m_ViewportHeight;
    m_ProjectionStale = true;
}

void Camera::SetNear(float value)
{
    m_NearClip = value;
    m_ProjectionStale = true;
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    m_ProjectionStale = true;
}

void Camera::SetFov(float degrees)
{
    // No VR device reports stereo rendering in this build, so the value is always the camera's own.
    const float clamped = degrees < kMinimumFieldOfView ? kMinimumFieldOfView : degrees > kMaximumFieldOfView ? kMaximumFieldOfView : degrees;
    if (clamped == m_FieldOfView)
        return;
    m_FieldOfView = clamped;
    m_ProjectionStale = true;
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    m_ProjectionStale = true;
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    m_ProjectionStale = true;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    m_ProjectionStale = true;
}

Object* Camera::GetTargetTexture() const
{
    return m_TargetTexture.Resolve();
}

void Camera::SetPixelRect(const Rectf& rect)
{
    m_PixelRect = rect;
    m_HasPixelRect = true;
}

int32_t Camera::GetDefaultColorFormat(bool hdr)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t hdrFormat = hdr ? caps.GetDefaultFormat(kDefaultFormatHDR) : 0u;
    return static_cast<int32_t>(hdrFormat != 0 ? hdrFormat : caps.GetDefaultFormat(kDefaultFormatLDR));
}

Rectf Camera::GetScreenViewportRect() const
{
    if (m_HasPixelRect)
        return m_PixelRect;
    // Without render textures in this build the target is the screen.
    const ScreenManager* screen = GetScreenManagerPtr();
    const Rectf target(0.0f, 0.0f, screen ? static_cast<float>(screen->GetWidth()) : 0.0f,
                       screen ? static_cast<float>(screen->GetHeight()) : 0.0f);
    const Rectf& n = m_NormalizedViewPortRect;
    float x = target.x + target.width * n.x;
    float y = target.y + target.height * n.y;
    float right = x + target.width * n.width;
    float top = y + target.height * n.height;
    x = std::fmax(x, target.x);
    y = std::fmax(y, target.y);
    right = std::fmin(right, target.GetXMax());
    top = std::fmin(top, target.y + target.height);
    return Rectf(x, y, std::fmax(right - x, 0.0f), std::fmax(top - y, 0.0f));
}

Rectf Camera::GetNormalizedViewportRectForTarget() const
{
    const Rectf& n = m_NormalizedViewPortRect;
    const float x = std::fmin(std::fmax(n.x, 0.0f), 1.0f);
    const float y = std::fmin(std::fmax(n.y, 0.0f), 1.0f);
    const float right = std::fmin(std::fmax(n.x + n.width, x), 1.0f);
    const float top = std::fmin(std::fmax(n.y + n.height, y), 1.0f);
    return Rectf(x, y, right - x, top - y);
}

Vector3f Camera::GetPosition() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    return transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Matrix4x4f Camera::GetWorldToCameraMatrix() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    Matrix4x4f result;
    result.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    if (transform)
        MultiplyMatrices4x4(result, transform->GetWorldToLocalMatrix());
    return result;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f result = Matrix4x4f::identity;
    InvertGeneralMatrix(GetWorldToCameraMatrix(), result);
    return result;
}

Matrix4x4f Camera::GetProjectionMatrix() const
{
    float aspect = m_Aspect;
    if (!m_ExplicitAspect)
    {
        const Rectf rect = GetScreenViewportRect();
        if (rect.height > 0.0f)
            aspect = rect.width / rect.height;
    }
    Matrix4x4f projection;
    if (m_Orthographic)
        projection.SetOrtho(-m_OrthographicSize * aspect, m_OrthographicSize * aspect, -m_OrthographicSize, m_OrthographicSize,
                            m_NearClip, m_FarClip);
    else
        projection.SetPerspective(m_FieldOfView, aspect, m_NearClip, m_FarClip);
    return projection;
}

Matrix4x4f Camera::GetWorldToClipMatrix() const
{
    Matrix4x4f result = GetProjectionMatrix();
    MultiplyMatrices4x4(result, GetWorldToCameraMatrix());
    return result;
}

CameraViewport RoundCameraViewport(const Rectf& rect)
{
    CameraViewport viewport;
    viewport.x = static_cast<int32_t>(std::floor(rect.x + 0.5f));
    viewport.y = static_cast<int32_t>(std::floor(rect.y + 0.5f));
    viewport.width = static_cast<int32_t>(std::trunc(rect.x + rect.width + 0.5f)) - viewport.x;
    viewport.height = static_cast<int32_t>(std::trunc(rect.y + rect.height + 0.5f)) - viewport.y;
    return viewport;
}

bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const CameraViewport& viewport, Vector3f& out)
{
    out = Vector3f(0.0f, 0.0f, 0.0f);
    const float ndcX = 2.0f * (screen.x - static_cast<float>(viewport.x)) / static_cast<float>(viewport.width) - 1.0f;
    const float ndcY = 2.0f * (screen.y - static_cast<float>(viewport.y)) / static_cast<float>(viewport.height) - 1.0f;
    const Vector4f world = Multiply(clipToWorld, Vector4f(ndcX, ndcY, 0.95f, 1.0f));
    // Written so that a NaN (an empty viewport) fails too rather than yielding a NaN point.
    if (!(std::fabs(world.w) > kHomogeneousEpsilon))
        return false;
    const Vector3f q(world.x / world.w, world.y / world.w, world.z / world.w);
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f forward = cameraToWorld.GetAxisZ();
    const float u = Dot(q - position, -forward);
    if (!(std::fabs(u) >= kDistanceEpsilon))
        return false;
    const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f || clipToWorld.Get(3, 2) != 0.0f ||
                             clipToWorld.Get(3, 3) != 1.0f;
    out = perspective ? position + (q - position) * (screen.z / u) : q + forward * (u - screen.z);
    return true;
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, CameraEye) const
{
    // Eyes 0 and 1 would take the VR device's matrices; none is in this build.
    const Vector4f clip = Multiply(GetWorldToClipMatrix(), Vector4f(point, 1.0f));
    if (std::fabs(clip.w) <= kHomogeneousEpsilon)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const CameraViewport viewport = RoundCameraViewport(GetScreenViewportRect());
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    return Vector3f((clip.x / clip.w + 1.0f) * static_cast<float>(viewport.width) * 0.5f + static_cast<float>(viewport.x),
                    (clip.y / clip.w + 1.0f) * static_cast<float>(viewport.height) * 0.5f + static_cast<float>(viewport.y),
                    Dot(point - cameraToWorld.GetPosition(), -cameraToWorld.GetAxisZ()));
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point, CameraEye) const
{
    const CameraViewport viewport = RoundCameraViewport(GetScreenViewportRect());
    Matrix4x4f clipToWorld = Matrix4x4f::identity;
    InvertGeneralMatrix(GetWorldToClipMatrix(), clipToWorld);
    Vector3f world;
    if (CameraUnProject(point, GetCameraToWorldMatrix(), clipToWorld, viewport, world))
        return world;
    const core::string message = Format("Screen position out of view frustum (screen pos %f, %f, %f) (Camera rect %d %d %d %d)",
                                        point.x, point.y, point.z, viewport.x, viewport.y, viewport.width, viewport.height);
    LogCameraError(message.c_str(), *this, __LINE__);
    return Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf rect = GetScreenViewportRect();
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

Ray Camera::ScreenPointToRay(float x, float y, CameraEye) const
{
    const CameraViewport viewport = RoundCameraViewport(GetScreenViewportRect());
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Matrix4x4f clipToWorld = Matrix4x4f::identity;
    InvertGeneralMatrix(GetWorldToClipMatrix(), clipToWorld);
    Vector3f origin, far;
    bool ok = CameraUnProject(Vector3f(x, y, m_NearClip), cameraToWorld, clipToWorld, viewport, origin);
    Vector3f direction = -cameraToWorld.GetAxisZ();
    if (ok && !m_Orthographic)
    {
        ok = CameraUnProject(Vector3f(x, y, m_NearClip + kRayFarPointDistance), cameraToWorld, clipToWorld, viewport, far);
        direction = far - origin;
    }
    if (ok)
        return Ray(origin, Normalize(direction));
    if (viewport.x > 0 || viewport.y > 0 || viewport.width > 0 || viewport.height > 0)
    {
        const core::string message = Format("Screen position out of view frustum (screen pos %f, %f) (Camera rect %d %d %d %d)", x, y,
                                            viewport.x, viewport.y, viewport.width, viewport.height);
        LogCameraError(message.c_str(), *this, __LINE__);
    }
    return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
}

// No physics module reaches the camera in this build: nothing is ever hit.
GameObject* Camera::RaycastTry(const Camera&, const Ray&, float, int32_t)
{
    return nullptr;
}

GameObject* Camera::RaycastTry2D(const Camera&, const Ray&, float, int32_t)
{
    return nullptr;
}

template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
}

IMPLEMENT_OBJECT_TRANSFER(Camera)
