/*
 * Turns a camera into one flat struct that culling can read without going back to the camera.
 * ExtractCameraCullingSetup first rejects a camera with no visible viewport, then fills matrices,
 * planes, axes, lens values and shadow range in an order where later steps read earlier results.
 * The shadow planes, for instance, need the culling matrix, the base position and the view
 * direction. FillLightCullingCamera then copies the part that light culling uses, so it has to be
 * given a set-up that was filled successfully.
 */
#include "Runtime/Camera/CameraCullingSetup.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Math/FrustumCorners.h"
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kCullingSetupEpsilon = 1e-5f;
constexpr float kObliqueTolerance = 0.01f;
// What a degenerate axis stands for.
const Vector3f kCullingFallbackDirection(0.0f, 1.0f, 0.0f);

Vector3f NormalizeOrFallback(const Vector3f& v)
{
    const float length = Magnitude(v);
    // The negated test also sends a NaN length to the fallback, so the division below sees a
    // length above 1e-5.
    if (!(length > kCullingSetupEpsilon))
        return kCullingFallbackDirection;
    return v / length;
}

bool IsViewportCulled(const Rectf& rect)
{
    // Negated so that a NaN width or height counts as culled.
    if (!(rect.width > kCullingSetupEpsilon) || !(rect.height > kCullingSetupEpsilon))
        return true;
    // Touching an edge counts as outside: x = -0.5 with width 0.5 ends at 0 and is culled.
    return rect.x >= 1.0f || rect.y >= 1.0f || rect.GetXMax() <= 0.0f || rect.GetYMax() <= 0.0f;
}

// Far corners where a projection from the camera position would put them.
bool IsProjectionOblique(const Matrix4x4f& worldToClip, const Vector3f& position, float nearPlane, float farPlane)
{
    Matrix4x4f clipToWorld;
    // Without an inverse or a positive near distance the ratio below has no meaning, so the
    // projection is treated as plain.
    if (!InvertGeneralMatrix(worldToClip, clipToWorld) || !(nearPlane > 0.0f))
        return false;
    Vector3f corners[8];
    ComputeFrustumCorners(clipToWorld, corners);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& n = corners[i];
        const Vector3f& f = corners[i + 4];
        // In a plain perspective each far corner is the near corner's offset from the camera
        // scaled by far / near. With near 1 and far 100, an offset of (0.5, 0.5, 1) should reach
        // (50, 50, 100).
        const Vector3f expected = position + (n - position) * (farPlane / nearPlane);
        // Both sides are squared lengths, so 0.01 allows a deviation of a tenth of the near-to-far
        // edge.
        if (SqrMagnitude(f - expected) > kObliqueTolerance * SqrMagnitude(f - n))
            return true;
    }
    return false;
}

// The planes of the view cut at the distance along the view direction.
void ComputeShadowCullingPlanes(const Matrix4x4f& cullingViewProjection, const Vector3f& position, const Vector3f& viewDirection,
                                float distance, Plane out[kCameraCullingPlaneCount])
{
    // Fills all six planes first; slot 5, the far plane, is then replaced, so the order matters.
    ExtractProjectionPlanes(cullingViewProjection, out);
    const Vector3f normal = viewDirection * -1.0f;
    // The normal points back at the camera, which therefore lies on the positive side, at the
    // given distance from the plane.
    out[5] = Plane(normal, -Dot(normal, position + viewDirection * distance));
}
} // namespace

