/*
 * Turns a camera's state into device state just before drawing: render target, viewport, matrices,
 * keywords and the built-in shader values. The parameterless setup gathers the camera's own
 * matrices and passes them to the overload that does the work, so another set can take the same
 * path. That overload settles the stereo mode and keywords, binds target and viewport if asked,
 * then sends the matrices and the values derived from them. The current target texture is shared
 * state: binding can drop it or fill it in, and the render rectangle, dynamic scaling and texture
 * queries all read it.
 */
#include "Runtime/Camera/CameraRenderSetup.h"
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/Billboard/BillboardBatchManager.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/RectRounding.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTimeValues.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Indices of the device's built-in vector and matrix tables the camera writes.
constexpr int32_t kSetupVectorWorldSpaceCameraPos = 36;
constexpr int32_t kSetupVectorProjectionParams = 38;
constexpr int32_t kSetupVectorScreenParams = 39;
constexpr int32_t kSetupVectorZBufferParams = 40;
constexpr int32_t kSetupVectorOrthoParams = 41;
constexpr int32_t kSetupVectorStereoEyeIndex = 114;
constexpr int32_t kSetupVectorHalfStereoSeparation = 120;
constexpr int32_t kSetupMatrixWorldToCamera = 4;
constexpr int32_t kSetupMatrixCameraToWorld = 5;
constexpr int32_t kSetupMatrixCameraProjection = 16;
constexpr int32_t kSetupMatrixCameraInvProjection = 17;

// Stereo texture modes of the render-buffer manager.
constexpr uint32_t kCameraStereoTextureNone = 0;
constexpr uint32_t kCameraStereoTextureMultiPass = 1;
constexpr uint32_t kCameraStereoTextureSinglePass = 2;
// The VR device's eye texture layout decides.
constexpr uint32_t kCameraStereoTextureDeviceLayout = 3;

// Has no usable index until the initializer registered at the end of the file has run;
// SetCameraShaderProps sets the reflection matrix through it.
FastPropertyName gReflectionMatrixName;
// A single slot: setting a listener replaces the previous one, and null turns notification off.
CameraEventListener gCameraEventListener = nullptr;

void InitializeCameraRenderSetup(void*)
{
    gReflectionMatrixName.Init("_Reflection");
}

void CleanupCameraRenderSetup(void*)
{
    gCameraEventListener = nullptr;
}

// Marks the whole parameter block dirty with each write. The index is not checked, so it must be
// one of the table constants above.
void SetCameraBuiltinVector(GfxBuiltinParams& params, int32_t index, const Vector4f& value)
{
    params.vectors[index] = value;
    params.dirty = true;
}

void SetCameraBuiltinMatrix(GfxBuiltinParams& params, int32_t index, const Matrix4x4f& value)
{
    params.matrices[index] = value;
    params.dirty = true;
}

// Zero gives 1 instead of an infinity, so a clip plane at 0 still yields finite shader values.
float CameraInverseOrOne(float value)
{
    return value == 0.0f ? 1.0f : 1.0f / value;
}

// The plane distance that row 3 plus or minus row 2 of the projection describes.
float CameraProjectionPlaneDistance(const Matrix4x4f& m, float sign)
{
    // For an OpenGL-style perspective with near 1 and far 3, row 2 is (0, 0, -2, -3) and row 3 is
    // (0, 0, -1, 0). Sign +1 gives z = -3 and a constant of -3, so -1; sign -1 gives z = 1 and a
    // constant of 3, so 3.
    const float x = m.Get(3, 0) + sign * m.Get(2, 0);
    const float y = m.Get(3, 1) + sign * m.Get(2, 1);
    const float z = m.Get(3, 2) + sign * m.Get(2, 2);
    // Dividing by the length of the plane's normal makes the result a distance, whatever the scale
    // of the matrix.
    return (m.Get(3, 3) + sign * m.Get(2, 3)) / std::sqrt(x * x + y * y + z * z);
}

