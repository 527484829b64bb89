// QuarnEngine.UI.GraphicRaycaster: the pointer against a canvas's graphics.
#include "managed/ui/core/GraphicRaycaster.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreSystemInfo.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/core/GraphicRegistry.h"
#include "managed/ui/core/UICoreTypes.h"
#include "managed/ui/events/PhysicsRaycastHooks.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIFormerName.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Saved data may still carry these older field names, and the class registration at the end hands
// them to FormerlySerializedAsAttribute. They are named arrays because a string literal cannot be
// a template argument for UIFormerName.
constexpr char kRaycasterFormerIgnoreReversed[] = "ignoreReversedGraphics";
constexpr char kRaycasterFormerBlocking[] = "blockingObjects";
// Only these two values of get_renderMode are told apart. Any other mode takes the path that falls
// back to the main camera in get_eventCamera.
constexpr int32_t kRaycasterOverlayMode = 0;
constexpr int32_t kRaycasterCameraMode = 1;

// The graphic's answer to whether the point hits it: through its class's
// override when a script gives one, else the graphic's own test directly.
bool GraphicTakesRaycast(Graphic* graphic, Vector2 pointerPosition, Camera* eventCamera)
{
    // Looked up once and kept. The override is resolved per object on each call, since two
    // graphics in the same list can have different classes.
    static KavexMethod* const declared = CoreFindDeclaredMethod(gKavexClassSlot<Graphic>, "Raycast", 2);
    KavexMethod* body = declared ? KavexObjectGetVirtualMethod(graphic, declared) : nullptr;
    // When the resolved body is the declared method itself, no override exists, and the plain C++
    // call avoids the cost of an invoke with a boxed answer.
    if (!body || body == declared)
        return graphic->Raycast(pointerPosition, eventCamera);
    // The invoke convention wants a value type by address and an object as its own pointer, hence
    // the & on the position only.
    void* arguments[] = {&pointerPosition, eventCamera};
    KavexObject* answer = CoreInvokeOrRaise(body, graphic, arguments);
    // The bool comes back boxed, so it is unboxed here. A null answer counts as a miss.
    return answer && *static_cast<const bool*>(KavexObjectUnbox(answer));
}

Vector3 RaycasterForward(Component* component)
{
    return Api(TransformOfGameObject(GameObjectOfComponent(component)))->get_forward();
}

// Pixel size of a display, used to turn a pointer position into a 0 to 1 viewport position when
// there is no camera. Index 0, an index past the end of the array and an empty slot all fall
// through to the Screen size.
Vector2 RaycasterScreenSize(int32_t displayIndex)
{
    KavexArrayOf<Display*>* displays = displayIndex > 0 ? Display::GetDisplays() : nullptr;
    if (displays && uintptr_t(displayIndex) < displays->m_Length && (*displays)[displayIndex])
    {
        Display* display = (*displays)[displayIndex];
        return Vector2(float(display->get_systemWidth()), float(display->get_systemHeight()));
    }
    static const KavexInternalCallSite<int32_t()> width(&gKavexClassSlot<Screen>, "get_width", 0);
    static const KavexInternalCallSite<int32_t()> height(&gKavexClassSlot<Screen>, "get_height", 0);
    return Vector2(float(width()), float(height()));
}

