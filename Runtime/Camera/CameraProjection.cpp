// The camera's matrices, its physical lens, its pixel rectangle and the
// conversions between world, screen and viewport space.
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/RectRounding.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsRaycast.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Mouse-event rays: the shortest distance and direction that are cast, and the layer that never answers.
constexpr float kFloatEpsilon = 1.1920929e-7f;
// Compared with the direction's length before it is normalised, so a near-zero direction is never
// divided by its own length.
constexpr float kShortestRayDirection = 1e-5f;
constexpr int32_t kIgnoreRaycastLayerBit = 1 << 2;
const char kSourceFile[] = "Runtime/Camera/Camera";
constexpr float kHomogeneousEpsilon = 1e-7f;
constexpr float kDistanceEpsilon = 1e-6f;
constexpr float kViewportEpsilon = 1e-5f;
constexpr float kDegenerateEpsilon = 1e-6f;
// 2·atan(x) in degrees.
constexpr float kTwoAtanToDegrees = 114.59156f;
// The focal lengths (per half sensor height) that give 179 and 1e-5 degrees.
constexpr float kHalfHeightPerFocalAt179 = 114.58831f;
constexpr float kHalfHeightPerFocalAtMinimum = 8.726646e-8f;
// The far point of a perspective ray lies this far beyond the near plane.
constexpr float kRayFarPointDistance = 1000.0f;

// Treats the vector as a column, so translation sits in column 3 and the result's w comes from row
// 3. The callers divide by w themselves.
Vector4f Multiply(const Matrix4x4f& m, const Vector4f& v)
{
    return Vector4f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z + m.Get(0, 3) * v.w,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z + m.Get(1, 3) * v.w,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z + m.Get(2, 3) * v.w,
                    m.Get(3, 0) * v.x + m.Get(3, 1) * v.y + m.Get(3, 2) * v.z + m.Get(3, 3) * v.w);
}

// Puts the camera's instance ID on the entry, so the log message can be traced to its object.
void LogCameraError(const char* message, const Camera& camera, int line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kSourceFile, line);
    entry.instanceID = camera.GetInstanceID();
    SubmitLogEntry(entry);
}

// Looks at the upper 3x3 block only. A lens shift sits in column 2 of that block and is therefore
// found, while translation in column 3 isn't.
bool HasOffDiagonalTerms(const Matrix4x4f& m)
{
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
    return false;
}

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The fit that a fill or overscan gate takes for the ratio of the viewport to the sensor.
int32_t EffectiveGateFit(int32_t fit, float g)
{
    // Here g is the viewport's aspect divided by the sensor's. At exactly 1 both shapes match and
    // no fit is needed.
    if (g == 1.0f)
        return kGateFitNone;
    // A 36 x 24 sensor seen at 16:9 gives g = 24 * 1.778 / 36 = 1.185. Fill then keeps the
    // sensor's full width and crops its height.
    if ((fit == kGateFitFill && g > 1.0f) || (fit == kGateFitOverscan && g < 1.0f))
        return kGateFitHorizontal;
    // For the same g of 1.185, overscan keeps the full height and shows more than the sensor's
    // width.
    if ((fit == kGateFitFill && g < 1.0f) || (fit == kGateFitOverscan && g > 1.0f))
        return kGateFitVertical;
    return fit;
}

Matrix4x4f CalculatePhysicalProjection(const CameraState& s, float aspect)
{
    const float sx = s.m_SensorSize.x, sy = s.m_SensorSize.y, f = s.m_FocalLength;
    Vector2f shift = s.m_LensShift;
    const float g = sy * aspect / sx;
    const int32_t fit = EffectiveGateFit(s.m_GateFitMode, g);
    Matrix4x4f m;
    if (fit == kGateFitHorizontal)
    {
        // The shift is a fraction of the sensor's height, but the visible height is now sx /
        // aspect. Multiplying by g converts it: 0.1 becomes 0.1185 for a g of 1.185.
        shift.y *= g;
        // The vertical angle follows from the sensor's width. For 36 mm at 16:9 and a 50 mm lens,
        // atan(36 / 1.778 / 2 / 50) gives about 22.9 degrees.
        m.SetPerspective(std::atan(sx / aspect / 2.0f / f) * kTwoAtanToDegrees, aspect, s.m_NearClip, s.m_FarClip);
    }
    else
    {
        // The visible width is now sy * aspect, so a shift given as a fraction of the sensor's
        // width is divided by g.
        if (fit == kGateFitVertical)
            shift.x /= g;
        // With no fit the sensor's own aspect is used, and the picture stretches to whatever shape
        // the viewport has.
        const float usedAspect = fit == kGateFitNone ? sx / sy : aspect;
        m.SetPerspective(std::atan(sy / 2.0f / f) * kTwoAtanToDegrees, usedAspect, s.m_NearClip, s.m_FarClip);
    }
    // Clip space is 2 units wide, so a shift of 0.5 moves the picture by one unit, half its width.
    // These two terms are written after SetPerspective, which sets the whole matrix.
    m.Get(0, 2) = 2.0f * shift.x;
    m.Get(1, 2) = 2.0f * shift.y;
    return m;
}

