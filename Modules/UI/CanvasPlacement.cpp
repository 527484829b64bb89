// How a root screen-space canvas drives its own rect transform: its size is the screen (or the
// camera's view at the plane distance) in canvas units, its scale maps canvas units back to pixels
// or world units.
#include <cmath>
#include "Modules/UI/Canvas.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace UI
{
namespace
{
// Compared with a squared length, so the anchored position must be off by more than 0.0001 units
// before it is rewritten.
constexpr float kCanvasAnchoredPositionEpsilonSquared = 1e-8f;
constexpr float kCanvasAlignDistanceSquared = 1e-5f * 1e-5f;

// Does nothing when the dispatcher is null or the transform has no hierarchy, so callers need not
// test either.
void QueueTransformHierarchy(Transform& transform)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (TransformHierarchy* hierarchy = transform.GetHierarchyUnchecked(); dispatch && hierarchy)
        dispatch->QueueHierarchy(*hierarchy);
}

Vector3f RotateByCanvasQuaternion(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(q, rotation);
    return rotation.MultiplyVector3(v);
}
} // namespace

// Display 0, a negative or too high index, and a display without info all fall through to the
// screen manager's size. Both outputs are therefore set on every path.
void GetCanvasDisplaySize(int32_t display, float& width, float& height)
{
    if (display > 0 && display < GetEngineDisplayCount())
    {
        if (const EngineDisplayInfo* info = GetDisplayInfo(display))
        {
            width = static_cast<float>(info->renderingWidth);
            height = static_cast<float>(info->renderingHeight);
            return;
        }
    }
    width = static_cast<float>(GetScreenManager().GetWidth());
    height = static_cast<float>(GetScreenManager().GetHeight());
}

// Only a root canvas in one of the two screen-space modes writes its own rect. Any other canvas
// goes straight to the loop at the end, which passes the update down the tree.
void Canvas::UpdateCanvasRectTransform(bool alignToCamera)
{
    RectTransform* rect = GetRectTransform();
    if (rect && !m_ParentCanvas && (m_RenderMode == kCanvasScreenSpaceOverlay || m_RenderMode == kCanvasScreenSpaceCamera))
    {
        // With both anchors on the same point the size delta is the whole size of the rect, which
        // SetSizeDelta below relies on.
        rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
        rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
        rect->SetPivot(Vector2f(0.5f, 0.5f));
        const int32_t mode = GetRenderMode();
        const float scale = m_ScaleFactor;
        Vector2f size(0.0f, 0.0f);
        float canvasScale = scale;
        if (mode == kCanvasScreenSpaceCamera)
        {
            Camera* camera = GetCamera();
            const Rectf pixels = camera->GetScreenViewportRect();
            float k = 1.0f;
            // A zero or NaN pixel height cannot be divided by, so k stays 1 and the pixel size is
            // used as it is.
            if (pixels.height == 0.0f || std::isnan(pixels.height))
            {
                size = Vector2f(pixels.width, pixels.height);
            }
            else
            {
                // k is world units per pixel at the plane distance. A 16 by 9 view on 900 pixels
                // of height gives k = 0.01 and size 1600 by 900. With a scale factor of 2 the rect
                // becomes 800 by 450 at scale 0.02, which is 16 by 9 world units again.
                const Vector2f frustum = camera->GetFrustumSizeAtDistance(m_PlaneDistance);
                k = frustum.y / pixels.height;
                size = k == 0.0f ? Vector2f(0.0f, 0.0f) : Vector2f(frustum.x / k, frustum.y / k);
            }
            canvasScale = k * scale;
        }
        else
        {
            GetCanvasDisplaySize(m_TargetDisplay, size.x, size.y);
        }
        // Dividing by the scale factor here is undone by the local scale: 1920 by 1080 at factor
        // 1.5 gives a rect of 1280 by 720.
        rect->SetSizeDelta(Vector2f(size.x / scale, size.y / scale));
        if (mode == kCanvasScreenSpaceOverlay)
        {
            // The pivot is in the middle, so the position is half the screen size, for example
            // (960, 540) for 1920 by 1080.
            const Vector3f centre(size.x * 0.5f, size.y * 0.5f, 0.0f);
            Vector3f compared = centre;
            if (Transform* parent = rect->GetParent())
                compared = parent->InverseTransformPoint(centre);
            const Vector2f anchored = rect->GetAnchoredPosition();
            const float dx = anchored.x - compared.x;
            const float dy = anchored.y - compared.y;
            if (dx * dx + dy * dy > kCanvasAnchoredPositionEpsilonSquared)
                rect->SetAnchoredPosition(Vector2f(centre.x, centre.y));
            rect->SetPosition(centre);
            rect->SetRotation(Quaternionf::identity);
            Vector3f localScale(canvasScale, canvasScale, canvasScale);
            // The parent's world scale is divided out so that the canvas ends at canvasScale in
            // the world: 1.5 under a parent of scale 2 gives a local 0.75. An axis with parent
            // scale 0 is left undivided.
            if (Transform* parent = rect->GetParent())
            {
                const Vector3f parentScale = parent->GetWorldScaleLossy();
                localScale = Vector3f(parentScale.x != 0.0f ? canvasScale / parentScale.x : canvasScale,
                                      parentScale.y != 0.0f ? canvasScale / parentScale.y : canvasScale,
                                      parentScale.z != 0.0f ? canvasScale / parentScale.z : canvasScale);
            }
            rect->SetLocalScale(localScale);
        }
        else
        {
            // The scale is written only when it differs, so an unchanged canvas causes no
            // transform write here.
            const Vector3f current = rect->GetLocalScale();
            if (current.x != canvasScale || current.y != canvasScale || current.z != canvasScale)
                rect->SetLocalScale(Vector3f(canvasScale, canvasScale, canvasScale));
            if (alignToCamera)
                AlignWithCamera();
        }
        QueueTransformHierarchy(*rect);
    }
    // Nested canvases get true whatever this call was given.
    for (uint64_t i = 0; i < m_NestedCanvases.size(); ++i)
        m_NestedCanvases[i]->UpdateCanvasRectTransform(true);
}

