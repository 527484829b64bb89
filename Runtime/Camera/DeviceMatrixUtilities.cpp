/*
 * Puts projection, view and viewport state on the graphics device, and converts points between
 * world and screen space. The pixel and full-screen helpers overwrite the current matrices, so
 * code that needs the old ones back wraps them in a scope object, whose constructor saves and
 * whose destructor restores. The frustum planes are derived from whatever matrices the device
 * holds at that moment, so they have to be updated after the matrices are set, as the
 * view-projection scope does when it ends.
 */
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Billboard/BillboardBatchManager.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/RectRounding.h"
#include "Runtime/Math/Vector4.h"

namespace
{
constexpr float kPixelMatrixNear = -1.0f;
constexpr float kPixelMatrixFar = 100.0f;
constexpr float kProjectEpsilon = 1e-7f;
// The built-in vectors holding the six clip planes.
constexpr int kFrustumPlanesFirstVector = 90;

// Treats p as a point with w = 1, so column 3, the translation, is added unscaled. Row 3 gives the
// clip-space w.
float DeviceMatrixRowDot(const Matrix4x4f& m, int row, const Vector3f& p)
{
    return m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
}
} // namespace

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity)
{
    // A rectangle without area has no orthographic projection (it would divide
    // by zero): the previous projection stays.
    if (rect.width != 0.0f && rect.height != 0.0f)
    {
        // The far edges are sums: x = 10 with width 200 spans 10 to 210. A negative size passes
        // the test above and swaps the two edges, which mirrors that axis.
        Matrix4x4f projection;
        projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, kPixelMatrixNear, kPixelMatrixFar);
        device.SetProjectionMatrix(projection);
    }
    // Runs even when the rectangle was rejected, so the view can be reset while the old projection
    // stays.
    if (setViewIdentity)
        device.SetViewMatrix(Matrix4x4f::identity);
}

void LoadFullScreenOrthoMatrixStereo(GfxDevice& device, float nearPlane, float farPlane)
{
    device.SetWorldMatrix(Matrix4x4f::identity);
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        device.SetStereoMatrix(eye, kStereoMatrixProjection, projection);
        device.SetStereoMatrix(eye, kStereoMatrixView, Matrix4x4f::identity);
    }
}

void SetViewportFromRect(const Rectf& rect)
{
    GetGfxDevice().SetViewport(RoundRectfToRectInt(rect));
}

void SetupScreenPixelMatrix(int32_t display)
{
    const Rectf rect = GetScreenManager().GetDisplayRect(display);
    SetViewportFromRect(rect);
    LoadPixelMatrix(rect, GetGfxDevice(), true);
}

void UpdateDeviceFrustumPlanes(GfxDevice& device)
{
    // Starts as a copy of the projection and becomes its product with the view, so the planes lie
    // in the space the view matrix transforms from.
    Matrix4x4f clip = device.GetDeviceProjectionMatrix();
    MultiplyMatrices4x4(clip, device.GetViewMatrix());
    Plane planes[kFrustumPlaneCount];
    ExtractProjectionPlanes(clip, planes);
    GfxBuiltinParams& builtins = device.GetBuiltinParamsForWrite();
    // Plane i goes to vector 90 + i, with the normal in xyz and the distance in w.
    for (int i = 0; i < kFrustumPlaneCount; ++i)
        builtins.vectors[kFrustumPlanesFirstVector + i] =
            Vector4f(planes[i].m_Normal.x, planes[i].m_Normal.y, planes[i].m_Normal.z, planes[i].m_Distance);
    builtins.dirty = true;
}

DeviceViewProjMatricesState::DeviceViewProjMatricesState(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceViewProjMatricesState::~DeviceViewProjMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    // Must come last: the planes are computed from the two matrices restored just above.
    UpdateDeviceFrustumPlanes(m_Device);
}

// The decision to push is remembered, so the destructor pops exactly when a push was made, even if
// the stereo mode changes inside the scope.
StereoStateScope::StereoStateScope(GfxDevice& device) : m_Device(device), m_Pushed(device.GetStereoSupport().GetSinglePassStereoMode() != 0)
{
    if (m_Pushed)
        m_Device.PushStereoMatrices();
}

StereoStateScope::~StereoStateScope()
{
    if (m_Pushed)
        m_Device.PopStereoMatrices();
}

bool ProjectPointToScreen(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& viewProjection, const Rectf& viewport,
                          Vector3f& out)
{
    // Only the size of w is tested. A negative w passes, so a true result does not by itself put
    // the point in front of the camera.
    const float w = DeviceMatrixRowDot(viewProjection, 3, point);
    // Written so that a NaN fails too.
    if (!(std::fabs(w) > kProjectEpsilon))
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const float invW = 1.0f / w;
    // Maps -1..1 to the viewport: a clip x of 1 with w = 2 gives 0.5, which in a viewport 800 wide
    // starting at 0 becomes 1.5 * 800 * 0.5 = 600.
    out.x = (DeviceMatrixRowDot(viewProjection, 0, point) * invW + 1.0f) * viewport.width * 0.5f + viewport.x;
    out.y = (DeviceMatrixRowDot(viewProjection, 1, point) * invW + 1.0f) * viewport.height * 0.5f + viewport.y;
    // Depth is measured along the camera's negative z axis: an offset of (0, 0, -5) from an
    // unrotated camera gives 5, and points behind it come out negative.
    out.z = -Dot(point - cameraToWorld.GetPosition(), cameraToWorld.GetAxisZ());
    return true;
}

bool UnprojectScreenPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& inverseViewProjection,
                          const RectInt& viewport, Vector3f& out)
{
    return CameraUnProject(screen, cameraToWorld, inverseViewProjection, viewport, out);
}

void SetupBillboardState(GfxDevice& device, ShaderKeywordSet& keywords)
{
    const QualitySettings* quality = GetQualitySettings();
    const bool faceCameraPosition = quality && quality->GetCurrent().billboardsFaceCameraPosition;
    GfxBuiltinParams& params = device.GetBuiltinParamsForWrite();
    // The position comes from the inverse view matrix in the built-in parameters, so that matrix
    // has to be current before this call.
    const Vector3f cameraPosition = params.matrices[kBuiltinMatrixInvView].GetPosition();
    SetBillboardShaderParams(keywords, params, faceCameraPosition, device.GetViewMatrix(), cameraPosition);
}
