#pragma once
// A camera: the buffers it renders into (null: the default target), its
// clip planes, field of view or orthographic size, viewport within its
// target, masks and clear flags, and the conversions between screen,
// viewport and world space. An enabled, active camera is in the render
// manager's camera list. Its aspect ratio is kept from its pixel viewport
// unless set explicitly. No VR device and no physical lens are in this build.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

class GameObject;
struct Ray;
struct RenderSurfaceBase;

// The eye of a conversion: 0 left, 1 right, 2 mono (the camera's own matrices).
enum CameraEye : int32_t
{
    kCameraEyeLeft = 0,
    kCameraEyeRight = 1,
    kCameraEyeMono = 2,
};

class Camera : public Behaviour
{
public:
    explicit Camera(MemLabelId label = kMemCamera, ObjectCreationMode mode = kCreateUnregistered);
    ~Camera() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    // Leaves the render manager and drops the camera's intermediate list.
    void CleanupBeforeDelete() override;

    RenderSurfaceBase* GetTargetColorBuffer() const { return m_TargetColorBuffer; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    void SetTargetBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    // Renders into the default target again.
    void ResetTargetBuffers() { SetTargetBuffers(nullptr, nullptr); }

    void SetPixelViewport(float width, float height);
    // An explicit aspect stays until ResetAspect.
    void SetAspect(float aspect);
    void ResetAspect();
    float GetAspect() const { return m_Aspect; }
    bool IsAspectExplicit() const { return m_ExplicitAspect; }
    // The aspect from the pixel viewport (1 for a height of 0), unless explicit.
    void UpdateAspectFromViewport();

    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }
    void SetNear(float value);
    void SetFar(float value);
    float GetFov() const { return m_FieldOfView; }
    // Clamped to [1e-5, 179] degrees.
    void SetFov(float degrees);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    // Unclamped.
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth) { m_Depth = depth; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    int32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(int32_t flags) { m_ClearFlags = flags; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // Always 0 on this platform, whatever was stored.
    int32_t GetTargetDisplay() const { return 0; }
    int32_t GetStoredTargetDisplay() const { return m_TargetDisplay; }
    // The resolved target texture, or null.
    Object* GetTargetTexture() const;
    void SetTargetTextureInstanceID(int32_t instanceID) { m_TargetTexture = PPtr<Object>::FromInstanceID(instanceID); }
    // Whether the implicit projection must be rebuilt before its next use.
    bool IsProjectionStale() const { return m_ProjectionStale; }

    // The pixel rectangle within the target (target texture, else the
    // screen), clipped to it; floats, unrounded.
    Rectf GetScreenViewportRect() const;
    // A pixel rectangle given outright replaces the one from the normalized
    // viewport, unclipped, until cleared.
    void SetPixelRect(const Rectf& rect);
    void ClearPixelRect() { m_HasPixelRect = false; }

    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetAllowDynamicResolution() const { return m_AllowDynamicResolution; }
    void SetAllowDynamicResolution(bool allow) { m_AllowDynamicResolution = allow; }
    // Whether the camera renders for the VR device (none in this build, so only when set).
    bool GetStereoEnabled() const { return m_StereoEnabled; }
    void SetStereoEnabled(bool stereo) { m_StereoEnabled = stereo; }
    // Set while the camera renders.
    bool IsRendering() const { return m_IsRendering; }
    void SetRendering(bool rendering) { m_IsRendering = rendering; }
    // The normalized viewport clipped to 0..1, as it falls on a target texture.
    Rectf GetNormalizedViewportRectForTarget() const;
    // The colour format the camera renders in for the HDR setting: the
    // device's default HDR format when it has one, else its default format.
    static int32_t GetDefaultColorFormat(bool hdr);
    Matrix4x4f GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    Matrix4x4f GetProjectionMatrix() const;
    Matrix4x4f GetWorldToClipMatrix() const;
    Vector3f GetPosition() const;

    Vector3f WorldToScreenPoint(const Vector3f& point, CameraEye eye = kCameraEyeMono) const;
    // The screen point's z is the distance in front of the camera.
    Vector3f ScreenToWorldPoint(const Vector3f& point, CameraEye eye = kCameraEyeMono) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Ray ScreenPointToRay(float x, float y, CameraEye eye = kCameraEyeMono) const;

    ImageFilters& GetImageFilters() { return m_ImageFilters; }

    // The game object hit first from the ray through the camera's scene.
    static GameObject* RaycastTry(const Camera& camera, const Ray& ray, float distance, int32_t layerMask);
    static GameObject* RaycastTry2D(const Camera& camera, const Ray& ray, float distance, int32_t layerMask);

    DECLARE_OBJECT_TRANSFER();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    RenderSurfaceBase* m_TargetColorBuffer = nullptr;
    RenderSurfaceBase* m_TargetDepthBuffer = nullptr;
    float m_ViewportWidth = 0.0f;
    float m_ViewportHeight = 0.0f;
    float m_Aspect = 1.0f;
    bool m_ExplicitAspect = false;

    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_FieldOfView = 60.0f;
    float m_OrthographicSize = 5.0f;
    bool m_Orthographic = false;
    bool m_ProjectionStale = true;
    float m_Depth = 0.0f;
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    int32_t m_ClearFlags = 1;
    Rectf m_NormalizedViewPortRect{0.0f, 0.0f, 1.0f, 1.0f};
    PPtr<Object> m_TargetTexture;
    int32_t m_TargetDisplay = 0;
    ImageFilters m_ImageFilters;
    Rectf m_PixelRect;
    bool m_HasPixelRect = false;
    bool m_HDR = false;
    bool m_AllowDynamicResolution = false;
    bool m_StereoEnabled = false;
    bool m_IsRendering = false;
};

// The integer viewport of the world conversions: the pixel rectangle rounded
// as x' = floor(x + 0.5), width' = trunc(x + width + 0.5) - x' (y likewise).
struct CameraViewport
{
    int32_t x, y, width, height;
};
CameraViewport RoundCameraViewport(const Rectf& rect);

// Screen point (x, y) at distance d in front of the camera to world space;
// false (and (0, 0, 0)) when the point cannot be unprojected.
bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const CameraViewport& viewport, Vector3f& out);