// Puts a root camera-space canvas on the plane at m_PlaneDistance in front of its camera and gives
// it the camera's rotation.
void Canvas::AlignWithCamera()
{
    if (m_ParentCanvas || GetRenderMode() != kCanvasScreenSpaceCamera)
        return;
    RectTransform* rect = GetRectTransform();
    Camera* camera = GetCamera();
    Transform* cameraTransform = camera->GetGameObjectPtr() ? camera->GetGameObject().GetTransformPtr() : nullptr;
    if (!rect || !cameraTransform)
        return;
    // If the camera sat on or below the canvas, moving the canvas would move the camera too, and
    // the target would run away on every call.
    if (cameraTransform == rect || cameraTransform->IsChildOf(*rect))
        return;
    Vector3f direction(0.0f, 0.0f, 1.0f);
    if (camera->GetProjectionMatrixMode() == kProjectionPhysical)
    {
        // The span is the height of the view at distance 1. With a field of view of 90 degrees it
        // is 2, so a vertical shift of 0.1 tilts the direction by 0.2, or 2 units at plane
        // distance 10.
        const Vector2f shift = camera->GetPhysicalLensShift();
        const float span = 2.0f * std::tan(camera->GetFov() * 0.5f * kDegreesToRadians);
        direction = Vector3f(shift.x * span * camera->GetAspect(), shift.y * span, 1.0f);
    }
    Vector3f cameraPosition;
    Quaternionf cameraRotation;
    cameraTransform->GetPositionAndRotation(cameraPosition, cameraRotation);
    // The direction is not normalised: its z of 1 times the plane distance keeps the canvas at
    // that depth even when the lens shift adds x and y.
    const Vector3f target = cameraPosition + RotateByCanvasQuaternion(cameraRotation, direction * m_PlaneDistance);
    const Vector3f position = rect->GetPosition();
    const Vector3f offset = target - position;
    bool moved = false;
    if (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z > kCanvasAlignDistanceSquared)
    {
        rect->SetPosition(target);
        moved = true;
    }
    const Quaternionf rotation = rect->GetRotation();
    if (rotation.x != cameraRotation.x || rotation.y != cameraRotation.y || rotation.z != cameraRotation.z || rotation.w != cameraRotation.w)
    {
        rect->SetRotation(cameraRotation);
        moved = true;
    }
    QueueTransformHierarchy(*rect);
    // Pending changes are applied only if the position or rotation was written above.
    if (moved)
        rect->ApplyPendingTranslationChanges(false);
}
} // namespace UI