// Physical mode is tested first, so it wins over the orthographic flag. The fov argument matters
// only to the plain perspective case, since a physical camera takes its angle from the focal
// length. Callers skip this function in explicit mode, where it would overwrite the matrix that
// was set.
Matrix4x4f BuildImplicitProjection(const CameraState& s, float fov)
{
    Matrix4x4f m = s.m_ProjectionMatrix;
    if (s.m_ProjectionMatrixMode == kProjectionPhysical)
        m = CalculatePhysicalProjection(s, s.m_Aspect);
    else if (s.m_Orthographic)
        m.SetOrtho(-s.m_OrthographicSize * s.m_Aspect, s.m_OrthographicSize * s.m_Aspect, -s.m_OrthographicSize, s.m_OrthographicSize,
                   s.m_NearClip, s.m_FarClip);
    else
        m.SetPerspective(fov, s.m_Aspect, s.m_NearClip, s.m_FarClip);
    return m;
}
} // namespace

// ---- Physical lens -------------------------------------------------------------------------

void Camera::ApplyGateFit()
{
    const CameraState& s = m_State;
    const float sx = s.m_SensorSize.x, sy = s.m_SensorSize.y, f = s.m_FocalLength, a = s.m_Aspect;
    const float g = sy * a / sx;
    const int32_t fit = s.m_GateFitMode;
    // Stores the angle and shift that result from the fit, with the same g as
    // CalculatePhysicalProjection. A g of exactly 1 may take either branch for fill and overscan,
    // because sx / a then equals sy and scaling by g changes nothing.
    if ((fit == kGateFitFill && g > 1.0f) || fit == kGateFitHorizontal || (fit == kGateFitOverscan && g < 1.0f))
    {
        m_PhysicalFieldOfView = std::atan(sx / a / 2.0f / f) * kTwoAtanToDegrees;
        m_PhysicalLensShift = Vector2f(s.m_LensShift.x, g * s.m_LensShift.y);
    }
    else
    {
        m_PhysicalLensShift = Vector2f(s.m_LensShift.x / g, s.m_LensShift.y);
        m_PhysicalFieldOfView = std::atan(sy / 2.0f / f) * kTwoAtanToDegrees;
    }
    // Only the non-jittered matrix is marked here; callers that change the lens mark the
    // projection themselves.
    m_State.m_NonJitteredProjectionDirty = true;
}

void Camera::ComputeFovFromFocalLength()
{
    CameraState& s = m_State;
    const float h = s.m_SensorSize.y / 2.0f;
    // The limits scale with the sensor: a height of 24 mm has h = 12, so the shortest focal length
    // is 12 / 114.588, about 0.105 mm.
    const float lowest = h / kHalfHeightPerFocalAt179;
    const float highest = h / kHalfHeightPerFocalAtMinimum;
    // Written so that a NaN focal length takes the short end too.
    if (!(s.m_FocalLength >= lowest))
        s.m_FocalLength = lowest;
    else if (s.m_FocalLength > highest)
        s.m_FocalLength = highest;
    // For h = 12 and a 50 mm lens, atan(0.24) gives about 27 degrees. This overwrites the stored
    // field of view.
    s.m_FieldOfView = std::atan(h / s.m_FocalLength) * kTwoAtanToDegrees;
    MarkProjectionDirty();
    // Runs last because it reads the focal length after clamping.
    ApplyGateFit();
}

void Camera::SetProjectionMode(int32_t mode)
{
    m_State.m_ProjectionMatrixMode = mode;
    MarkProjectionDirty();
    // A focal length stored in another mode takes effect here, where it is clamped and turned into
    // a field of view.
    if (mode == kProjectionPhysical)
        ComputeFovFromFocalLength();
}

void Camera::SetSensorSize(const Vector2f& size)
{
    m_State.m_SensorSize = size;
    MarkProjectionDirty();
    // The sensor's height enters both the focal length limits and the angle, so everything is
    // worked out again, not just the gate fit.
    if (m_State.m_ProjectionMatrixMode == kProjectionPhysical)
        ComputeFovFromFocalLength();
}

void Camera::SetLensShift(const Vector2f& shift)
{
    m_State.m_LensShift = shift;
    MarkProjectionDirty();
    // A shift doesn't change the field of view from the focal length, so reapplying the gate fit
    // is enough.
    if (m_State.m_ProjectionMatrixMode == kProjectionPhysical)
        ApplyGateFit();
}

void Camera::SetGateFitMode(int32_t mode)
{
    m_State.m_GateFitMode = mode;
    MarkProjectionDirty();
    if (m_State.m_ProjectionMatrixMode == kProjectionPhysical)
        ApplyGateFit();
}

void Camera::SetFocalLength(float millimetres)
{
    // A NaN compares unequal to everything, so it passes this test and is clamped later by
    // ComputeFovFromFocalLength.
    if (millimetres == m_State.m_FocalLength)
        return;
    m_State.m_FocalLength = millimetres;
    // In other modes the value is just stored, unclamped, until the camera becomes physical.
    if (m_State.m_ProjectionMatrixMode == kProjectionPhysical)
        ComputeFovFromFocalLength();
}

// ---- Aspect and rectangles -----------------------------------------------------------------

void Camera::SetAspect(float aspect)
{
    m_State.m_Aspect = aspect;
    // From now on viewport and target changes leave the aspect alone, until ResetAspect turns the
    // automatic value back on.
    m_State.m_ImplicitAspect = false;
    MarkProjectionDirty();
    if (m_State.m_ProjectionMatrixMode == kProjectionPhysical)
        ApplyGateFit();
}