// Looks at the upper-left 3x3 only. Off-centre projections (terms in column 2) and oblique ones
// (terms in row 2) both count; the perspective term in row 3 does not. The comparison is exact, so
// even a tiny term counts.
bool CameraProjectionHasOffDiagonal(const Matrix4x4f& m)
{
    for (int32_t row = 0; row < 3; ++row)
    {
        for (int32_t column = 0; column < 3; ++column)
        {
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
        }
    }
    return false;
}
} // namespace

void FireCameraEvent(const Camera& camera, int32_t event, ShaderPassContext& context)
{
    // Command buffers run before the listener is told, so the listener sees the event once its
    // buffers have been handled.
    RunCameraEvent(camera, event, context);
    if (gCameraEventListener)
        gCameraEventListener(camera, event);
}

void SetCameraEventListener(CameraEventListener listener)
{
    gCameraEventListener = listener;
}

Material* GetSceneSkyboxMaterial()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings ? settings->GetSkyboxMaterial() : nullptr;
}

void SetSceneSkyboxMaterial(Material* material)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetSkyboxMaterial(material);
}

int32_t SaturatingFloatToInt32(float value)
{
    // Negated so that NaN lands on 0; 2147483520 is the largest float below 2^31.
    if (!(value == value))
        return 0;
    // The range tests must come before the cast, because converting an out-of-range float to an
    // integer is undefined in C++. Here 2147483520 converts exactly, while 2^31 and above,
    // infinity included, become INT32_MAX.
    if (value >= 2147483520.0f)
        return value >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(value);
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // Truncates toward zero: 719.9 becomes 719 and -1.5 becomes -1.
    return static_cast<int32_t>(value);
}

int32_t GetCameraViewportPixelHeight(const Camera& camera)
{
    return SaturatingFloatToInt32(camera.GetScreenViewportRect().height);
}

CameraRenderingParams Camera::GetCameraRenderingParams() const
{
    CameraRenderingParams params;
    params.worldToCamera = GetWorldToCameraMatrix();
    params.projection = GetProjectionMatrix();
    params.worldPosition = GetCameraToWorldMatrix().GetPosition();
    params.stereoSeparation = GetStereoSeparation();
    return params;
}

float Camera::GetProjectionNear() const
{
    const Matrix4x4f projection = GetProjectionMatrix();
    // The stored clip distance is used unless the projection was set explicitly and is free of
    // off-diagonal terms; only then is the plane read back from the matrix.
    if (m_State.m_ProjectionMatrixMode == kProjectionImplicit || CameraProjectionHasOffDiagonal(projection))
        return m_State.m_NearClip;
    // The near plane comes out negative from the helper (-1 for a near distance of 1), hence the
    // negation; the far plane needs none.
    return -CameraProjectionPlaneDistance(projection, 1.0f);
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f projection = GetProjectionMatrix();
    if (m_State.m_ProjectionMatrixMode == kProjectionImplicit || CameraProjectionHasOffDiagonal(projection))
        return m_State.m_FarClip;
    return CameraProjectionPlaneDistance(projection, -1.0f);
}

// What is being rendered into decides first: the current texture, then the first colour surface,
// or the depth surface when there is no colour one. The camera's own setting and the device
// capability count only when none of these exists.
bool Camera::IsDynamicallyScaled() const
{
    const bool allowed = m_State.m_AllowDynamicResolution && GetGraphicsCaps().hasDynamicResolution;
    if (m_CurrentTargetTexture)
        return m_CurrentTargetTexture->IsDynamicallyScaled();
    const RenderSurfaceBase* surface = m_State.m_TargetColorSurfaces[0] ? m_State.m_TargetColorSurfaces[0] : m_State.m_TargetDepthSurface;
    if (surface)
        return (surface->flags & kSurfaceDynamicallyScaled) != 0;
    return allowed;
}

// A VR device with a single-pass layout takes precedence over the graphics device's own stereo
// mode. With stereo on but no graphics device created yet, the result is multi-pass.
void Camera::SetStereoTextureMode()
{
    uint32_t mode = kCameraStereoTextureNone;
    if (GetStereoEnabled())
    {
        const IVRDevice* vr = GetIVRDevice();
        const bool singlePass = IsGfxDeviceCreated() && GetGfxDevice().GetStereoSupport().GetSinglePassStereoMode() != 0;
        if (vr && vr->IsSinglePassLayout())
            mode = kCameraStereoTextureDeviceLayout;
        else
            mode = singlePass ? kCameraStereoTextureSinglePass : kCameraStereoTextureMultiPass;
    }
    m_StereoTextureMode = mode;
}

