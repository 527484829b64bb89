// A stereo camera's eyes: one culling and one pass for both when they can
// share them, else each eye culled and rendered in turn, with the device's
// per-eye matrices, viewports and single-pass mode set around every draw.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/PersistentShadowMaps.h"
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Math/RectRounding.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int32_t kSinglePassRenderFlags = kCameraRenderSinglePassStereo | kCameraRenderStereoInstancing | kCameraRenderStereoMultiview;
// Added to the culling flags whenever one result has to serve both eyes.
constexpr int32_t kCombinedCullFlag = 0x10;
// Serves both as the largest difference allowed between rotation elements and as slack added to
// half the eye separation.
constexpr float kCombinedCullingTolerance = 0.001f;
// The render flag of each single-pass path (1, 2, 3).
constexpr int32_t kStereoPathRenderFlags[3] = {kCameraRenderSinglePassStereo, kCameraRenderStereoInstancing, kCameraRenderStereoMultiview};

// Instancing wins over multiview, and flags with neither bit yield the plain single-pass keyword,
// so a caller must already know that a single-pass mode is wanted. Begin and end have to pass the
// same flags, or a different keyword would be disabled than was enabled.
int32_t StereoKeywordOf(int32_t renderFlags)
{
    if ((renderFlags & kCameraRenderStereoInstancing) != 0)
        return kCameraKeywordStereoInstancing;
    if ((renderFlags & kCameraRenderStereoMultiview) != 0)
        return kCameraKeywordStereoMultiview;
    return kCameraKeywordSinglePassStereo;
}

CameraEye EyeOf(int32_t eye)
{
    return eye == 1 ? kCameraEyeRight : kCameraEyeLeft;
}

// What the eyes change of the camera's matrices, put back afterwards.
struct SavedStereoMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    bool implicitWorldToCamera;
    bool implicitProjection;
};
} // namespace

// Has the shape that RenderStereoEyes expects of its render argument, so it can be passed there as
// the ordinary way to draw an eye.
void Camera::DefaultPerformEyeRenderFunction(Camera& camera, CullResults& results, int32_t renderFlags)
{
    RenderCameraInLoop(camera, results, renderFlags);
}

// Tells whether one culling may serve both eyes. RenderStereoEyes shares the culling on this
// answer even when GetStereoRenderingPath returns 0, so true does not by itself mean that both
// eyes are drawn in one pass.
bool Camera::CanUseSinglePassStereo() const
{
    if (!GetStereoEnabled() || m_State.m_StereoViewMode == 1)
        return false;
    // Explicit stereo projections qualify only when both eyes also have a non-jittered projection
    // set; one of the two is not enough.
    if (!m_State.m_ImplicitStereoProjection && !(m_EyeNonJitteredProjectionSet[0] && m_EyeNonJitteredProjectionSet[1]))
        return false;
    const IVRDevice* device = GetIVRDevice();
    // A mask other than both eyes qualifies only if the device lays its eyes out for a single
    // pass.
    if (m_State.m_TargetEye != 3 && !(device && device->IsSinglePassLayout()))
        return false;
    return !(device && device->VetoesSinglePassStereo(*this));
}

// Returns 0 when the eyes must be drawn in turn, else 1 to 3. RenderStereoEyes indexes
// kStereoPathRenderFlags with path - 1, so the range check keeps a device mode such as 4 from
// reading past the three entries.
int32_t Camera::GetStereoRenderingPath() const
{
    const IVRDevice* device = GetIVRDevice();
    if (!GetStereoEnabled() || !CanUseSinglePassStereo() || !device || !device->IsSinglePassLayout())
        return 0;
    const int32_t path = device->GetStereoRenderingMode();
    return path >= 1 && path <= 3 ? path : 0;
}