void Camera::ResetAspect()
{
    const Rectf rect = GetScreenViewportRect();
    // A rectangle without height gives 1 and not a division by zero; 1920 x 1080 gives 1.778.
    m_State.m_Aspect = rect.height == 0.0f ? 1.0f : rect.width / rect.height;
    m_State.m_ImplicitAspect = true;
    MarkProjectionDirty();
    // The gate fit depends on the aspect through g, so it must follow the new value.
    if (m_State.m_ProjectionMatrixMode == kProjectionPhysical)
        ApplyGateFit();
}

void Camera::UpdateAspectFromViewport()
{
    if (m_State.m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    if (!(rect == m_State.m_NormalizedViewPortRect))
        m_State.m_NormalizedViewPortRect = rect;
    // Done even when the rectangle is unchanged, because the aspect also depends on the size of
    // the render target.
    if (m_State.m_ImplicitAspect)
        ResetAspect();
    if (m_State.m_ProjectionMatrixMode == kProjectionPhysical)
        ComputeFovFromFocalLength();
}

void Camera::SetPixelRect(const Rectf& rect)
{
    // While the flag is set, GetScreenViewportRect returns this rectangle as it stands: neither
    // the normalised rectangle nor the target's size affects it, and it isn't clipped.
    m_PixelRect = rect;
    m_HasPixelRect = true;
    if (m_State.m_ImplicitAspect)
        ResetAspect();
}

Rectf Camera::GetRenderTargetSize() const
{
    const CameraState& s = m_State;
    float width = 0.0f, height = 0.0f;
    const RenderSurfaceBase* color = s.m_TargetColorSurfaces[0];
    // The first source that applies wins: the target texture, an off-screen colour surface, the VR
    // eye texture, a back buffer that has a texture ID, then the screen. If none applies, the size
    // is 0 x 0.
    if (const RenderTexture* texture = GetTargetTexture())
    {
        width = static_cast<float>(texture->GetDataWidth());
        height = static_cast<float>(texture->GetDataHeight());
    }
    else if (color && !color->backBuffer)
    {
        // No dynamic resolution on this platform.
        width = color->width;
        height = color->height;
    }
    else if (GetStereoEnabled() && GetIVRDevice()->GetEyeTextureWidth() > 0)
    {
        width = static_cast<float>(GetIVRDevice()->GetEyeTextureWidth());
        height = static_cast<float>(GetIVRDevice()->GetEyeTextureHeight());
    }
    else if (color && color->textureID != 0)
    {
        width = color->width;
        height = color->height;
    }
    else if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        width = static_cast<float>(screen->GetWidth());
        height = static_cast<float>(screen->GetHeight());
    }
    return Rectf(0.0f, 0.0f, width, height);
}

Rectf Camera::GetScreenViewportRect() const
{
    if (m_HasPixelRect)
        return m_PixelRect;
    const Rectf target = GetRenderTargetSize();
    const Rectf& n = m_State.m_NormalizedViewPortRect;
    const float x = target.x + target.width * n.x;
    const float y = target.y + target.height * n.y;
    // The far edges are worked out from the unclipped origin, so clipping the left side doesn't
    // move the right one. On a target 1000 wide, x = -0.1 and width 0.5 run from -100 to 400 and
    // give a rectangle from 0 that is 400 wide.
    const float right = std::fmin(x + target.width * n.width, target.GetXMax());
    const float top = std::fmin(y + target.height * n.height, target.GetYMax());
    const float clippedX = std::fmax(x, target.x);
    const float clippedY = std::fmax(y, target.y);
    // A rectangle wholly outside the target would have a negative size; it becomes empty instead.
    return Rectf(clippedX, clippedY, std::fmax(right - clippedX, 0.0f), std::fmax(top - clippedY, 0.0f));
}

RectInt Camera::GetScreenViewportRectInt() const
{
    return RoundRectfToRectInt(GetScreenViewportRect());
}

Rectf Camera::GetNormalizedViewportRectForTarget() const
{
    const Rectf& n = m_State.m_NormalizedViewPortRect;
    const float x = std::fmin(std::fmax(n.x, 0.0f), 1.0f);
    const float y = std::fmin(std::fmax(n.y, 0.0f), 1.0f);
    // Clamping to x from below keeps the width from going negative. With x = 0.8 and width 0.5 the
    // right edge stops at 1, leaving a width of 0.2.
    const float right = std::fmin(std::fmax(n.x + n.width, x), 1.0f);
    const float top = std::fmin(std::fmax(n.y + n.height, y), 1.0f);
    return Rectf(x, y, right - x, top - y);
}

bool Camera::IsValidToRender() const
{
    const CameraState& s = m_State;
    const Rectf& r = s.m_NormalizedViewPortRect;
    // Negated comparisons: NaN values are invalid too.
    if (!(r.width > kViewportEpsilon) || !(r.height > kViewportEpsilon))
        return false;
    // The rectangle must overlap 0..1 on both axes; merely touching the border isn't enough.
    if (!(r.x < 1.0f) || !(r.x + r.width > 0.0f) || !(r.y < 1.0f) || !(r.y + r.height > 0.0f))
        return false;
    if (!(s.m_FarClip > s.m_NearClip))
        return false;
    // The absolute value lets a negative size through, which mirrors the view; only sizes near
    // zero are refused because they make the projection singular.
    if (s.m_Orthographic)
        return std::fabs(s.m_OrthographicSize) >= kDegenerateEpsilon;
    // A perspective projection can't have its near plane at or behind the camera, whereas an
    // orthographic one may, so the near test applies only here.
    return s.m_NearClip > 0.0f && std::fabs(s.m_FieldOfView) >= kDegenerateEpsilon;
}