void Camera::SetupRender(ShaderPassContext& context, int32_t renderFlags)
{
    SetupRender(context, GetCameraRenderingParams(), renderFlags);
}

void Camera::SetupRender(ShaderPassContext& context, const CameraRenderingParams& params, int32_t renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    // Must precede the hand-over to the buffer pool, which receives the mode stored by this call.
    SetStereoTextureMode();
    RenderBufferManager* pool = GetRenderBufferManager();
    if (pool)
        pool->SetStereoMode(m_StereoTextureMode);

    // Taken from the texture current on entry, before ApplyViewport below may change it. The
    // keyword is also switched off explicitly, so that it does not linger from an earlier camera
    // using the same context.
    m_State.m_TargetIsFloat = m_CurrentTargetTexture && IsFloatFormat(static_cast<uint32_t>(m_CurrentTargetTexture->GetGraphicsFormat()));
    if (m_State.m_TargetIsFloat)
        context.keywords.Enable(kCameraKeywordHDR);
    else
        context.keywords.Disable(kCameraKeywordHDR);

    device.SetSRGBWrite(GetActiveColorSpace() == 1);
    // Without this flag neither the target nor the viewport is touched, so the caller must have
    // bound both already.
    if ((renderFlags & kCameraRenderSetViewport) != 0)
        ApplyViewport();
    device.SetProjectionMatrix(params.projection);
    device.SetViewMatrix(params.worldToCamera);
    SetCameraShaderProps(context, params);

    const QualitySettings* quality = GetQualitySettings();
    const bool faceCameraPosition = quality && quality->GetCurrent().billboardsFaceCameraPosition;
    SetBillboardShaderParams(context.keywords, device.GetBuiltinParamsForWrite(), faceCameraPosition, params.worldToCamera,
                             params.worldPosition);
    // The pool is put back to no stereo, so the camera's mode applies to it only for the length of
    // this setup.
    if (pool)
        pool->SetStereoMode(kCameraStereoTextureNone);
}