// Holds each eye against the device's combined view, first the rotation element by element, then
// the distance between the positions. Both eyes must pass both tests, and without a device or
// combined matrices the answer is false.
bool Camera::AreEyesCloseForCombinedCulling() const
{
    const IVRDevice* device = GetIVRDevice();
    if (!device)
        return false;
    // For a separation of 0.022 the reach is 0.011 + 0.001 = 0.012.
    const float reach = GetStereoSeparation() * 0.5f + kCombinedCullingTolerance;
    Matrix4x4f combinedView, combinedProjection;
    if (!device->GetCombinedCullingMatrices(*this, reach, combinedView, combinedProjection))
        return false;
    const GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    const Vector3f scale = transform ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    Matrix4x4f combinedToWorld;
    InvertAffineMatrix(combinedView, combinedToWorld);
    const Vector3f combinedPosition = combinedToWorld.GetPosition();
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        const Matrix4x4f& view = GetStereoViewMatrix(EyeOf(eye));
        for (int32_t column = 0; column < 3; ++column)
        {
            for (int32_t row = 0; row < 3; ++row)
            {
                // The negated <= makes a NaN element fail the test, where a plain > would let it
                // through. The distance test below is written the same way.
                if (!(std::fabs(view.Get(row, column) - combinedView.Get(row, column)) <= kCombinedCullingTolerance))
                    return false;
            }
        }
        Matrix4x4f eyeToWorld;
        InvertAffineMatrix(view, eyeToWorld);
        const Vector3f offset = eyeToWorld.GetPosition() - combinedPosition;
        // The offset is in world units while the reach is not scaled, so the camera's world scale
        // is divided out: an offset of 0.11 under a scale of 10 counts as 0.011. An axis with zero
        // scale keeps its offset, which avoids a division by zero.
        const Vector3f scaled(scale.x != 0.0f ? offset.x / scale.x : offset.x, scale.y != 0.0f ? offset.y / scale.y : offset.y,
                              scale.z != 0.0f ? offset.z / scale.z : offset.z);
        if (!(SqrMagnitude(scaled) <= reach * reach))
            return false;
    }
    return true;
}

// Loads the matrices and viewport of each eye in the target mask into the device. This happens for
// eyes drawn in turn as well; only the single-pass mode and its keyword depend on the flags. Each
// call is paired with EndStereoRendering under the same flags.
void Camera::BeginStereoRendering(GfxDevice& device, ShaderPassContext& context, int32_t renderFlags, bool depthTextureVariant)
{
    if ((renderFlags & kSinglePassRenderFlags) != 0)
    {
        const int32_t capability = GetGraphicsCaps().singlePassStereo;
        // Instancing asks for mode 2 outright, while the other paths take the mode that the
        // graphics caps report.
        device.SetSinglePassStereo((renderFlags & kCameraRenderStereoInstancing) != 0 ? 2 : capability);
        context.keywords.Enable(StereoKeywordOf(renderFlags));
    }
    const IVRDevice* vr = GetIVRDevice();
    const Rectf normalized = GetNormalizedViewportRectForTarget();
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        if ((m_State.m_TargetEye & (1 << eye)) == 0)
            continue;
        const Matrix4x4f& projection = GetStereoProjectionMatrix(EyeOf(eye));
        const Matrix4x4f& view = GetStereoViewMatrix(EyeOf(eye));
        Matrix4x4f inverseProjection;
        // A projection is not affine in general, so it needs the full inverse; the view matrices
        // get by with the affine one.
        InvertGeneralMatrix(projection, inverseProjection);
        Matrix4x4f worldToCamera;
        // The device receives the view twice: as it is for kStereoMatrixView, and combined with a
        // z flip for the world-to-camera matrix. Camera-to-world is the inverse of the flipped
        // one, so these two must stay a pair.
        worldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        MultiplyMatrices4x4(worldToCamera, view);
        Matrix4x4f cameraToWorld;
        InvertAffineMatrix(worldToCamera, cameraToWorld);
        device.SetStereoMatrix(eye, kStereoMatrixProjection, projection);
        device.SetStereoMatrix(eye, kStereoMatrixView, view);
        device.SetStereoMatrix(eye, kStereoMatrixCameraProjection, projection);
        device.SetStereoMatrix(eye, kStereoMatrixCameraInvProjection, inverseProjection);
        device.SetStereoMatrix(eye, kStereoMatrixWorldToCamera, worldToCamera);
        device.SetStereoMatrix(eye, kStereoMatrixCameraToWorld, cameraToWorld);

        Rectf eyeRect;
        const uint32_t width = vr ? vr->GetEyeTextureWidth() : 0, height = vr ? vr->GetEyeTextureHeight() : 0;
        // The device's current viewport stays in use when there is no VR device, no viewport for
        // this eye or an eye texture of zero width.
        RectInt viewport = device.GetViewport();
        if (vr && vr->GetEyeViewport(*this, eye, normalized, eyeRect) && width > 0)
        {
            float scaledWidth = static_cast<float>(width);
            float scaledHeight = static_cast<float>(height);
            if (depthTextureVariant)
            {
                // Divides the render scale out of the size: a width of 1000 becomes 800 at scale
                // 1.25, and 2000 at scale 0.5, which the min below caps at 1000 again. The lower
                // bound of 0.01 prevents a division by zero.
                const float scale = std::max(vr->GetRenderScale(), 0.01f);
                scaledWidth /= scale;
                scaledHeight /= scale;
            }
            scaledWidth = std::min(std::ceil(scaledWidth), static_cast<float>(width));
            scaledHeight = std::min(std::ceil(scaledHeight), static_cast<float>(height));
            viewport = RoundRectfToRectInt(Rectf(eyeRect.x * scaledWidth, eyeRect.y * scaledHeight, eyeRect.width * scaledWidth,
                                                 eyeRect.height * scaledHeight));
        }
        device.GetStereoSupport().SetStereoViewport(eye, viewport, eye);
    }
}