int32_t Camera::GetDefaultColorFormat(bool hdr)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A format of 0 means the device has no HDR default, and the LDR one is used instead.
    const uint32_t hdrFormat = hdr ? caps.GetDefaultFormat(kDefaultFormatHDR) : 0u;
    return static_cast<int32_t>(hdrFormat != 0 ? hdrFormat : caps.GetDefaultFormat(kDefaultFormatLDR));
}

// ---- Matrices --------------------------------------------------------------------------------

Vector3f Camera::GetPosition() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    return transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Matrix4x4f Camera::GetWorldToCameraMatrix() const
{
    // A matrix set by hand wins over the transform until the implicit flag is turned on again.
    if (!m_State.m_ImplicitWorldToCamera)
        return m_State.m_WorldToCameraMatrix;
    const GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    Matrix4x4f result;
    // Flips Z after the transform's world-to-local matrix: a point 5 units ahead has local z = 5
    // and camera z = -5. Without a transform, just this flip remains.
    result.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    if (transform)
        MultiplyMatrices4x4(result, transform->GetWorldToLocalMatrix());
    // The method is const but refreshes the stored matrix, so calling it writes to the camera's
    // state.
    m_State.m_WorldToCameraMatrix = result;
    return result;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f result = Matrix4x4f::identity;
    // Inverts the view matrix and doesn't read the transform, so a view matrix set by hand is
    // respected.
    InvertGeneralMatrix(GetWorldToCameraMatrix(), result);
    return result;
}

Matrix4x4f Camera::GetProjectionMatrix() const
{
    CameraState& s = m_State;
    if (s.m_ProjectionDirty)
    {
        // An explicit matrix is never rebuilt; the dirty flag is merely cleared. In the other
        // modes the matrix is built on first use after a change.
        if (s.m_ProjectionMatrixMode != kProjectionExplicit)
            s.m_ProjectionMatrix = BuildImplicitProjection(s, GetFov());
        s.m_ProjectionDirty = false;
    }
    return s.m_ProjectionMatrix;
}

Matrix4x4f Camera::GetNonJitteredProjectionMatrix() const
{
    CameraState& s = m_State;
    // Needs both flags: a non-jittered matrix set by hand is returned as it is, even if the lens
    // has changed since.
    if (s.m_ImplicitNonJitteredProjection && s.m_NonJitteredProjectionDirty)
    {
        if (s.m_ProjectionMatrixMode != kProjectionExplicit)
            s.m_NonJitteredProjectionMatrix = BuildImplicitProjection(s, GetFov());
        s.m_NonJitteredProjectionDirty = false;
    }
    return s.m_NonJitteredProjectionMatrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    CameraState& s = m_State;
    s.m_ProjectionMatrix = matrix;
    s.m_ProjectionMatrixMode = kProjectionExplicit;
    // Nonzero terms here make depth depend on x or y, as with a tilted near plane. Such a matrix
    // isn't taken over as the non-jittered one, which keeps its previous source.
    const bool oblique = matrix.Get(2, 0) != 0.0f || matrix.Get(2, 1) != 0.0f;
    if (!oblique)
    {
        s.m_NonJitteredProjectionMatrix = matrix;
        s.m_ImplicitNonJitteredProjection = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    // This also leaves physical mode: the camera goes back to its field of view or orthographic
    // size.
    m_State.m_ProjectionMatrixMode = kProjectionImplicit;
    m_State.m_ImplicitNonJitteredProjection = true;
    MarkProjectionDirty();
}

Matrix4x4f Camera::GetWorldToClipMatrix() const
{
    Matrix4x4f result = GetProjectionMatrix();
    // The projection is the left factor and receives the product, so points go through the view
    // first.
    MultiplyMatrices4x4(result, GetWorldToCameraMatrix());
    m_State.m_WorldToClipMatrix = result;
    return result;
}

// ---- Conversions ---------------------------------------------------------------------------

bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld, const RectInt& viewport,
                     Vector3f& out)
{
    // Cleared up front, so a false return leaves the origin and not an unset value.
    out = Vector3f(0.0f, 0.0f, 0.0f);
    // Maps pixels to -1..1 across the viewport: x = 960 in one 1920 wide that starts at 0 gives 0.
    const float ndcX = 2.0f * (screen.x - static_cast<float>(viewport.x)) / static_cast<float>(viewport.width) - 1.0f;
    const float ndcY = 2.0f * (screen.y - static_cast<float>(viewport.y)) / static_cast<float>(viewport.height) - 1.0f;
    // The depth of 0.95 is just a sample on the pixel's line of sight. The wanted distance is
    // applied afterwards, so it needn't be converted to clip depth.
    const Vector4f world = Multiply(clipToWorld, Vector4f(ndcX, ndcY, 0.95f, 1.0f));
    // Written so that a NaN (an empty viewport, a degenerate matrix) fails too rather than yielding a NaN point.
    if (!(std::fabs(world.w) > kHomogeneousEpsilon))
        return false;
    const Vector3f q(world.x / world.w, world.y / world.w, world.z / world.w);
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f forward = -cameraToWorld.GetAxisZ();
    // The sample's distance along the view direction, not its straight distance from the camera.
    const float u = Dot(q - position, forward);
    // With the sample in the camera's own plane, the division by u would have no usable result.
    if (!(std::fabs(u) >= kDistanceEpsilon))
        return false;
    // A bottom row of (0, 0, 0, 1) means the inverse has no perspective divide, so the view is
    // orthographic. Reading it from the matrix also covers explicit projections.
    const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f || clipToWorld.Get(3, 2) != 0.0f ||
                             clipToWorld.Get(3, 3) != 1.0f;
    // For u = 20 and screen.z = 5, a perspective point lies a quarter of the way from the camera
    // to the sample. An orthographic one is the sample moved back by 15 along the view direction,
    // keeping its sideways offset.
    const Vector3f result = perspective ? position + (q - position) * (screen.z / u) : q - forward * (u - screen.z);
    if (!IsFinite(result))
        return false;
    out = result;
    return true;
}