// The distance along the ray to the nearest blocking physics object, or the largest float.
float RaycasterBlockingDistance(int32_t blocking, int32_t mask, Camera* camera, Ray ray)
{
    // FLT_MAX stands for "nothing blocks": the caller drops a graphic when its distance is at
    // least this value, which an ordinary distance never reaches.
    float hitDistance = FLT_MAX;
    float reach = 100.0f;
    // The clip range is a depth while the query wants a length along the ray, so the range is
    // divided by the ray's z. With near 0.3, far 1000.3 and z 0.5 the reach is 1000 / 0.5 = 2000.
    // A z close to zero would blow up the division, so the reach is set to infinity outright.
    // Without a camera it stays 100.
    if (camera)
        reach = Mathf::Approximately(0.0f, ray.m_Direction.z)
                    ? std::numeric_limits<float>::infinity()
                    : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / ray.m_Direction.z);
    PhysicsRaycastHooks* hooks = PhysicsRaycastHooks::get_instance();
    if ((blocking == kBlocking3D || blocking == kBlockingAll) && hooks->m_Raycast3D && hooks->HasRaycastAll3D())
    {
        KavexArrayOf<RaycastHit>* hits = hooks->RaycastAll3D(ray, reach, mask);
        if (hits && hits->m_Length > 0)
            hitDistance = (*hits)[0].m_Distance;
    }
    if ((blocking == kBlocking2D || blocking == kBlockingAll) && hooks->m_Raycast2D && hooks->HasGetRayIntersectionAll2D())
    {
        KavexArrayOf<RaycastHit2D>* hits = hooks->GetRayIntersectionAll2D(ray, reach, mask);
        if (hits && hits->m_Length > 0)
            hitDistance = (*hits)[0].m_Distance;
    }
    return hitDistance;
}

// Each hit graphic with its depth, highest depth first.
using RaycasterDepthHits = std::vector<std::pair<int32_t, KavexObject*>>;

// One buffer reused between calls. A raycast holds it while it runs: one that
// a filter starts meanwhile finds it taken and uses its own.
class RaycasterHitsBuffer
{
public:
    // Swapping leaves the shared vector empty, so a nested holder gets an empty vector with no
    // storage and grows its own. Nothing the outer raycast has collected can be touched by it.
    RaycasterHitsBuffer() { m_Hits.swap(Shared()); }
    ~RaycasterHitsBuffer()
    {
        // Clearing keeps the capacity but drops the entries, so the next holder starts without
        // stale hits; CollectHits only appends and relies on that. The larger storage wins: if a
        // nested holder gave back room for 8 and this one has room for 64, the 64 goes back and
        // the 8 is freed with this object.
        m_Hits.clear();
        if (Shared().capacity() < m_Hits.capacity())
            Shared().swap(m_Hits);
    }
    RaycasterHitsBuffer(const RaycasterHitsBuffer&) = delete;
    RaycasterHitsBuffer& operator=(const RaycasterHitsBuffer&) = delete;

    RaycasterDepthHits& Hits() { return m_Hits; }

private:
    static RaycasterDepthHits& Shared()
    {
        // A single vector for the whole process, with no lock, so raycasts must all run on one
        // thread.
        static RaycasterDepthHits shared;
        return shared;
    }
    RaycasterDepthHits m_Hits;
};
} // namespace

ObjectList* GraphicRaycaster::s_SortedGraphics = nullptr;

void GraphicRaycaster::ctor()
{
    BaseRaycaster::ctor();
    // The defaults: graphics facing away are ignored, physics objects do not block, and the mask
    // has all 32 layer bits set, so turning blocking on later covers every layer until the mask is
    // narrowed.
    m_IgnoreReversedGraphics = KavexBoolean::From(true);
    m_BlockingObjects = kBlockingNone;
    m_BlockingMask.m_Mask = 0xFFFFFFFFu;
    // References to managed objects are stored through the write barrier so that the collector
    // learns of them.
    KavexGCWriteBarrier(&m_RaycastResults, KavexObjectNew(gKavexClassSlot<ObjectList>));
    // Made by the first raycaster constructed and shared by all later ones.
    if (!s_SortedGraphics)
        KavexGCWriteBarrier(&s_SortedGraphics, KavexObjectNew(gKavexClassSlot<ObjectList>));
}

// The canvas is cached and looked up again when the cached one is null or destroyed. The result
// can still be null, so callers test it.
Canvas* GraphicRaycaster::get_canvas()
{
    if (!IsPresentObject(reinterpret_cast<Object*>(m_Canvas)))
        KavexGCWriteBarrier(&m_Canvas, GetComponent<Canvas>(static_cast<Component*>(this)));
    return m_Canvas;
}