// Matrices, position and eye separation come from the parameters, but the clip planes, viewport
// and orthographic size come from the camera itself. An eye or cubemap face passing its own
// matrices therefore still gets the camera's values for those.
void Camera::SetCameraShaderProps(ShaderPassContext& context, const CameraRenderingParams& params)
{
    GfxDevice& device = GetGfxDevice();
    GfxBuiltinParams& builtins = device.GetBuiltinParamsForWrite();
    SetBuiltinTimeValues(-1.0f);
    SetCameraBuiltinVector(builtins, kSetupVectorWorldSpaceCameraPos, Vector4f(params.worldPosition, 0.0f));

    // Shaders get a view matrix with its Z axis mirrored, whereas SetupRender gives the device the
    // unmirrored one. The inverse is taken after mirroring so that the two built-in matrices stay
    // inverses of each other.
    Matrix4x4f worldToCamera;
    worldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(worldToCamera, params.worldToCamera);
    Matrix4x4f cameraToWorld;
    InvertAffineMatrix(worldToCamera, cameraToWorld);
    SetCameraBuiltinMatrix(builtins, kSetupMatrixWorldToCamera, worldToCamera);
    SetCameraBuiltinMatrix(builtins, kSetupMatrixCameraToWorld, cameraToWorld);

    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    const float flip = device.GetRenderFlags().invertProjectionMatrix ? -1.0f : 1.0f;
    // With near 0.5, far 1000 and no inverted projection this is (1, 0.5, 1000, 0.001).
    SetCameraBuiltinVector(builtins, kSetupVectorProjectionParams, Vector4f(flip, nearPlane, farPlane, CameraInverseOrOne(farPlane)));

    const Rectf viewport = GetScreenViewportRect();
    // The last two hold one plus the size of a pixel, so a 1000 by 500 viewport gives (1000, 500,
    // 1.001, 1.002).
    SetCameraBuiltinVector(builtins, kSetupVectorScreenParams,
                     Vector4f(viewport.width, viewport.height, 1.0f + 1.0f / viewport.width, 1.0f + 1.0f / viewport.height));

    // With near 1 and far 4, r is 4 and g is 0.25. Reversed depth gives (3, 1, 0.75, 0.25),
    // conventional depth (-3, 4, -0.75, 1). In both, 1 / (z * depth + w) is the eye distance:
    // reversed depth 1 gives 1 and depth 0 gives 4, and conventional depth gives the same
    // distances at the opposite ends.
    const float r = farPlane * CameraInverseOrOne(nearPlane);
    const float g = CameraInverseOrOne(farPlane);
    const Vector4f zBuffer = GetGraphicsCaps().usesReversedZBuffer ? Vector4f(r - 1.0f, 1.0f, (r - 1.0f) * g, g)
                                                                   : Vector4f(1.0f - r, r, (1.0f - r) * g, r * g);
    SetCameraBuiltinVector(builtins, kSetupVectorZBufferParams, zBuffer);

    const Matrix4x4f& p = params.projection;
    // Judged from the matrix in use, not from a camera setting: a last row of exactly (0, 0, 0, 1)
    // means no perspective divide. The half width and half height are written either way; size 5
    // with aspect 1.6 gives (8, 5, 0, 1).
    const bool orthographic = p.Get(3, 0) == 0.0f && p.Get(3, 1) == 0.0f && p.Get(3, 2) == 0.0f && p.Get(3, 3) == 1.0f;
    const float size = m_State.m_OrthographicSize;
    SetCameraBuiltinVector(builtins, kSetupVectorOrthoParams, Vector4f(size * m_State.m_Aspect, size, 0.0f, orthographic ? 1.0f : 0.0f));

    Matrix4x4f inverseProjection;
    // A perspective projection is not affine, so it needs the general inverse, unlike the view
    // matrix above.
    InvertGeneralMatrix(p, inverseProjection);
    SetCameraBuiltinMatrix(builtins, kSetupMatrixCameraProjection, p);
    SetCameraBuiltinMatrix(builtins, kSetupMatrixCameraInvProjection, inverseProjection);

    if (context.keywords.IsEnabled(kCameraKeywordStereoCubemap))
    {
        const float half = params.stereoSeparation * 0.5f;
        // The eye index is read back from the built-in table, so it must be written before this
        // setup runs. A separation of 0.064 gives -0.032 for eye index 0 and 0.032 otherwise.
        const bool leftEye = builtins.vectors[kSetupVectorStereoEyeIndex].x == 0.0f;
        SetCameraBuiltinVector(builtins, kSetupVectorHalfStereoSeparation, Vector4f(leftEye ? -half : half, 0.0f, 0.0f, 0.0f));
    }

    // Clearing the translation makes the matrix independent of where the camera stands.
    Matrix4x4f reflection = worldToCamera;
    reflection.Get(0, 3) = 0.0f;
    reflection.Get(1, 3) = 0.0f;
    reflection.Get(2, 3) = 0.0f;
    reflection.Scale(Vector3f(1.0f, -1.0f, 1.0f));
    context.properties.SetMatrix(ShaderPropertyID{gReflectionMatrixName.index}, reflection);
}

void Camera::ApplyViewport()
{
    // Creation is attempted first. A texture that still does not exist is dropped from the camera,
    // and SetupRenderTarget then falls back to the camera's target surfaces or the back buffer.
    RenderTexture::CreateIfNeeded(m_CurrentTargetTexture);
    if (m_CurrentTargetTexture && !m_CurrentTargetTexture->IsCreated())
        m_CurrentTargetTexture = nullptr;
    // Must run before the rectangle is chosen: its result selects the rectangle, and it may fill
    // in the current target texture that GetRenderRectangle inspects.
    const bool backBuffer = SetupRenderTarget();
    const Rectf rect = backBuffer ? GetScreenViewportRect() : GetRenderRectangle();
    GetGfxDevice().SetViewport(RoundRectfToRectInt(rect));
}