void Camera::GetEyeMatrices(CameraEye eye, Matrix4x4f& cameraToWorld, Matrix4x4f& worldToClip) const
{
    if (eye == kCameraEyeMono)
    {
        cameraToWorld = GetCameraToWorldMatrix();
        worldToClip = GetWorldToClipMatrix();
        return;
    }
    cameraToWorld = Matrix4x4f::identity;
    // A view matrix has no perspective part, so the affine inverse is enough here.
    InvertAffineMatrix(GetStereoViewMatrix(eye), cameraToWorld);
    worldToClip = GetStereoWorldToClipMatrix(eye);
}

Matrix4x4f Camera::GetInverseEyeProjection(CameraEye eye) const
{
    Matrix4x4f inverse = Matrix4x4f::identity;
    InvertGeneralMatrix(eye == kCameraEyeMono ? GetProjectionMatrix() : GetStereoProjectionMatrix(eye), inverse);
    return inverse;
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, CameraEye eye) const
{
    Matrix4x4f cameraToWorld, worldToClip;
    GetEyeMatrices(eye, cameraToWorld, worldToClip);
    const Vector4f clip = Multiply(worldToClip, Vector4f(point, 1.0f));
    // A point in the plane through the camera has w near 0 and no position on screen; the origin
    // is returned.
    if (!(std::fabs(clip.w) > kHomogeneousEpsilon))
        return Vector3f(0.0f, 0.0f, 0.0f);
    const RectInt viewport = GetScreenViewportRectInt();
    // Clip x from -1 to 1 covers the viewport's width, so 0 lands on pixel 960 of 1920. The z is
    // the distance along the view direction in world units, which is the form ScreenToWorldPoint
    // takes; it is negative behind the camera.
    const Vector3f result((clip.x / clip.w + 1.0f) * static_cast<float>(viewport.width) * 0.5f + static_cast<float>(viewport.x),
                          (clip.y / clip.w + 1.0f) * static_cast<float>(viewport.height) * 0.5f + static_cast<float>(viewport.y),
                          Dot(point - cameraToWorld.GetPosition(), -cameraToWorld.GetAxisZ()));
    return IsFinite(result) ? result : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point, CameraEye eye) const
{
    const Vector3f screen = WorldToScreenPoint(point, eye);
    const RectInt viewport = GetScreenViewportRectInt();
    // An empty viewport divides by zero here, and the finite test below turns that into the
    // origin.
    const Vector3f result((screen.x - static_cast<float>(viewport.x)) / static_cast<float>(viewport.width),
                          (screen.y - static_cast<float>(viewport.y)) / static_cast<float>(viewport.height), screen.z);
    return IsFinite(result) ? result : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point, CameraEye eye) const
{
    const RectInt viewport = GetScreenViewportRectInt();
    Matrix4x4f cameraToWorld, worldToClip;
    GetEyeMatrices(eye, cameraToWorld, worldToClip);
    Matrix4x4f clipToWorld = Matrix4x4f::identity;
    InvertGeneralMatrix(worldToClip, clipToWorld);
    Vector3f world;
    if (CameraUnProject(point, cameraToWorld, clipToWorld, viewport, world))
        return world;
    // The failure is logged with the rounded rectangle, the one the conversion used.
    const core::string message = Format("Screen position out of view frustum (screen pos %f, %f, %f) (Camera rect %d %d %d %d)", point.x,
                                        point.y, point.z, viewport.x, viewport.y, viewport.width, viewport.height);
    LogCameraError(message.c_str(), *this, __LINE__);
    return Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point, CameraEye eye) const
{
    const Rectf rect = GetScreenViewportRect();
    // Viewport coordinates run from 0 to 1: x = 0.5 on a rectangle from 0 to 1920 gives pixel 960.
    // The distance in z passes through unchanged.
    return ScreenToWorldPoint(Vector3f(rect.x + point.x * rect.width, rect.y + point.y * rect.height, point.z), eye);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf rect = GetScreenViewportRect();
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

Ray Camera::ScreenPointToRay(float x, float y, CameraEye eye) const
{
    const RectInt viewport = GetScreenViewportRectInt();
    Matrix4x4f cameraToWorld, worldToClip;
    GetEyeMatrices(eye, cameraToWorld, worldToClip);
    Matrix4x4f clipToWorld = Matrix4x4f::identity;
    InvertGeneralMatrix(worldToClip, clipToWorld);
    const float nearPlane = m_State.m_NearClip;
    Vector3f origin, far;
    // The ray starts on the near plane and not at the camera's position.
    bool ok = CameraUnProject(Vector3f(x, y, nearPlane), cameraToWorld, clipToWorld, viewport, origin);
    Vector3f direction = -cameraToWorld.GetAxisZ();
    if (ok && !m_State.m_Orthographic)
    {
        // In perspective the direction comes from a second point on the same pixel, 1000 units
        // beyond the first. Orthographic rays are all parallel to the view direction and don't
        // need it.
        ok = CameraUnProject(Vector3f(x, y, nearPlane + kRayFarPointDistance), cameraToWorld, clipToWorld, viewport, far);
        direction = far - origin;
    }
    if (ok)
        return Ray(origin, Normalize(direction));
    // A wholly empty rectangle at the origin fails silently; otherwise the error is logged.
    if (viewport.x > 0 || viewport.y > 0 || viewport.width > 0 || viewport.height > 0)
    {
        const core::string message = Format("Screen position out of view frustum (screen pos %f, %f) (Camera rect %d %d %d %d)", x, y,
                                            viewport.x, viewport.y, viewport.width, viewport.height);
        LogCameraError(message.c_str(), *this, __LINE__);
    }
    return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
}

Vector3f Camera::ViewportToCameraPointXY(const Vector3f& point, CameraEye eye) const
{
    const Matrix4x4f inverse = GetInverseEyeProjection(eye);
    const Vector4f ndc(2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f, 2.0f * (point.z - m_State.m_NearClip) / m_State.m_FarClip - 1.0f,
                       1.0f);
    const Vector4f unprojected = Multiply(inverse, ndc);
    // If the divide isn't possible, the point falls back to the view axis and keeps its depth. On
    // success too, z is handed through and not unprojected.
    if (!(std::fabs(unprojected.w) > kHomogeneousEpsilon))
        return Vector3f(0.0f, 0.0f, point.z);
    return Vector3f(unprojected.x / unprojected.w, unprojected.y / unprojected.w, point.z);
}

void Camera::CalculateFrustumCorners(const Rectf& viewport, CameraEye eye, float distance, Vector3f corners[4]) const
{
    const Matrix4x4f inverse = GetInverseEyeProjection(eye);
    // The corners go round from lower left to upper left, upper right and lower right; callers
    // that index the result depend on that order.
    const Vector2f points[4] = {{viewport.x, viewport.y},
                                {viewport.x, viewport.y + viewport.height},
                                {viewport.x + viewport.width, viewport.y + viewport.height},
                                {viewport.x + viewport.width, viewport.y}};
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector4f unprojected = Multiply(inverse, Vector4f(2.0f * points[i].x - 1.0f, 2.0f * points[i].y - 1.0f, 0.95f, 1.0f));
        Vector3f corner(0.0f, 0.0f, 0.0f);
        // Camera space has negative z in front, so flipping it makes the depth positive. Scaling
        // then brings the corner to the wanted depth: (2, 1, 4) at distance 10 becomes (5, 2.5,
        // 10).
        if (std::fabs(unprojected.w) > kHomogeneousEpsilon)
            corner = Vector3f(unprojected.x / unprojected.w, unprojected.y / unprojected.w, -unprojected.z / unprojected.w);
        // Counted forward; a corner that did not unproject stays at the origin.
        const Vector3f scaled = corner.z != 0.0f ? corner * (distance / corner.z) : corner;
        corners[i] = IsFinite(scaled) ? scaled : Vector3f(0.0f, 0.0f, 0.0f);
    }
}

