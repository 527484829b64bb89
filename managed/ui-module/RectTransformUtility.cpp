// QuarnEngine.RectTransformUtility: screen points onto rect transforms,
// pixel snapping through the native canvas, and mirrored or transposed
// layouts.
#include "managed/CoreModule/CoreMathf.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Platform/Kavex/KavexObject.h"

namespace QuarnEngine
{
namespace
{
constexpr float kOverlayRayStartZ = -100.0f;

bool RectUtilityExists(const Object* object)
{
    return object && object->m_CachedPtr;
}

RectTransform* AsRectTransform(Transform* transform)
{
    if (!transform || KavexObjectGetClass(transform) != gKavexClassSlot<RectTransform>)
        return nullptr;
    return static_cast<RectTransform*>(transform);
}

float& AxisOf(Vector2& v, int32_t axis)
{
    if (axis == 0)
        return v.x;
    if (axis == 1)
        return v.y;
    CorlibRaise("IndexOutOfRangeException", "Invalid Vector2 index!");
}

Vector2 Transposed(Vector2 v)
{
    return Vector2(v.y, v.x);
}

// Calls flip on every child of the rect that is a rect transform, in child order.
template <class Flip>
void FlipChildRects(RectTransform* rect, Flip flip)
{
    TransformApi* transform = Api(static_cast<Transform*>(rect));
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (RectTransform* child = AsRectTransform(transform->GetChild(i)))
            flip(child);
    }
}
} // namespace

Ray RectTransformUtility::ScreenPointToRay(Camera* camera, Vector2 screenPos)
{
    if (RectUtilityExists(camera))
        return camera->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0.0f));
    return Ray(Vector3(screenPos.x, screenPos.y, kOverlayRayStartZ), Vector3(0.0f, 0.0f, 1.0f));
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                              Vector3& worldPoint)
{
    worldPoint = Vector3(0.0f, 0.0f, 0.0f);
    const Ray ray = ScreenPointToRay(camera, screenPoint);
    TransformApi* transform = Api(static_cast<Transform*>(rect));
    const Plane plane(transform->get_rotation() * Vector3(0.0f, 0.0f, -1.0f), transform->get_position());
    const float facing = Vector3::Dot(ray.m_Direction, plane.m_Normal);
    if (Mathf::Approximately(facing, 0.0f))
        return false;
    const float distance = (-Vector3::Dot(ray.m_Origin, plane.m_Normal) - plane.m_Distance) / facing;
    if (distance <= 0.0f)
        return false;
    worldPoint = ray.PointAt(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                              Vector2& localPoint)
{
    localPoint = Vector2(0.0f, 0.0f);
    Vector3 worldPoint;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, worldPoint))
        return false;
    const Vector3 local = Api(static_cast<Transform*>(rect))->InverseTransformPoint(worldPoint);
    localPoint = Vector2(local.x, local.y);
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* camera)
{
    static const KavexInternalCallSite<bool(Vector2&, RectTransform*, Camera*)> site(
        &gKavexClassSlot<RectTransformUtility>, "PointInRectangle_Injected", 3);
    return site(screenPoint, rect, camera);
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas)
{
    static const KavexInternalCallSite<void(Vector2&, Transform*, Canvas*, Vector2&)> site(
        &gKavexClassSlot<RectTransformUtility>, "PixelAdjustPoint_Injected", 4);
    Vector2 result;
    site(point, elementTransform, canvas, result);
    return result;
}

Rect RectTransformUtility::PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    static const KavexInternalCallSite<void(RectTransform*, Canvas*, Rect&)> site(
        &gKavexClassSlot<RectTransformUtility>, "PixelAdjustRect_Injected", 3);
    Rect result;
    site(rectTransform, canvas, result);
    return result;
}

void RectTransformUtility::FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive)
{
    if (!RectUtilityExists(rect))
        return;
    RectTransformApi* layout = Api(rect);
    if (recursive)
        FlipChildRects(rect, [axis](RectTransform* child) { FlipLayoutOnAxis(child, axis, false, true); });
    Vector2 pivot = layout->get_pivot();
    AxisOf(pivot, axis) = 1.0f - AxisOf(pivot, axis);
    layout->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 position = layout->get_anchoredPosition();
    AxisOf(position, axis) = -AxisOf(position, axis);
    layout->set_anchoredPosition(position);
    Vector2 anchorMin = layout->get_anchorMin();
    Vector2 anchorMax = layout->get_anchorMax();
    const float oldMin = AxisOf(anchorMin, axis);
    AxisOf(anchorMin, axis) = 1.0f - AxisOf(anchorMax, axis);
    AxisOf(anchorMax, axis) = 1.0f - oldMin;
    layout->set_anchorMin(anchorMin);
    layout->set_anchorMax(anchorMax);
}

void RectTransformUtility::FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
{
    if (!RectUtilityExists(rect))
        return;
    RectTransformApi* layout = Api(rect);
    if (recursive)
        FlipChildRects(rect, [](RectTransform* child) { FlipLayoutAxes(child, false, true); });
    layout->set_pivot(Transposed(layout->get_pivot()));
    layout->set_sizeDelta(Transposed(layout->get_sizeDelta()));
    if (keepPositioning)
        return;
    layout->set_anchoredPosition(Transposed(layout->get_anchoredPosition()));
    layout->set_anchorMin(Transposed(layout->get_anchorMin()));
    layout->set_anchorMax(Transposed(layout->get_anchorMax()));
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kUIModuleImage, "QuarnEngine", "RectTransformUtility", RectTransformUtility, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticInternalCall<bool(Vector2&, RectTransform*, Camera*)>("PointInRectangle_Injected");
    kx.StaticInternalCall<void(Vector2&, Transform*, Canvas*, Vector2&)>("PixelAdjustPoint_Injected");
    kx.StaticInternalCall<void(RectTransform*, Canvas*, Rect&)>("PixelAdjustRect_Injected");
    kx.StaticMethod<&Self::ScreenPointToRay>("ScreenPointToRay");
    kx.StaticMethod<&Self::ScreenPointToWorldPointInRectangle>("ScreenPointToWorldPointInRectangle");
    kx.StaticMethod<&Self::ScreenPointToLocalPointInRectangle>("ScreenPointToLocalPointInRectangle");
    kx.StaticMethod<&Self::RectangleContainsScreenPoint>("RectangleContainsScreenPoint");
    kx.StaticMethod<&Self::PixelAdjustPoint>("PixelAdjustPoint");
    kx.StaticMethod<&Self::PixelAdjustRect>("PixelAdjustRect");
    kx.StaticMethod<&Self::FlipLayoutOnAxis>("FlipLayoutOnAxis");
    kx.StaticMethod<&Self::FlipLayoutAxes>("FlipLayoutAxes");
KX_END()