// Only an overlay canvas reports its real order. The others return the smallest int, which can
// never rank above an overlay canvas.
int32_t GraphicRaycaster::get_sortOrderPriority()
{
    Canvas* c = get_canvas();
    return c && c->get_renderMode() == kRaycasterOverlayMode ? c->get_sortingOrder() : INT32_MIN;
}

// Same rule as get_sortOrderPriority, but the order is read from the root canvas, so nested
// canvases report the order of the one they sit under.
int32_t GraphicRaycaster::get_renderOrderPriority()
{
    Canvas* c = get_canvas();
    return c && c->get_renderMode() == kRaycasterOverlayMode ? c->get_rootCanvas()->get_renderOrder() : INT32_MIN;
}

// Null means the pointer is handled in plain screen coordinates. That is so for an overlay canvas
// and for camera mode with no camera set. Other modes use the canvas's own camera, or the main
// camera when it has none.
Camera* GraphicRaycaster::get_eventCamera()
{
    Canvas* c = get_canvas();
    if (!c)
        return nullptr;
    const int32_t mode = c->get_renderMode();
    Camera* camera = c->get_worldCamera();
    if (mode == kRaycasterOverlayMode || (mode == kRaycasterCameraMode && !IsPresentObject(camera)))
        return nullptr;
    return IsPresentObject(camera) ? camera : Camera::get_main();
}