// Goes by the mode the device is in, not by the flags, and leaves the keywords alone when that
// mode is 0.
void Camera::EndStereoRendering(GfxDevice& device, ShaderPassContext& context, int32_t renderFlags)
{
    if (device.GetRenderFlags().singlePassStereoMode == 0)
        return;
    device.SetSinglePassStereo(0);
    context.keywords.Disable(StereoKeywordOf(renderFlags));
}

// Settles the path and aspect, culls once or per eye, draws, then puts the camera's matrices and
// viewport back. The early return comes before the first change to the camera, so nothing needs
// restoring there. The render function gets the cull results by reference and may use them up.
void Camera::RenderStereoEyes(int32_t renderFlags, int32_t extraCullFlags, EyeRenderFunction render)
{
    if (!render || !IsGfxDeviceCreated())
        return;
    m_StereoEyeRendering = true;
    // Must be taken before the culling and drawing below, which overwrite the view and projection
    // with combined or per-eye ones.
    const SavedStereoMatrices saved{m_State.m_WorldToCameraMatrix, m_State.m_ProjectionMatrix, m_State.m_ImplicitWorldToCamera,
                                    m_State.m_ProjectionMatrixMode == kProjectionImplicit};
    const Rectf savedViewport = m_State.m_NormalizedViewPortRect;
    IVRDevice* vr = GetIVRDevice();
    const int32_t mask = m_State.m_TargetEye;

    // Eyes that see almost the same share one culling.
    if (vr && m_State.m_StereoViewMode != 0 && AreEyesCloseForCombinedCulling())
        m_State.m_StereoViewMode = 2;
    // Has to come after the mode change above, because mode 1 rules out single-pass stereo: a
    // camera in mode 1 whose eyes are close has become mode 2 by now and may get a nonzero path.
    const int32_t path = GetStereoRenderingPath();
    if (vr)
    {
        // Asks for the left eye's aspect if the mask holds that eye, else the right one's. The
        // projection depends on the aspect, so it is marked dirty straight after.
        m_State.m_Aspect = vr->GetEyeAspectRatio(&savedViewport, (mask & 1) != 0 ? 0 : 1, path);
        MarkProjectionDirty();
    }
    m_State.m_ImplicitAspect = false;
    if (m_State.m_ProjectionMatrixMode == kProjectionPhysical)
        ApplyGateFit();

    const bool shared = CanUseSinglePassStereo();
    if (vr)
        vr->BeginStereoFrame(*this, shared);
    CullResults results[2];
    Matrix4x4f combinedView, combinedProjection;
    // Uses the same reach as AreEyesCloseForCombinedCulling. If the device has no combined
    // matrices, the shared culling runs with the matrices the camera holds at this point.
    if (shared && vr && vr->GetCombinedCullingMatrices(*this, GetStereoSeparation() * 0.5f + kCombinedCullingTolerance, combinedView,
                                                        combinedProjection))
    {
        SetWorldToCameraMatrix(combinedView);
        SetProjectionMatrix(combinedProjection);
    }
    if (shared)
    {
        Cull(results[0], extraCullFlags | kCombinedCullFlag);
    }
    else
    {
        // The flag is down while each eye is culled with its own matrices, and goes up again
        // before the drawing starts.
        m_StereoEyeRendering = false;
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            if ((mask & (1 << eye)) == 0)
                continue;
            SetWorldToCameraMatrix(GetStereoViewMatrix(EyeOf(eye)));
            SetProjectionMatrix(GetStereoProjectionMatrix(EyeOf(eye)));
            Cull(results[eye], extraCullFlags);
        }
        m_StereoEyeRendering = true;
    }
    UpdateVelocity();

    GfxDevice& device = GetGfxDevice();
    ShaderPassContext fallback;
    ShaderPassContext* global = GetShaderPassContext();
    ShaderPassContext& context = global ? *global : fallback;
    // A nonzero path implies a VR device, since GetStereoRenderingPath returns 0 without one. The
    // single-pass branch relies on this when it uses vr without a check.
    const bool singlePass = mask == 3 ? (path != 0 && shared) : (shared && path != 0 && vr && vr->IsSinglePassLayout());
    if (singlePass)
    {
        const int32_t flags = renderFlags | kStereoPathRenderFlags[path - 1];
        device.SetStereoActiveEyeMask(mask);
        vr->BeginEye(this, 0, path);
        // The camera itself can hold only one view, so it carries the left eye's through the pass;
        // BeginStereoRendering hands the device the matrices of each eye in the mask.
        SetWorldToCameraMatrix(GetStereoViewMatrix(kCameraEyeLeft));
        SetProjectionMatrix(GetStereoProjectionMatrix(kCameraEyeLeft));
        BeginStereoRendering(device, context, flags, false);
        render(*this, results[0], flags);
        EndStereoRendering(device, context, flags);
        vr->EndEye(this, 0);
    }
    else
    {
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            if ((mask & (1 << eye)) == 0)
                continue;
            if (vr)
                vr->BeginEye(this, eye, 0);
            if (m_EyeNonJitteredProjectionSet[eye])
                SetActiveNonJitteredEye(EyeOf(eye));
            SetWorldToCameraMatrix(GetStereoViewMatrix(EyeOf(eye)));
            SetProjectionMatrix(GetStereoProjectionMatrix(EyeOf(eye)));
            CullResults& eyeResults = shared ? results[0] : results[eye];
            // A render gives its results up: the second eye of a shared culling culls again.
            if (!eyeResults.valid)
                Cull(eyeResults, extraCullFlags | (shared ? kCombinedCullFlag : 0));
            BeginStereoRendering(device, context, renderFlags, false);
            render(*this, eyeResults, renderFlags);
            EndStereoRendering(device, context, renderFlags);
            if (vr)
                vr->EndEye(this, eye);
            // Restored after each eye, so the second starts from the same viewport rectangle as
            // the first.
            SetNormalizedViewportRect(savedViewport);
        }
    }
    m_StereoEyeRendering = false;
    m_NonJitteredEyeProjectionActive = false;

    GetIntermediateRendererManager().ClearRenderers(GetInstanceID(), 0);
    ResetTargetBuffers();
    m_CurrentTargetTexture = GetTargetTexture();
    SetupRenderTarget();
    PersistentShadowMaps::Clear(m_ShadowMapCache);
    SetNormalizedViewportRect(savedViewport);
    // Written straight to the fields so that the matrix and its implicit flag go back as a pair.
    m_State.m_WorldToCameraMatrix = saved.worldToCamera;
    m_State.m_ImplicitWorldToCamera = saved.implicitWorldToCamera;
    // An implicit projection is reset so that it follows the camera's settings again; only one
    // that was not implicit is written back as saved.
    if (saved.implicitProjection)
        ResetProjectionMatrix();
    else
        SetProjectionMatrix(saved.projection);
    ResetAspect();
}