bool Camera::SetupRenderTarget()
{
    GfxDevice& device = GetGfxDevice();
    CameraState& s = m_State;
    RenderSurfaceBase* colors[kMaxCameraColorSurfaces] = {};
    int32_t colorCount = 1;
    // A current texture supplies the single colour target, even when explicit buffers are set.
    // Otherwise the camera's surfaces are bound together, with the back buffer standing in for a
    // null first entry.
    if (m_CurrentTargetTexture)
    {
        colors[0] = m_CurrentTargetTexture->GetColorSurface();
    }
    else
    {
        colorCount = s.m_TargetColorSurfaceCount;
        for (int32_t i = 0; i < colorCount; ++i)
            colors[i] = s.m_TargetColorSurfaces[i];
        if (!colors[0])
            colors[0] = device.GetBackBufferColorSurface();
    }

    RenderSurfaceBase* depth = nullptr;
    // Explicit buffers use their depth surface as it is, even when null; the back buffer's depth
    // is substituted only when neither they nor a current texture apply.
    if (m_ExplicitTargetBuffers)
        depth = s.m_TargetDepthSurface;
    else if (m_CurrentTargetTexture)
        depth = m_CurrentTargetTexture->GetDepthSurface();
    else
        depth = s.m_TargetDepthSurface ? s.m_TargetDepthSurface : device.GetBackBufferDepthSurface();

    // Done after the surfaces are picked, so adopting the first colour texture does not alter that
    // choice; it affects the slice and the bind below, and later readers of the current texture.
    if (!m_ExplicitTargetBuffers && !m_CurrentTargetTexture)
        m_CurrentTargetTexture = s.m_TargetColorTextures[0];

    // Instanced and multiview eyes render into every slice of the eye texture.
    const IVRDevice* vr = GetIVRDevice();
    const int32_t stereoPath = vr ? vr->GetStereoRenderingMode() : 0;
    const int32_t slice = m_CurrentTargetTexture && (stereoPath == 2 || stereoPath == 3) ? -1 : 0;
    RenderTexture::SetActiveMRT(colorCount, colors, depth, m_CurrentTargetTexture, 0, -1, slice, 0);
    return colors[0] && colors[0]->backBuffer;
}

Rectf Camera::GetRenderRectangle() const
{
    RenderTexture* current = m_CurrentTargetTexture;
    // An intermediate texture is neither the camera's own target nor its first colour texture. It
    // is normally covered from its origin at its dynamic size, so a camera limited to half the
    // screen still fills it. With a VR device, or for an eye texture during eye rendering, the
    // viewport rectangle is used instead.
    const bool intermediate = current && current != GetTargetTexture() && current != m_State.m_TargetColorTextures[0];
    const bool eyeTexture = current && current->GetXRUsage() != 0;
    if (intermediate && !GetIVRDevice() && (!eyeTexture || !m_StereoEyeRendering))
        return Rectf(0.0f, 0.0f, static_cast<float>(current->GetDynamicWidth()), static_cast<float>(current->GetDynamicHeight()));
    return GetScreenViewportRect();
}

bool Camera::AreShadowsEnabled() const
{
    const QualitySettings* quality = GetQualitySettings();
    // Missing quality settings count as shadows off, as does a shadow distance of zero.
    return quality && quality->GetCurrent().shadowDistance > 0.0f;
}

RenderTexture* Camera::GetBuiltinRenderTexture(int32_t type) const
{
    switch (type)
    {
    case kCameraBuiltinDepthNormals:
        return m_DepthNormalsTexture;
    case kCameraBuiltinDepth:
        return m_DepthTexture;
    case kCameraBuiltinCurrentTarget:
        return m_CurrentTargetTexture;
    default:
    {
        // The other kinds are the textures of the stack being rendered.
        const CameraStackRenderingState* state = GetRenderManager().GetCurrentCameraState();
        // Null when no camera stack is being rendered, so callers must be ready for a null
        // texture.
        return state ? state->GetBuiltinTexture(type) : nullptr;
    }
    }
}

static StaticInitCleanupEntry gCameraRenderSetupStaticInit(&InitializeCameraRenderSetup, &CleanupCameraRenderSetup, 0);