Vector2f Camera::GetFrustumSizeAtDistance(float distance) const
{
    const CameraState& s = m_State;
    if (s.m_Orthographic)
    {
        // An orthographic view is equally large at every distance, so the argument isn't used.
        const float height = 2.0f * s.m_OrthographicSize;
        return Vector2f(height * s.m_Aspect, height);
    }
    if (s.m_ProjectionMatrixMode == kProjectionPhysical)
    {
        // Uses the angle stored by ApplyGateFit, which already takes the gate fit into account.
        const float height = 2.0f * distance * std::tan(m_PhysicalFieldOfView * 0.5f * kDegreesToRadians);
        return Vector2f(height * (s.m_GateFitMode != kGateFitNone ? s.m_Aspect : s.m_SensorSize.x / s.m_SensorSize.y), height);
    }
    if (s.m_ProjectionMatrixMode == kProjectionImplicit)
    {
        // At 60 degrees and distance 10 the height is 2 * 10 * tan(30), about 11.55.
        const float height = 2.0f * distance * std::tan(GetFov() * 0.5f * kDegreesToRadians);
        return Vector2f(height * s.m_Aspect, height);
    }
    const Matrix4x4f projection = GetProjectionMatrix();
    if (HasOffDiagonalTerms(projection))
    {
        // Only the width follows from such a matrix; the height keeps the aspect.
        const Rectf rect = GetScreenViewportRect();
        // Takes the lower left and lower right corners of the viewport at this distance and
        // measures the span between them in world space.
        const Vector3f left = ScreenToWorldPoint(Vector3f(rect.x, rect.y, distance));
        const Vector3f right = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, distance));
        const float width = Magnitude(right - left);
        return Vector2f(width, s.m_Aspect != 0.0f ? width / s.m_Aspect : 0.0f);
    }
    // Entry (1, 1) is the cotangent of half the vertical angle: 1.732 for 60 degrees gives 20 /
    // 1.732 = 11.55, the same as in the implicit case.
    const float height = 2.0f * distance / projection.Get(1, 1);
    return Vector2f(height * projection.Get(1, 1) / projection.Get(0, 0), height);
}

