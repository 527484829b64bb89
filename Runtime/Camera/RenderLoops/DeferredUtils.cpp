/*
 * Draws a viewport rectangle as a single immediate-mode quad whose texture coordinates carry each
 * corner's world position, and reports whether a camera's target is floating point. The device's
 * single-pass stereo mode decides whether the quad goes out once under the caller's matrices or
 * once per eye. For eyes 0 and 1 a scope object swaps in matrices that map 0..1 to the viewport
 * and restores the stereo state afterwards; for other eye values the caller must already have such
 * a projection set.
 */
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

namespace
{
constexpr uint32_t kNoPassApplied = 0xFFFFFFFFu;
// Vertices lie at z = -depth, so depths from -1 to 100 fall between these planes: a quad at depth
// 0 is still inside, one at 150 is beyond the far plane.
constexpr float kEyeQuadNear = -1.0f;
constexpr float kEyeQuadFar = 100.0f;

// The eye alone, drawn in viewport units; the stereo state comes back when the scope ends.
class EyeQuadScope
{
public:
    // The old mask is read in the initializer list, before the body narrows it to one eye: eye 0
    // gives mask 1, eye 1 gives mask 2.
    EyeQuadScope(GfxDevice& device, int32_t eye) : m_Device(device), m_PreviousMask(device.GetStereoActiveEyeMask())
    {
        m_Device.PushStereoMatrices();
        m_Device.SetStereoActiveEyeMask(1 << eye);
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, kEyeQuadNear, kEyeQuadFar);
        m_Device.SetStereoMatrix(eye, kStereoMatrixProjection, ortho);
        m_Device.SetStereoMatrix(eye, kStereoMatrixView, Matrix4x4f::identity);
        m_Device.SetWorldMatrix(Matrix4x4f::identity);
    }
    ~EyeQuadScope()
    {
        m_Device.PopStereoMatrices();
        m_Device.SetStereoActiveEyeMask(m_PreviousMask);
    }
    EyeQuadScope(const EyeQuadScope&) = delete;
    EyeQuadScope& operator=(const EyeQuadScope&) = delete;

private:
    GfxDevice& m_Device;
    int32_t m_PreviousMask;
};

void DrawQuadCorners(GfxDevice& device, const Camera& camera, uint32_t channels, const Rectf& rect, CameraEye eye, float depth)
{
    const float corners[4][2] = {
        {rect.x, rect.y}, {rect.x, rect.y + rect.height}, {rect.x + rect.width, rect.y + rect.height}, {rect.x + rect.width, rect.y}};
    // Without an applied pass the all-ones marker must not reach the device as a channel mask, so
    // 0 is passed instead.
    device.ImmediateBegin(kPrimitiveQuads, channels == kNoPassApplied ? 0u : channels);
    for (const auto& corner : corners)
    {
        // Unprojected for the same eye the quad is drawn for, so interpolation across the quad
        // yields that eye's world positions at this depth. The coordinate is set before its vertex
        // because the vertex call takes the current one.
        const Vector3f world = camera.ViewportToWorldPoint(Vector3f(corner[0], corner[1], depth), eye);
        device.ImmediateTexCoordAll(world.x, world.y, world.z);
        // The orthographic projections look down -z: the quad lies at the depth.
        device.ImmediateVertex(corner[0], corner[1], -depth);
    }
    device.ImmediateEnd();
}
} // namespace

bool IsDeferredCameraHDR(const Camera& camera)
{
    return camera.IsTargetFloat();
}

void DrawFullScreenQuad(GfxDevice& device, const Camera& camera, uint32_t channels, const Rectf& viewportRect, float depth)
{
    if (device.GetRenderFlags().singlePassStereoMode == 0)
    {
        DrawFullScreenQuadForEye(device, camera, channels, viewportRect, kFullScreenQuadMonoEye, depth);
        return;
    }
    for (int32_t eye = 0; eye < 2; ++eye)
        DrawFullScreenQuadForEye(device, camera, channels, viewportRect, eye, depth);
}

void DrawFullScreenQuadForEye(GfxDevice& device, const Camera& camera, uint32_t channels, const Rectf& rect, int32_t eye, float depth)
{
    if (eye != kCameraEyeLeft && eye != kCameraEyeRight)
    {
        DrawQuadCorners(device, camera, channels, rect, kCameraEyeMono, depth);
        return;
    }
    const EyeQuadScope scope(device, eye);
    DrawQuadCorners(device, camera, channels, rect, static_cast<CameraEye>(eye), depth);
}