bool ExtractCameraCullingSetup(const Camera& camera, bool stereoRequested, CameraCullingSetup& out)
{
    if (IsViewportCulled(camera.GetNormalizedViewportRect()))
        return false;
    // Reset only after the viewport test, which keeps the caller's struct untouched on a false
    // return.
    out = CameraCullingSetup();
    out.shadowDistanceSlot = -1.0f;
    out.planeCount = kCameraCullingPlaneCount;
    out.flags = kCameraCullingAlwaysA | kCameraCullingAlwaysB;
    const CameraState& state = camera.GetState();
    const bool stereo = stereoRequested && camera.GetStereoEnabled();

    out.worldToCamera = camera.GetWorldToCameraMatrix();
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    out.worldToClip = camera.GetWorldToClipMatrix();
    if (stereo)
    {
        // No device supplies combined culling matrices: the camera's own cover both eyes' union here.
        out.flags |= kCameraCullingStereo;
        out.stereoView = out.worldToCamera;
        out.stereoProjection = projection;
        out.stereoSeparation = camera.GetStereoSeparation();
    }

    // The base data.
    out.base.fieldOfView = camera.GetFov();
    out.base.cameraToWorld = camera.GetCameraToWorldMatrix();
    out.base.position = camera.GetPosition();
    // A culling matrix set on the camera replaces world-to-clip for these planes, but not for
    // cullingViewProjection, from which the shadow planes are taken.
    ExtractProjectionPlanes(state.m_ImplicitCullingMatrix ? out.worldToClip : state.m_CullingMatrix, out.base.cullingPlanes);
    out.base.farPlaneDistance = -out.base.cullingPlanes[5].GetDistanceToPoint(out.base.position);

    out.farClip = camera.GetFar();
    out.screenViewport = camera.GetScreenViewportRect();
    // Camera space looks down its negative Z axis, hence the sign.
    out.viewDirection = NormalizeOrFallback(out.base.cameraToWorld.GetAxisZ() * -1.0f);
    // The stored clip values are the projection's for a camera-made one and stay meaningful for any other.
    out.cullingNear = camera.GetNear();
    out.cullingFar = camera.GetFar();
    out.nearClip = camera.GetNear();
    out.farClipAgain = camera.GetFar();
    out.aspect = camera.GetAspect();
    if (!InvertGeneralMatrix(out.worldToCamera, out.cameraToWorld))
        out.cameraToWorld = out.base.cameraToWorld;

    // Oblique projections cull through their plain counterpart.
    if (camera.GetOrthographic())
    {
        // The orthographic size is half the view height: size 5 at aspect 2 spans 20 by 10.
        const float size = camera.GetOrthographicSize();
        out.nonObliqueProjection.SetOrtho(-size * out.aspect, size * out.aspect, -size, size, out.cullingNear, out.cullingFar);
    }
    else
        out.nonObliqueProjection.SetPerspective(out.base.fieldOfView, out.aspect, out.cullingNear, out.cullingFar);
    out.cullingViewProjection = out.worldToClip;
    if (!camera.GetOrthographic() && IsProjectionOblique(out.worldToClip, out.base.position, out.cullingNear, out.cullingFar))
    {
        // The product is written into its left operand, so the projection is copied in first and
        // then multiplied by the view.
        out.cullingViewProjection = out.nonObliqueProjection;
        MultiplyMatrices4x4(out.cullingViewProjection, out.worldToCamera);
    }
    if (!InvertGeneralMatrix(out.cullingViewProjection, out.inverseCullingViewProjection))
        out.inverseCullingViewProjection = Matrix4x4f::identity;

    // Axes and position of the camera's transform.
    Transform* const transform = camera.GetGameObjectPtr() ? camera.GetGameObjectPtr()->GetTransformPtr() : nullptr;
    if (transform)
    {
        // The transform's own Z axis points forward, so it isn't negated here, unlike the
        // camera-space axis in the other branch.
        const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
        out.up = NormalizeOrFallback(localToWorld.GetAxisY());
        out.forward = NormalizeOrFallback(localToWorld.GetAxisZ());
        out.position = transform->GetPosition();
    }
    else
    {
        out.up = NormalizeOrFallback(out.base.cameraToWorld.GetAxisY());
        out.forward = NormalizeOrFallback(out.base.cameraToWorld.GetAxisZ() * -1.0f);
        out.position = out.base.position;
    }
    // This operand order gives +X for up +Y and forward +Z.
    out.right = NormalizeOrFallback(Cross(out.up, out.forward));

    // The view's height, at distance 1 for a perspective camera: 60 degrees give 2 * tan(30) =
    // 1.155.
    out.lodSize = camera.GetOrthographic() ? 2.0f * camera.GetOrthographicSize()
                                           : 2.0f * std::tan(out.base.fieldOfView * 0.5f * (3.14159265358979f / 180.0f));
    out.sceneCullingMask = state.m_SceneCullingMask;
    out.cameraType = static_cast<uint32_t>(camera.GetCameraType());

    // Shadow distance and planes.
    float shadowDistance = out.farClip;
    // With a scriptable pipeline the far clip stays the limit. Otherwise the quality level
    // shortens it: far 1000 with shadow distance 150 gives 150.
    if (IsScriptableRenderPipelineActive())
        out.flags |= kCameraCullingFullShadowDistance;
    else if (const QualitySettings* quality = GetQualitySettings())
    {
        shadowDistance = std::min(out.farClip, quality->GetCurrent().shadowDistance);
        if (quality->GetCurrent().shadowmaskMode == 1)
            out.flags |= kCameraCullingFullShadowDistance;
    }
    else
        shadowDistance = std::min(out.farClip, GetFallbackQualityLevel().shadowDistance);
    ComputeShadowCullingPlanes(out.cullingViewProjection, out.base.position, out.viewDirection, shadowDistance, out.shadowCullingPlanes);
    out.shadowFarDistance = shadowDistance;

    std::copy(std::begin(out.base.cullingPlanes), std::end(out.base.cullingPlanes), out.cameraPlanes);
    std::copy(std::begin(state.m_LayerCullDistances), std::end(state.m_LayerCullDistances), out.layerCullDistances);
    out.layerCullSpherical = state.m_LayerCullSpherical ? 1 : 0;
    out.cullingMask = camera.GetCullingMask();
    out.cameraInstanceID = camera.GetInstanceID();
    out.eventMask = camera.GetEventMask();
    // Read from the matrix and not from the camera's setting, so an explicit projection is classed
    // by its content: an orthographic one has 1 here, a perspective one 0.
    out.isOrthographic = projection.Get(3, 3) == 1.0f;
    out.explicitProjection = state.m_ProjectionMatrixMode == kProjectionExplicit;
    // A mono camera stores the same matrix for both eyes, so readers may index either.
    out.eyeWorldToClip[0] = stereo ? camera.GetStereoWorldToClipMatrix(kCameraEyeLeft) : out.worldToClip;
    out.eyeWorldToClip[1] = stereo ? camera.GetStereoWorldToClipMatrix(kCameraEyeRight) : out.worldToClip;
    return true;
}

void FillLightCullingCamera(const CameraCullingSetup& setup, LightCullingCamera& out)
{
    out.cullingMask = setup.cullingMask;
    out.position = setup.base.position;
    out.viewDirection = setup.viewDirection;
    out.stereo = (setup.flags & kCameraCullingStereo) != 0;
    out.worldToClip[0] = out.stereo ? setup.eyeWorldToClip[0] : setup.worldToClip;
    out.worldToClip[1] = out.stereo ? setup.eyeWorldToClip[1] : setup.worldToClip;
    out.fullScreenLightRects = false;
    out.projectionNear = setup.cullingNear;
    out.projectionFar = setup.cullingFar;
}