float Camera::GetFarPlaneWidth() const
{
    // An explicit matrix need not agree with the stored lens values, so for that mode the width is
    // measured between two unprojected corners.
    if (m_State.m_ProjectionMatrixMode != kProjectionExplicit)
        return GetFrustumSizeAtDistance(m_State.m_FarClip).x;
    const Rectf rect = GetScreenViewportRect();
    const Vector3f left = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_State.m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_State.m_FarClip));
    return Magnitude(right - left);
}

// ---- Stereo and motion vectors -----------------------------------------------------------

const Matrix4x4f& Camera::GetStereoViewMatrix(CameraEye eye) const
{
    Matrix4x4f& slot = m_State.m_StereoViewMatrices[EyeIndex(eye)];
    // In mode 0 with stereo on, the device's matrix is fetched again on each call; otherwise the
    // stored one is returned. The result refers to the camera's own slot, so a later call can
    // change what an earlier caller still holds.
    if (m_State.m_StereoViewMode == 0 && GetStereoEnabled())
        slot = GetIVRDevice()->GetStereoViewMatrix(*this, EyeIndex(eye));
    return slot;
}

const Matrix4x4f& Camera::GetStereoProjectionMatrix(CameraEye eye) const
{
    Matrix4x4f& slot = m_State.m_StereoProjectionMatrices[EyeIndex(eye)];
    // The same scheme as for the view: a projection set by hand stays, an implicit one is
    // refreshed from the device while stereo is on.
    if (m_State.m_ImplicitStereoProjection && GetStereoEnabled())
        slot = GetIVRDevice()->GetStereoProjectionMatrix(*this, EyeIndex(eye));
    return slot;
}

const Matrix4x4f& Camera::GetStereoWorldToClipMatrix(CameraEye eye) const
{
    Matrix4x4f& slot = m_State.m_StereoWorldToClipMatrices[EyeIndex(eye)];
    // Rebuilt in place on every call, so the returned reference changes with the next call for the
    // same eye.
    slot = GetStereoProjectionMatrix(eye);
    MultiplyMatrices4x4(slot, GetStereoViewMatrix(eye));
    return slot;
}

const Matrix4x4f& Camera::GetStereoNonJitteredProjectionMatrix(CameraEye eye) const
{
    const int32_t index = EyeIndex(eye);
    // Until an override is set for the eye, its ordinary projection serves as the non-jittered
    // one.
    return m_EyeNonJitteredProjectionSet[index] ? m_EyeNonJitteredProjections[index] : GetStereoProjectionMatrix(eye);
}

void Camera::SetStereoNonJitteredProjectionMatrix(CameraEye eye, const Matrix4x4f& matrix)
{
    m_EyeNonJitteredProjections[EyeIndex(eye)] = matrix;
    m_EyeNonJitteredProjectionSet[EyeIndex(eye)] = true;
}

void Camera::SetActiveNonJitteredEye(CameraEye eye)
{
    m_NonJitteredEyeProjectionActive = eye != kCameraEyeMono;
    // Copies the matrix, so an override set later for this eye shows up only after another call.
    // Mono just switches the eye projection off.
    if (m_NonJitteredEyeProjectionActive)
        m_CurrentNonJitteredProjection = GetStereoNonJitteredProjectionMatrix(eye);
}

Matrix4x4f Camera::GetActiveNonJitteredProjection() const
{
    return m_NonJitteredEyeProjectionActive ? m_CurrentNonJitteredProjection : GetProjectionMatrix();
}

float Camera::GetStereoSeparation() const
{
    // The device's own separation is preferred, except in view mode 1, which uses the value stored
    // on the camera.
    if (m_State.m_StereoViewMode != 1 && GetStereoEnabled() && GetIVRDevice()->DeviceSuppliesSeparation())
        return GetIVRDevice()->GetStereoSeparation();
    return m_State.m_StereoSeparation;
}

void Camera::GetNonJitteredProjectionWithNear(Matrix4x4f& out, float nearPlane) const
{
    out = GetNonJitteredProjectionMatrix();
    // Changes the caller's copy; the camera's cached matrix keeps its own near plane.
    out.AdjustDepthRange(nearPlane, m_State.m_FarClip);
}

void Camera::GetStereoProjectionWithNear(CameraEye eye, Matrix4x4f& out, float nearPlane) const
{
    out = GetStereoProjectionMatrix(eye);
    out.AdjustDepthRange(nearPlane, m_State.m_FarClip);
}

