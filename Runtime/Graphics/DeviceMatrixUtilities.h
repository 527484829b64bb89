#pragma once
// Putting the graphics device into a known matrix state: pixel-space and
// full-screen orthographic projections, scoped save and restore of its view
// and projection and of its stereo state, the frustum planes it hands to
// shaders, and projecting points between world and screen.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

class GfxDevice;
struct ShaderKeywordSet;

// Projection = orthographic over the rectangle with depth -1..100; the view
// becomes identity when asked.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity);
// World identity; each eye an orthographic 0..1 projection and an identity view.
void LoadFullScreenOrthoMatrixStereo(GfxDevice& device, float nearPlane, float farPlane);
void SetViewportFromRect(const Rectf& rect);
// The display's full rectangle as viewport and pixel matrix (identity view).
void SetupScreenPixelMatrix(int32_t display);

// The device's clip matrix (device projection x view) as its six built-in
// frustum planes, marked changed.
void UpdateDeviceFrustumPlanes(GfxDevice& device);

// Saves the device's view and projection; puts back projection, then view,
// then the frustum planes.
class DeviceViewProjMatricesState
{
public:
    explicit DeviceViewProjMatricesState(GfxDevice& device);
    ~DeviceViewProjMatricesState();
    DeviceViewProjMatricesState(const DeviceViewProjMatricesState&) = delete;
    DeviceViewProjMatricesState& operator=(const DeviceViewProjMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// With single-pass stereo on, pushes the device's stereo state for the
// scope; otherwise does nothing.
class StereoStateScope
{
public:
    explicit StereoStateScope(GfxDevice& device);
    ~StereoStateScope();
    StereoStateScope(const StereoStateScope&) = delete;
    StereoStateScope& operator=(const StereoStateScope&) = delete;

    bool IsPushed() const { return m_Pushed; }

private:
    GfxDevice& m_Device;
    bool m_Pushed;
};

// The world point on the screen (z the distance in front of the camera);
// false with (0, 0, 0) for a point on the camera plane.
bool ProjectPointToScreen(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& viewProjection, const Rectf& viewport,
                          Vector3f& out);
// The screen point (z the distance) in world space; false with (0, 0, 0)
// when it cannot be unprojected.
bool UnprojectScreenPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& inverseViewProjection,
                          const RectInt& viewport, Vector3f& out);

// The billboard keyword and camera values for the device's current camera,
// facing the camera position when the current quality level asks for it.
void SetupBillboardState(GfxDevice& device, ShaderKeywordSet& keywords);