// Appends a result for each graphic of the canvas under the pointer, highest depth first. The
// cheap exits come first: no canvas, no graphics, another display, a pointer outside the view.
// Then the blocking distance is found, CollectHits gathers the candidates, and the loop drops
// those that face away, lie behind the ray or are blocked. Entries already in resultAppendList are
// left alone.
void GraphicRaycaster::Raycast(PointerEventData* eventData, RaycastResultList* resultAppendList)
{
    Canvas* c = get_canvas();
    if (!c)
        return;
    ObjectList* graphics = GraphicRegistry::GetGraphicsForCanvas(c);
    if (!graphics || graphics->m_Size == 0)
        return;
    Camera* cam = get_eventCamera();
    // The main camera may be missing or destroyed. Reducing both cases to a plain null lets the
    // rest of the method test just the pointer.
    if (!IsPresentObject(cam))
        cam = nullptr;
    const bool overlay = c->get_renderMode() == kRaycasterOverlayMode;
    const int32_t display = overlay || !cam ? c->get_targetDisplay() : cam->get_targetDisplay();

    const Vector2 position = eventData->get_position();
    Vector3 eventPosition = Display::RelativeMouseAt(Vector3(position.x, position.y, 0.0f));
    // A zero vector means no display-relative position is available, so the raw position is used
    // and the canvas's own display is assumed. Otherwise z holds the index of the display under
    // the pointer, and a pointer on display 1 does not reach a canvas on display 0.
    if (eventPosition == Vector3(0.0f, 0.0f, 0.0f))
        eventPosition = Vector3(position.x, position.y, float(display));
    else if (int32_t(eventPosition.z) != display)
        return;

    Vector2 viewport;
    if (!cam)
    {
        // Pixels divided by display size: x 960 on a 1920 wide display gives 0.5.
        const Vector2 size = RaycasterScreenSize(int32_t(eventPosition.z));
        viewport = Vector2(eventPosition.x / size.x, eventPosition.y / size.y);
    }
    else
    {
        const Vector3 v = cam->ScreenToViewportPoint(eventPosition);
        viewport = Vector2(v.x, v.y);
    }
    // Written as a negated "inside" test so that a NaN, such as 0 / 0 from a display of zero size,
    // fails it and ends the raycast too.
    if (!(viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f && viewport.y <= 1.0f))
        return;

    // Without a camera the ray is all zeros, which makes worldPosition below come out as the zero
    // vector.
    const Ray ray = cam ? cam->ScreenPointToRay(eventPosition) : Ray(Vector3(0, 0, 0), Vector3(0, 0, 0));
    const float hitDistance = !overlay && m_BlockingObjects != kBlockingNone
                                  ? RaycasterBlockingDistance(m_BlockingObjects, int32_t(m_BlockingMask.m_Mask), cam, ray)
                                  : FLT_MAX;

    // The hits and their depths are kept here, so each graphic's depth is asked once; the
    // results list is filled only once they are all known, as a filter may raycast again.
    RaycasterHitsBuffer buffer;
    const RaycasterDepthHits& hits = buffer.Hits();
    CollectHits(cam, Vector2(eventPosition.x, eventPosition.y), graphics, buffer.Hits());
    m_RaycastResults->Clear();
    for (const auto& hit : hits)
        m_RaycastResults->Add(hit.second);
    // The direction the viewer looks in. With no camera the graphics are taken to be viewed along
    // +z.
    const Vector3 reference = cam ? RaycasterForward(cam) : Vector3(0.0f, 0.0f, 1.0f);
    const auto count = static_cast<int32_t>(hits.size());
    const int32_t sortingLayer = count > 0 ? c->get_sortingLayerID() : 0;
    const int32_t sortingOrder = count > 0 ? c->get_sortingOrder() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* graphic = static_cast<Graphic*>(hits[size_t(i)].second);
        // The graphic's object and transform, asked once for the facing, the distance and the result.
        // The rect transform the graphic keeps is its object's transform while it is present.
        GameObject* const gameObject = GameObjectOfComponent(graphic);
        RectTransform* const kept = graphic->m_RectTransform;
        TransformApi* const transform = Api(IsPresentObject(kept) ? kept : TransformOfGameObject(gameObject));
        const Vector3 forward = transform->get_forward();
        // A graphic turned half round has forward (0, 0, -1) against (0, 0, 1), a dot product of
        // -1, and is skipped. Edge-on graphics, with a dot of 0, are skipped as well.
        if (static_cast<bool>(m_IgnoreReversedGraphics) && !(Vector3::Dot(forward, reference) > 0.0f))
            continue;
        float distance = 0.0f;
        // Without a camera, or on an overlay canvas, the distance stays 0 and no plane test is
        // made.
        if (cam && !overlay && !DistanceAlongRay(forward, transform->get_position(), ray, distance))
            continue;
        // A graphic at exactly the blocker's distance counts as hidden.
        if (distance >= hitDistance)
            continue;
        // Appended empty and filled where it lies: a result built aside would be copied in just
        // after its fields were written, and that copy waits for them.
        const float index = float(resultAppendList->m_Size);
        resultAppendList->Add(RaycastResult{});
        // Taken after the Add, because growing the list can replace m_Items and leave an earlier
        // reference pointing at the old array.
        RaycastResult& result = (*resultAppendList->m_Items)[resultAppendList->m_Size - 1];
        result.m_GameObject = gameObject;
        result.module = this;
        result.distance = distance;
        result.index = index;
        result.depth = hits[size_t(i)].first;
        result.sortingLayer = sortingLayer;
        result.sortingOrder = sortingOrder;
        result.worldPosition = ray.m_Origin + ray.m_Direction * distance;
        result.worldNormal = -forward;
        result.screenPosition = Vector2(eventPosition.x, eventPosition.y);
    }
}

// Where the ray crosses the plane through position with normal forward. For forward (0, 0, 1), a
// plane at z 10, and a ray from the origin along (0, 0.6, 0.8), the distance is 10 / 0.8 = 12.5.
// With the plane at z -10 it is -12.5, behind the origin, and the answer is false. Use distance
// only when the answer is true.
bool GraphicRaycaster::DistanceAlongRay(Vector3 forward, Vector3 position, Ray ray, float& distance)
{
    // A graphic seen edge-on has no crossing point: it is skipped rather than
    // carrying a NaN past the distance tests.
    const float denominator = Vector3::Dot(forward, ray.m_Direction);
    if (denominator == 0.0f)
        return false;
    distance = Vector3::Dot(forward, position - ray.m_Origin) / denominator;
    return std::isfinite(distance) && distance >= 0.0f;
}