namespace
{
// The projection in the device's clip conventions, times the view.
Matrix4x4f DeviceWorldToClip(Matrix4x4f projection, const Matrix4x4f& view)
{
    // The projection is a by-value copy, so it can be converted and multiplied in place. Without a
    // graphics device it keeps the engine's own conventions.
    if (IsGfxDeviceCreated())
    {
        const bool minusOneToOne = GetGraphicsCaps().usesClipDepthMinusOneToOne;
        GetRealGfxDevice().CalculateDeviceProjectionMatrix(projection, minusOneToOne, !minusOneToOne);
    }
    MultiplyMatrices4x4(projection, view);
    return projection;
}
} // namespace

void Camera::InitPreviousWorldToClip()
{
    // Previous and current start out equal, so the first frame shows no camera motion in its
    // motion vectors.
    m_PreviousWorldToClip = m_CurrentWorldToClip = DeviceWorldToClip(GetProjectionMatrix(), GetWorldToCameraMatrix());
    if (!GetStereoEnabled())
        return;
    for (CameraEye eye : {kCameraEyeLeft, kCameraEyeRight})
    {
        const int32_t index = EyeIndex(eye);
        m_PreviousEyeWorldToClip[index] = m_CurrentEyeWorldToClip[index] =
            DeviceWorldToClip(GetStereoProjectionMatrix(eye), GetStereoViewMatrix(eye));
        // Eye overrides from before the reset are dropped, and the eyes fall back to their
        // ordinary projection.
        m_EyeNonJitteredProjectionSet[index] = false;
    }
    m_NonJitteredEyeProjectionActive = false;
}

void Camera::RollPreviousWorldToClip()
{
    // Has to run before the current matrices take the new frame's values; afterwards both would be
    // equal and the motion would be lost.
    m_PreviousWorldToClip = m_CurrentWorldToClip;
    if (!GetStereoEnabled())
        return;
    m_PreviousEyeWorldToClip[0] = m_CurrentEyeWorldToClip[0];
    m_PreviousEyeWorldToClip[1] = m_CurrentEyeWorldToClip[1];
}

// ---- Mouse-event ray casts ---------------------------------------------------------------

namespace
{
bool IsRayWorthCasting(const Ray& ray, float distance)
{
    // A NaN distance or direction fails these comparisons too, so no cast is made for it.
    return distance >= kFloatEpsilon && Magnitude(ray.m_Direction) > kShortestRayDirection;
}

const RuntimeScene* SceneOf(const Camera& camera)
{
    const GameObject* gameObject = camera.GetGameObjectPtr();
    // An object without a valid scene handle, or a camera without an object, yields null; the
    // casts below then pass scene handle 0.
    const int32_t handle = gameObject ? gameObject->GetScene() : -1;
    return handle >= 0 ? GetSceneManager().GetSceneByHandle(handle) : nullptr;
}

int32_t MouseEventLayers(const Camera& camera, int32_t layerMask)
{
    // A layer must be drawn by the camera, enabled for its events and requested by the caller.
    // With culling 0111, events 0101 and a caller asking for everything, layer 2 is still removed
    // and 0001 remains.
    return static_cast<int32_t>(camera.GetCullingMask() & camera.GetEventMask() & ~uint32_t(kIgnoreRaycastLayerBit)) & layerMask;
}

Ray Normalized(const Ray& ray)
{
    return Ray(ray.m_Origin, Normalize(ray.m_Direction));
}

// One cast through the physics side, by the null rules of mouse events.
template <class Physics, class Cast>
GameObject* CastMouseEventRay(Physics* physics, const Camera& camera, const Ray& ray, float distance, int32_t layerMask, Cast cast)
{
    // The ray is tested before it is normalised, since a zero direction can't be.
    if (!physics || !IsRayWorthCasting(ray, distance))
        return nullptr;
    PhysicsRaycastHit hit;
    // The direction is passed at unit length, so the distance counts in world units whatever
    // length the caller's ray had.
    if (!cast(*physics, SceneOf(camera), Normalized(ray), MouseEventLayers(camera, layerMask), hit))
        return nullptr;
    return physics->GetHitGameObject(hit);
}
} // namespace

GameObject* Camera::RaycastTry(const Camera& camera, const Ray& ray, float distance, int32_t layerMask)
{
    // The lambda supplies just what differs between the physics sides: the scene handle and the
    // cast. The distance is captured because the shared function doesn't pass it on.
    return CastMouseEventRay(GetPhysicsRaycast(), camera, ray, distance, layerMask,
                             [distance](PhysicsRaycast& physics, const RuntimeScene* scene, const Ray& unit, int32_t layers, PhysicsRaycastHit& hit) {
                                 return physics.Raycast(scene ? scene->GetPhysicsSceneHandle() : 0, unit, layers, 0, hit, distance);
                             });
}

GameObject* Camera::RaycastTry2D(const Camera& camera, const Ray& ray, float distance, int32_t layerMask)
{
    // The 2D side may be absent as well; the null test in CastMouseEventRay then answers with no
    // object.
    return CastMouseEventRay(GetIPhysics2D(), camera, ray, distance, layerMask,
                             [distance](IPhysics2D& physics, const RuntimeScene* scene, const Ray& unit, int32_t layers, PhysicsRaycastHit& hit) {
                                 return physics.GetRayIntersection(scene ? scene->GetPhysicsScene2DHandle() : 0, unit, layers, hit, distance);
                             });
}