// Appends the hit graphics to results, highest depth first, and does not clear that list
// beforehand. Unlike the other overload it makes no facing or blocking test.
void GraphicRaycaster::Raycast(Canvas*, Camera* eventCamera, Vector2 pointerPosition, ObjectList* foundGraphics,
                               ObjectList* results)
{
    RaycasterHitsBuffer buffer;
    CollectHits(eventCamera, pointerPosition, foundGraphics, buffer.Hits());
    for (const auto& hit : buffer.Hits())
        results->Add(hit.second);
}

// Appends to kept each graphic that the pointer hits, then sorts the whole vector, so kept should
// be empty on entry. A graphic's own test can run script code, so it comes last, after the checks
// that can rule the graphic out.
void GraphicRaycaster::CollectHits(Camera* eventCamera, Vector2 pointerPosition, ObjectList* foundGraphics,
                                   std::vector<std::pair<int32_t, KavexObject*>>& kept)
{
    const Graphic::RaycastFilterScope filters;
    // The size is read again on every turn, so a list that shrinks while a script's test runs is
    // not read past its end.
    for (int32_t i = 0; i < foundGraphics->m_Size; ++i)
    {
        auto* graphic = static_cast<Graphic*>(foundGraphics->get_Item(i));
        CanvasRenderer* renderer = graphic->get_canvasRenderer();
        const int32_t depth = graphic->get_depth();
        if (depth == -1 || !graphic->get_raycastTarget() || renderer->get_cull())
            continue;
        if (!RectTransformUtility::RectangleContainsScreenPoint(graphic->get_rectTransform(), pointerPosition, eventCamera))
            continue;
        if (eventCamera)
        {
            // Only the transform's position is measured, not the corners. ScreenPoint z is the
            // distance in front of the camera in world units, so with a far plane of 1000 a
            // graphic at 1200 is dropped.
            const Vector3 p = Api(TransformOfGameObject(GameObjectOfComponent(graphic)))->get_position();
            if (eventCamera->WorldToScreenPoint(p).z > eventCamera->get_farClipPlane())
                continue;
        }
        if (GraphicTakesRaycast(graphic, pointerPosition, eventCamera))
            kept.emplace_back(depth, graphic);
    }
    // Sorting on the stored depths keeps the comparison consistent: 3, 7, 5 becomes 7, 5, 3.
    // std::sort is not stable, so graphics of equal depth may come out in either order.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "GraphicRaycaster", GraphicRaycaster, BaseRaycaster)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    using OwnRaycast = void (GraphicRaycaster::*)(PointerEventData*, RaycastResultList*);
    kx.Flags(kKavexClassPublic);
    // A FieldAttribute call names no field and applies to the Field call before it, so each pair
    // must stay together and in this order.
    kx.Field("m_IgnoreReversedGraphics", &Self::m_IgnoreReversedGraphics, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kRaycasterFormerIgnoreReversed>);
    kx.Field("m_BlockingObjects", &Self::m_BlockingObjects, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kRaycasterFormerBlocking>);
    kx.Field("m_BlockingMask", &Self::m_BlockingMask, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    // Registered without SerializeField, since the canvas is found again on demand and the results
    // list is made in the constructor.
    kx.Field("m_Canvas", &Self::m_Canvas, kKavexFieldPrivate);
    kx.Field("m_RaycastResults", &Self::m_RaycastResults, kKavexFieldPrivate);
    kx.StaticField("s_SortedGraphics", &GraphicRaycaster::s_SortedGraphics, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    // Raycast is overloaded, so the cast is needed to pick the form that takes the event data and
    // the result list.
    kx.Method<static_cast<OwnRaycast>(&Self::Raycast)>("Raycast", kVirtual);
    kx.Method<&Self::get_eventCamera>("get_eventCamera", kVirtual);
    kx.Method<&Self::get_sortOrderPriority>("get_sortOrderPriority", kVirtual);
    kx.Method<&Self::get_renderOrderPriority>("get_renderOrderPriority", kVirtual);
    KX_METHOD(get_ignoreReversedGraphics)
    KX_METHOD(set_ignoreReversedGraphics)
    KX_METHOD(get_blockingObjects)
    KX_METHOD(set_blockingObjects)
    KX_METHOD(get_canvas)
KX_END()
