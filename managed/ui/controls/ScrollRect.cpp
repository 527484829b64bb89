// QuarnEngine.UI.ScrollRect: the content's bounds in the viewport, drags and
// the wheel that move it, the per-frame spring-back and inertia, the
// normalized position, and the two scrollbars it keeps in step, shows and
// hides, and makes room for.
#include <cfloat>
#include <cmath>
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/controls/ControlMarkers.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/layout/LayoutInterfaces.h"
#include "managed/ui/layout/LayoutRebuilder.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Scrolls a content rectangle inside a viewport by measuring both in the viewport's local space
// and moving the content. Drags, the wheel and LateUpdate move it through MoveContent, normalized
// positions through MoveContentOnAxis; both reach a subclass's override. The calculations read the
// stored m_ViewBounds and m_ContentBounds, so UpdateBounds has to run after anything that moves or
// resizes either rectangle. LateUpdate compares them with the m_Prev values to decide when to
// update the scrollbars and raise the value event. In a layout pass Rebuild caches the scrollbar
// data, SetLayoutHorizontal and then SetLayoutVertical fit viewport and bars, and Rebuild's last
// phase records the new baseline.
constexpr char kScrollRectValueMarker[] = "ScrollRect.value";
// The scroll view's listeners on its scrollbars' value events.
constexpr char kHorizontalListener[] = "SetHorizontalNormalizedPosition";
constexpr char kVerticalListener[] = "SetVerticalNormalizedPosition";
// Movement below this many units per second stops.
constexpr float kScrollStopSpeed = 1.0f;

using ScrollbarListener = Events::QuarnActionOf<float>;

Vector2 Flat(Vector3 v)
{
    return Vector2(v.x, v.y);
}

// The method is looked up by name with one parameter, so the listener constants must match names
// registered on ScrollRect at the end.
ScrollbarListener* NewScrollbarListener(ScrollRect* target, const char* method)
{
    return static_cast<ScrollbarListener*>(CorlibDelegateCreate(gKavexClassSlot<ScrollbarListener>, target,
                                                               CoreFindDeclaredMethod(gKavexClassSlot<ScrollRect>, method, 1)));
}

void AddScrollbarListener(Scrollbar* scrollbar, ScrollRect* target, const char* method)
{
    if (IsPresentObject(scrollbar) && scrollbar->get_onValueChanged())
        scrollbar->get_onValueChanged()->AddListener(NewScrollbarListener(target, method));
}

// Matches by target and method instead of by delegate, so the delegate made when adding need not
// be kept. Both must be the same pair that AddScrollbarListener used.
void RemoveScrollbarListener(Scrollbar* scrollbar, ScrollRect* target, const char* method)
{
    if (!IsPresentObject(scrollbar) || !scrollbar->get_onValueChanged())
        return;
    const KavexMethod* listener = CoreFindDeclaredMethod(gKavexClassSlot<ScrollRect>, method, 1);
    Events::EventsRemoveRuntime(scrollbar->get_onValueChanged(), target, listener);
}

bool ApplicationIsPlaying()
{
    static const KavexInternalCallSite<bool()> isPlaying(&gKavexClassSlot<Application>, "get_isPlaying", 0);
    return isPlaying();
}

RectTransform* RectTransformOfComponent(Component* component)
{
    return component ? GetComponent<RectTransform>(component) : nullptr;
}

// A scrollbar shows while its axis is on (permanent) or while its content needs scrolling.
void UpdateOneScrollbarVisibility(bool needed, bool axisEnabled, int32_t visibility, Scrollbar* scrollbar)
{
    if (!IsPresentObject(scrollbar))
        return;
    static const KavexInternalCallSite<bool(GameObject*)> activeSelf(&gKavexClassSlot<GameObject>, "get_activeSelf", 0);
    static const KavexInternalCallSite<void(GameObject*, bool)> setActive(&gKavexClassSlot<GameObject>, "SetActive", 1);
    GameObject* gameObject = GameObjectOfComponent(scrollbar);
    // Permanent bars ignore whether there is anything to scroll; every other mode follows the
    // need. A permanent bar on a switched-off axis is therefore hidden.
    const bool shown = visibility == kScrollbarPermanent ? axisEnabled : needed;
    // This runs each LateUpdate, so an unchanged state must not call SetActive again.
    if (activeSelf(gameObject) != shown)
        setActive(gameObject, shown);
}
} // namespace

// The base constructor is managed code and has to be run through the runtime; the method is looked
// up once and kept for later events.
void ScrollRectEvent::ctor()
{
    static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<Events::QuarnEventOf<Vector2>>, ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

void ScrollRect::ctor()
{
    UIBehaviour::ctor();
    m_Horizontal = KavexBoolean::From(true);
    m_Vertical = KavexBoolean::From(true);
    m_MovementType = kMovementElastic;
    m_Elasticity = 0.1f;
    m_Inertia = KavexBoolean::From(true);
    // The share of speed left after one second of gliding: 1000 units per second falls to 135.
    m_DecelerationRate = 0.135f;
    m_ScrollSensitivity = 1.0f;
    m_HorizontalScrollbarVisibility = kScrollbarPermanent;
    m_VerticalScrollbarVisibility = kScrollbarPermanent;
    auto* event = static_cast<ScrollRectEvent*>(KavexObjectNew(gKavexClassSlot<ScrollRectEvent>));
    event->ctor();
    KavexGCWriteBarrier(&m_OnValueChanged, event);
    m_Velocity = Vector2(0.0f, 0.0f);
    // GetBounds refills this one array on each call instead of allocating; its loop relies on the
    // length of four.
    KavexGCWriteBarrier(&m_Corners, static_cast<KavexArrayOf<Vector3>*>(
                                        KavexArrayNew(System::Collections::Generic::ElementClassOf<Vector3>(), 4)));
}

// ---- Settings ----

void ScrollRect::set_content(RectTransform* value)
{
    // No rebuild is queued here. LateUpdate measures the new content and notices a difference from
    // the m_Prev values by itself.
    KavexGCWriteBarrier(&m_Content, value);
}

void ScrollRect::set_viewport(RectTransform* value)
{
    KavexGCWriteBarrier(&m_Viewport, value);
    // The cached view rect would otherwise keep the old viewport for good.
    KavexGCWriteBarrier(&m_ViewRect, static_cast<RectTransform*>(nullptr));
    SetDirtyCaching();
}

// Takes the field's address so both axes share one body. The listener must leave the old bar
// before the field is overwritten, or that bar would go on moving this content. The dirty mark
// comes last, so that the rebuild caches the new bar's rectangle.
void ScrollRect::ReplaceScrollbar(Scrollbar** field, Scrollbar* value, const char* listener)
{
    RemoveScrollbarListener(*field, this, listener);
    KavexGCWriteBarrier(field, value);
    AddScrollbarListener(*field, this, listener);
    SetDirtyCaching();
}

void ScrollRect::set_horizontalScrollbar(Scrollbar* value)
{
    ReplaceScrollbar(&m_HorizontalScrollbar, value, kHorizontalListener);
}

void ScrollRect::set_verticalScrollbar(Scrollbar* value)
{
    ReplaceScrollbar(&m_VerticalScrollbar, value, kVerticalListener);
}

// Null is accepted: LateUpdate checks the event before invoking it.
void ScrollRect::set_onValueChanged(ScrollRectEvent* value)
{
    KavexGCWriteBarrier(&m_OnValueChanged, value);
}

// Falls back to the scroll view's own rectangle when no viewport is set. The answer is cached
// until the cached object is gone or set_viewport clears it.
RectTransform* ScrollRect::get_viewRect()
{
    if (!IsPresentObject(m_ViewRect))
        KavexGCWriteBarrier(&m_ViewRect, IsPresentObject(m_Viewport) ? m_Viewport : RectTransformOfComponent(this));
    return m_ViewRect;
}

RectTransform* ScrollRect::get_rectTransform()
{
    if (!IsPresentObject(m_Rect))
        KavexGCWriteBarrier(&m_Rect, RectTransformOfComponent(this));
    return m_Rect;
}

Transform* ScrollRect::get_transform()
{
    return TransformOfGameObject(GameObjectOfComponent(this));
}

// Missing content makes the scroll view inactive. Handlers that pass this test can therefore use
// m_Content without a check of their own.
bool ScrollRect::IsActive()
{
    return UIBehaviour::IsActive() && IsPresentObject(m_Content);
}

// Asks for a new layout but leaves the cached scrollbar rectangles and expand flags as they are;
// SetDirtyCaching renews those too.
void ScrollRect::SetDirty()
{
    if (IsActive())
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void ScrollRect::SetDirtyCaching()
{
    if (!IsActive())
        return;
    // The registration is what brings Rebuild its pre-layout phase, where UpdateCachedData runs.
    // Marking the layout alone would leave the cached scrollbar data stale.
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(reinterpret_cast<ICanvasElement*>(this));
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

// Until the first post-layout phase the rectangles may not have their final sizes, so a canvas
// update is forced before they are measured. During a running layout pass that would re-enter the
// pass, hence the second test. OnDisable resets the flag, so this applies again after each enable.
void ScrollRect::EnsureLayoutHasRebuilt()
{
    if (!m_HasRebuiltLayout && !CanvasUpdateRegistry::IsRebuildingLayout())
        Canvas::ForceUpdateCanvases();
}

// ---- Bounds ----

void ScrollRect::UpdateBounds()
{
    // The view is measured in its own local space, the same space into which GetBounds converts
    // the content, so the two boxes can be compared directly.
    const Rect view = Api(get_viewRect())->get_rect();
    m_ViewBounds = Bounds(Vector3(view.get_center()), Vector3(view.get_size()));
    m_ContentBounds = GetBounds();
    if (!IsPresentObject(m_Content))
        return;
    // A content smaller than the view counts as view-sized, placed by its pivot.
    Vector3 size = m_ContentBounds.get_size();
    Vector3 position = m_ContentBounds.get_center();
    // The pivot decides which edge stays put while the box is padded. With a view from -50 to 50,
    // content from 10 to 50 and a pivot of 1, the excess is 60, the centre moves from 30 to 0 and
    // the size becomes 100: the top edge stays at 50 and the box grows downwards.
    Vector2 pivot = Api(m_Content)->get_pivot();
    Vector3 viewSize = m_ViewBounds.get_size();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const float excess = viewSize[axis] - size[axis];
        if (excess <= 0.0f)
            continue;
        position[axis] -= excess * (pivot[axis] - 0.5f);
        size[axis] = viewSize[axis];
    }
    m_ContentBounds.set_size(size);
    m_ContentBounds.set_center(position);
}

// Returns the content's unpadded box in view space, or an empty box at the origin without content.
// Taking the extremes of all four transformed corners keeps the box right when the content is
// scaled or rotated against the view.
Bounds ScrollRect::GetBounds()
{
    if (!IsPresentObject(m_Content))
        return Bounds(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    Api(m_Content)->GetWorldCorners(m_Corners);
    const Matrix4x4 toView = Api(static_cast<Transform*>(get_viewRect()))->get_worldToLocalMatrix();
    // Starting from the opposite extremes makes the first corner replace both values.
    Vector3 min(FLT_MAX, FLT_MAX, FLT_MAX);
    Vector3 max(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 corner = toView.AffinePoint((*m_Corners)[i]);
        min = Vector3::Min(corner, min);
        max = Vector3::Max(corner, max);
    }
    // Begins as a point at the minimum and is then stretched to the maximum, which gives the box
    // without computing its centre by hand.
    Bounds bounds(min, Vector3(0.0f, 0.0f, 0.0f));
    bounds.GrowToInclude(max);
    return bounds;
}

// Returns the correction that closes any gap between content and view edge once the content has
// moved by delta; zero means no gap, and unrestricted movement never has one. With a view from 0
// to 100, content landing at 20 to 220 gives -20, and content landing at -150 to 50 gives 50.
// Since UpdateBounds pads the content to at least the view's size, a real gap can be open on one
// side only.
Vector2 ScrollRect::CalculateOffset(Vector2 delta)
{
    Vector2 offset(0.0f, 0.0f);
    if (m_MovementType == kMovementUnrestricted)
        return offset;
    // These are copies: delta is tried out on them and the stored bounds stay as measured.
    Vector2 min = Flat(m_ContentBounds.get_min());
    Vector2 max = Flat(m_ContentBounds.get_max());
    const Vector2 viewMin = Flat(m_ViewBounds.get_min());
    const Vector2 viewMax = Flat(m_ViewBounds.get_max());
    if (get_horizontal())
    {
        min.x += delta.x;
        max.x += delta.x;
        // The tolerance absorbs rounding, so content resting on an edge yields exactly zero.
        // LateUpdate compares the result with zero to decide whether there is anything to do.
        if (viewMin.x - min.x < -0.001f)
            offset.x = viewMin.x - min.x;
        else if (viewMax.x - max.x > 0.001f)
            offset.x = viewMax.x - max.x;
    }
    // The vertical axis tests the top edge first.
    if (get_vertical())
    {
        min.y += delta.y;
        max.y += delta.y;
        if (viewMax.y - max.y > 0.001f)
            offset.y = viewMax.y - max.y;
        else if (viewMin.y - min.y < -0.001f)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

// Turns the distance pulled past an edge into the distance shown, with the same sign. The result
// grows ever more slowly and approaches viewSize without reaching it: in a view of 100, a pull of
// 20 shows about 9.9 and a pull of 100 about 35.5.
float ScrollRect::RubberDelta(float overStretching, float viewSize)
{
    return (1.0f - 1.0f / (Mathf::Abs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * Mathf::Sign(overStretching);
}

// Outside play the answer is yes, which keeps automatically hidden bars on display. In play the
// content must exceed the view by more than 0.01, so rounding in the layout, say 100.005 against
// 100, does not make a bar appear. It reads the stored bounds and does not refresh them.
bool ScrollRect::HScrollingNeeded()
{
    if (!ApplicationIsPlaying())
        return true;
    return m_ContentBounds.get_size().x > m_ViewBounds.get_size().x + 0.01f;
}

bool ScrollRect::VScrollingNeeded()
{
    if (!ApplicationIsPlaying())
        return true;
    return m_ContentBounds.get_size().y > m_ViewBounds.get_size().y + 0.01f;
}

// ---- Moving the content ----

void ScrollRect::MoveContent(Vector2 position)
{
    // An object of exactly this class cannot have an override, so the direct call saves a runtime
    // invoke on the common path.
    if (KavexObjectGetClass(this) == gKavexClassSlot<ScrollRect>)
    {
        SetContentAnchoredPosition(position);
        return;
    }
    // For a subclass the declared method serves as the key to the object's own implementation, so
    // a script's override takes part in drags, wheel moves and inertia.
    static KavexMethod* const declared = CoreFindDeclaredMethod(gKavexClassSlot<ScrollRect>, "SetContentAnchoredPosition", 1);
    // The runtime takes value arguments by address; position must stay alive until the invoke
    // returns.
    void* arguments[] = {&position};
    CoreInvokeOrRaise(KavexObjectGetVirtualMethod(this, declared), this, arguments);
}

// The counterpart of MoveContent for normalized positions: exact instances are called directly,
// subclasses through their override of SetNormalizedPosition.
void ScrollRect::MoveContentOnAxis(float value, int32_t axis)
{
    if (KavexObjectGetClass(this) == gKavexClassSlot<ScrollRect>)
    {
        SetNormalizedPosition(value, axis);
        return;
    }
    static KavexMethod* const declared = CoreFindDeclaredMethod(gKavexClassSlot<ScrollRect>, "SetNormalizedPosition", 2);
    void* arguments[] = {&value, &axis};
    CoreInvokeOrRaise(KavexObjectGetVirtualMethod(this, declared), this, arguments);
}

// The single place where drags, wheel and inertia write the position, unless a subclass overrides
// it. An axis that is switched off keeps its current coordinate whatever the caller asks for. An
// unchanged position returns early and leaves the transform untouched; otherwise the bounds are
// measured again so that the next calculation sees the content where it now is.
void ScrollRect::SetContentAnchoredPosition(Vector2 position)
{
    const Vector2 current = Api(m_Content)->get_anchoredPosition();
    if (!get_horizontal())
        position.x = current.x;
    if (!get_vertical())
        position.y = current.y;
    if (position == current)
        return;
    Api(m_Content)->set_anchoredPosition(position);
    UpdateBounds();
}

// Places the content so that 0 aligns its minimum edge with the view's and 1 aligns the maximum
// edges. It works on any axis, including one switched off for dragging.
void ScrollRect::SetNormalizedPosition(float value, int32_t axis)
{
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector3 contentSize = m_ContentBounds.get_size();
    Vector3 viewSize = m_ViewBounds.get_size();
    Vector3 viewMin = m_ViewBounds.get_min();
    Vector3 contentMin = m_ContentBounds.get_min();
    // The part of the content that does not fit. For a view from 0 to 100, content of 300 and a
    // value of 0.5 it is 200, so the content's minimum belongs at -100; content now starting at 0
    // has its local position lowered by 100. Content padded to the view's size has a hidden length
    // of 0, and value then makes no difference.
    const float hiddenLength = contentSize[axis] - viewSize[axis];
    const float contentBoundsMin = viewMin[axis] - value * hiddenLength;
    TransformApi* content = Api(static_cast<Transform*>(m_Content));
    Vector3 local = content->get_localPosition();
    const float newLocal = local[axis] + contentBoundsMin - contentMin[axis];
    // Writing a scrollbar's value calls back here with the content already in place.
    if (Mathf::Abs(local[axis] - newLocal) <= 0.01f)
        return;
    local[axis] = newLocal;
    content->set_localPosition(local);
    // An explicit position ends any glide on this axis, which would otherwise carry the content on
    // from it in the next LateUpdate. The other axis keeps its speed.
    m_Velocity[axis] = 0.0f;
    UpdateBounds();
}

Vector2 ScrollRect::get_normalizedPosition()
{
    return Vector2(get_horizontalNormalizedPosition(), get_verticalNormalizedPosition());
}

void ScrollRect::set_normalizedPosition(Vector2 value)
{
    // One axis after the other: each call measures the bounds anew, so the second works with the
    // content where the first has put it.
    MoveContentOnAxis(value.x, 0);
    MoveContentOnAxis(value.y, 1);
}

// The inverse of SetNormalizedPosition: a view from 0 to 100 with content from -100 to 200 gives
// 100 / 200 = 0.5. The result is not clamped. Content pulled past an edge reads outside 0 to 1, so
// the same content starting at 20 gives -0.1.
float ScrollRect::NormalizedPositionOnAxis(int32_t axis)
{
    UpdateBounds();
    const float contentSize = m_ContentBounds.get_size()[axis];
    const float viewSize = m_ViewBounds.get_size()[axis];
    const float viewMin = m_ViewBounds.get_min()[axis];
    const float contentMin = m_ContentBounds.get_min()[axis];
    // Nothing to scroll: the side of the view's minimum.
    if (contentSize <= viewSize || Mathf::Approximately(contentSize, viewSize))
        return viewMin > contentMin ? 1.0f : 0.0f;
    return (viewMin - contentMin) / (contentSize - viewSize);
}

// ---- Pointer and wheel ----

void ScrollRect::OnInitializePotentialDrag(PointerEventData* eventData)
{
    // Clears the speed even if no drag follows, so a press is enough to halt gliding content.
    if (eventData->button == kInputButtonLeft)
        m_Velocity = Vector2(0.0f, 0.0f);
}

void ScrollRect::OnBeginDrag(PointerEventData* eventData)
{
    if (eventData->button != kInputButtonLeft || !IsActive())
        return;
    // Drags are measured from this point: the pointer and the content position are stored
    // together, and OnDrag adds the pointer's whole way since then to the stored position. Nothing
    // accumulates from event to event.
    UpdateBounds();
    // This origin stands in when the pointer cannot be converted into the view's plane; the drag
    // starts all the same.
    m_PointerStartLocalCursor = Vector2(0.0f, 0.0f);
    Vector2 local;
    if (RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventData->get_position(),
                                                                eventData->get_pressEventCamera(), local))
        m_PointerStartLocalCursor = local;
    m_ContentStartPosition = Api(m_Content)->get_anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::OnEndDrag(PointerEventData* eventData)
{
    // The speed is left as it is, so LateUpdate can carry on with the glide or the spring-back.
    if (eventData->button == kInputButtonLeft)
        m_Dragging = false;
}

void ScrollRect::OnDrag(PointerEventData* eventData)
{
    if (!m_Dragging || eventData->button != kInputButtonLeft || !IsActive())
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventData->get_position(),
                                                                 eventData->get_pressEventCamera(), local))
        return;
    // The content may have moved or changed size since the last event, and CalculateOffset below
    // tests the stored bounds.
    UpdateBounds();
    Vector2 position = m_ContentStartPosition + (local - m_PointerStartLocalCursor);
    // The stored bounds belong to the content's current position, so the step is given relative to
    // that and not to the drag's start.
    const Vector2 offset = CalculateOffset(position - Api(m_Content)->get_anchoredPosition());
    // Puts the content exactly on the edge. Clamped movement stops here, and elastic movement
    // gives part of the overshoot back below.
    position = position + offset;
    if (m_MovementType == kMovementElastic)
    {
        // Past an edge the content follows the pointer only by the rubber band's pull.
        const Vector3 viewSize = m_ViewBounds.get_size();
        // With the pointer 20 past the left edge of a view 100 wide, the offset is -20 and the
        // rubber value about -9.9. Subtracting it leaves the content about 9.9 past the edge.
        if (offset.x != 0.0f)
            position.x -= RubberDelta(offset.x, viewSize.x);
        if (offset.y != 0.0f)
            position.y -= RubberDelta(offset.y, viewSize.y);
    }
    MoveContent(position);
}

void ScrollRect::OnScroll(PointerEventData* eventData)
{
    if (!IsActive())
        return;
    // A wheel event can arrive before the first layout, when the sizes are not yet settled.
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector2 delta = eventData->scrollDelta;
    // The content's y axis points up, so a positive wheel value has to lower the content to bring
    // its upper part into view.
    delta.y = -delta.y;
    // With one axis enabled, the stronger wheel component drives it, so a sideways wheel also
    // scrolls a vertical list. A delta of (3, 1) after the sign change becomes (0, 3).
    if (get_vertical() && !get_horizontal())
    {
        if (Mathf::Abs(delta.x) > Mathf::Abs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (get_horizontal() && !get_vertical())
    {
        if (Mathf::Abs(delta.y) > Mathf::Abs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    // LateUpdate reads this for its spring time and clears it at the end of the frame.
    if (eventData->IsScrolling())
        m_Scrolling = true;
    const Vector2 current = Api(m_Content)->get_anchoredPosition();
    Vector2 position = current + delta * m_ScrollSensitivity;
    // Elastic content may pass the edge here without correction; LateUpdate springs it back.
    if (m_MovementType == kMovementClamped)
        position = position + CalculateOffset(position - current);
    MoveContent(position);
    // MoveContent may have run an override that does not measure the bounds itself.
    UpdateBounds();
}

// ---- The frame ----

void ScrollRect::LateUpdate()
{
    if (!IsPresentObject(m_Content))
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    // Unscaled time keeps springs and glides moving while the game's time scale is zero.
    const float deltaTime = TimeUnscaledDeltaTime();
    // A zero step asks how far the content is outside right now.
    Vector2 offset = CalculateOffset(Vector2(0.0f, 0.0f));
    const Vector2 zero(0.0f, 0.0f);
    // The pointer owns the position during a drag. Otherwise there is work to do while the content
    // is out of place or still has speed.
    if (!m_Dragging && (!(offset == zero) || !(m_Velocity == zero)))
    {
        const Vector2 current = Api(m_Content)->get_anchoredPosition();
        Vector2 position = current;
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            // A reference into m_Velocity, so each change below carries over to the next frame.
            float& velocity = m_Velocity[axis];
            if (m_MovementType == kMovementElastic && offset[axis] != 0.0f)
            {
                // Wheel events hold the content three times longer past an edge.
                const float smoothTime = m_Scrolling ? m_Elasticity * 3.0f : m_Elasticity;
                const float from = position[axis];
                // The target is the spot where the gap closes, and INFINITY leaves the spring's
                // speed uncapped.
                position[axis] = Mathf::SpringTowards(from, from + offset[axis], velocity, smoothTime, INFINITY, deltaTime);
                if (Mathf::Abs(velocity) < kScrollStopSpeed)
                    velocity = 0.0f;
            }
            else if (get_inertia())
            {
                // Raising the rate to the frame's length makes the slowdown independent of the
                // frame rate: two frames of half a second slow the content as much as one full
                // second. At the default rate, 1000 units per second becomes about 819 after a
                // frame of 0.1 seconds, and the content moves about 82 units.
                velocity *= Mathf::Pow(m_DecelerationRate, deltaTime);
                // The decay alone would only creep towards zero and keep this block running; the
                // cut-off lets the content come to rest.
                if (Mathf::Abs(velocity) < kScrollStopSpeed)
                    velocity = 0.0f;
                position[axis] += velocity * deltaTime;
            }
            else
                velocity = 0.0f;
        }
        // Inertia may have carried the content past an edge, so the step is corrected before it is
        // applied. The new offset replaces the one from the start of the frame and is also what
        // UpdateScrollbars receives.
        if (m_MovementType == kMovementClamped)
        {
            offset = CalculateOffset(position - current);
            position = position + offset;
        }
        MoveContent(position);
    }
    // A frame without time (a paused or first one) says nothing of the drag's speed.
    if (m_Dragging && get_inertia() && deltaTime > 0.0f)
    {
        // The speed follows the content, not the pointer, so the rubber band's pull is included.
        // Blending evens out jerky input: 5 units in 0.02 seconds is 250 units per second, and at
        // a weight of 0.2 a resting speed rises to 50. m_PrevPosition must still hold the older
        // position here, so UpdatePrevData comes later.
        const Vector3 newVelocity = Vector3(Api(m_Content)->get_anchoredPosition() - m_PrevPosition) / deltaTime;
        m_Velocity = Flat(Vector3::Lerp(Vector3(m_Velocity), newVelocity, deltaTime * 10.0f));
    }
    // A change in the size of view or content counts as well, because it alters the normalized
    // position even when the content has not moved.
    if (!(m_ViewBounds == m_PrevViewBounds) || !(m_ContentBounds == m_PrevContentBounds) ||
        !(Api(m_Content)->get_anchoredPosition() == m_PrevPosition))
    {
        // The bars are set before the event is raised, so listeners find them in step with the
        // content.
        UpdateScrollbars(offset);
        AddControlMarker(kScrollRectValueMarker, this);
        if (m_OnValueChanged)
            m_OnValueChanged->Invoke(get_normalizedPosition());
        // Recorded after the listeners have run. If one of them moves the content, that move is
        // part of the baseline and does not raise the event again in the next frame.
        UpdatePrevData();
    }
    UpdateScrollbarVisibility();
    // Cleared last, so a wheel event affects the spring of a single LateUpdate.
    m_Scrolling = false;
}

void ScrollRect::UpdatePrevData()
{
    // Rebuild can get here without content, and zero then stands for its position.
    m_PrevPosition = IsPresentObject(m_Content) ? Api(m_Content)->get_anchoredPosition() : Vector2(0.0f, 0.0f);
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

// The handle covers the visible share of the content and shrinks while the content is past an
// edge: a view of 100 on content of 400 gives 0.25, and 0.2 with an offset of 20. Content without
// extent gets a full handle, which also avoids dividing by zero. Setting the value can call back
// into SetNormalizedPosition, which returns early when the content is already in place.
void ScrollRect::UpdateScrollbars(Vector2 offset)
{
    const Vector3 contentSize = m_ContentBounds.get_size();
    const Vector3 viewSize = m_ViewBounds.get_size();
    if (IsPresentObject(m_HorizontalScrollbar))
    {
        m_HorizontalScrollbar->set_size(
            contentSize.x > 0.0f ? Mathf::ClampUnit((viewSize.x - Mathf::Abs(offset.x)) / contentSize.x) : 1.0f);
        m_HorizontalScrollbar->set_value(get_horizontalNormalizedPosition());
    }
    if (IsPresentObject(m_VerticalScrollbar))
    {
        m_VerticalScrollbar->set_size(
            contentSize.y > 0.0f ? Mathf::ClampUnit((viewSize.y - Mathf::Abs(offset.y)) / contentSize.y) : 1.0f);
        m_VerticalScrollbar->set_value(get_verticalNormalizedPosition());
    }
}

void ScrollRect::UpdateScrollbarVisibility()
{
    UpdateOneScrollbarVisibility(VScrollingNeeded(), get_vertical(), m_VerticalScrollbarVisibility, m_VerticalScrollbar);
    UpdateOneScrollbarVisibility(HScrollingNeeded(), get_horizontal(), m_HorizontalScrollbarVisibility, m_HorizontalScrollbar);
}

// ---- Layout ----

void ScrollRect::Rebuild(CanvasUpdate executing)
{
    // The phases have separate jobs: before layout the scrollbar data is cached, because
    // SetLayoutHorizontal depends on it, and after layout the final sizes are measured. Other
    // phases do nothing.
    if (executing == kCanvasUpdatePreLayout)
        UpdateCachedData();
    if (executing != kCanvasUpdatePostLayout)
        return;
    UpdateBounds();
    UpdateScrollbars(Vector2(0.0f, 0.0f));
    // Takes the layout's result as the new baseline, so the next LateUpdate does not mistake it
    // for scrolling and raise the value event.
    UpdatePrevData();
    m_HasRebuiltLayout = true;
}

void ScrollRect::UpdateCachedData()
{
    Transform* own = get_transform();
    // Null is stored for a missing bar, which clears the rectangle of one removed earlier.
    KavexGCWriteBarrier(&m_HorizontalScrollbarRect,
                        IsPresentObject(m_HorizontalScrollbar) ? RectTransformOfComponent(m_HorizontalScrollbar) : nullptr);
    KavexGCWriteBarrier(&m_VerticalScrollbarRect,
                        IsPresentObject(m_VerticalScrollbar) ? RectTransformOfComponent(m_VerticalScrollbar) : nullptr);
    // The viewport grows into a scrollbar's room only when both it and the bars are children.
    const bool viewIsChild = SameEngineObject(ParentOfTransform(get_viewRect()), own);
    // A missing bar passes as a child, so a scroll view with a single bar can still expand.
    const bool hScrollbarIsChild =
        !IsPresentObject(m_HorizontalScrollbarRect) || SameEngineObject(ParentOfTransform(m_HorizontalScrollbarRect), own);
    const bool vScrollbarIsChild =
        !IsPresentObject(m_VerticalScrollbarRect) || SameEngineObject(ParentOfTransform(m_VerticalScrollbarRect), own);
    const bool allAreChildren = viewIsChild && hScrollbarIsChild && vScrollbarIsChild;
    // Each flag needs its own bar and that bar's mode, but the parent test covers the viewport and
    // both bars: one bar placed elsewhere switches expansion off for both axes.
    m_HSliderExpand = allAreChildren && IsPresentObject(m_HorizontalScrollbarRect) &&
                      m_HorizontalScrollbarVisibility == kScrollbarAutoHideAndExpandViewport;
    m_VSliderExpand = allAreChildren && IsPresentObject(m_VerticalScrollbarRect) &&
                      m_VerticalScrollbarVisibility == kScrollbarAutoHideAndExpandViewport;
    // Measured ahead of the layout pass, which subtracts these sizes from the viewport.
    m_HSliderHeight = IsPresentObject(m_HorizontalScrollbarRect) ? Api(m_HorizontalScrollbarRect)->get_rect().m_Height : 0.0f;
    m_VSliderWidth = IsPresentObject(m_VerticalScrollbarRect) ? Api(m_VerticalScrollbarRect)->get_rect().m_Width : 0.0f;
}

// The content's size can depend on the viewport's, as with wrapping text, so it has to be laid out
// again before the bounds are worth measuring.
void ScrollRect::RebuildContentLayout()
{
    if (IsPresentObject(m_Content))
        LayoutRebuilder::ForceRebuildLayoutImmediate(m_Content);
}

void ScrollRect::SetLayoutHorizontal()
{
    RectTransformApi* view = Api(get_viewRect());
    if (m_HSliderExpand || m_VSliderExpand)
    {
        // Gives the viewport the whole area first, as if no bar were shown, to find out whether
        // the content fits without any. Sizes left from the last pass would distort that test.
        view->set_anchorMin(Vector2(0.0f, 0.0f));
        view->set_anchorMax(Vector2(1.0f, 1.0f));
        view->set_sizeDelta(Vector2(0.0f, 0.0f));
        view->set_anchoredPosition(Vector2(0.0f, 0.0f));
        RebuildContentLayout();
        const Rect rect = view->get_rect();
        m_ViewBounds = Bounds(Vector3(rect.get_center()), Vector3(rect.get_size()));
        // The unpadded box is enough here: padding affects content smaller than the view, which
        // needs no scrolling either way.
        m_ContentBounds = GetBounds();
    }
    if (m_VSliderExpand && VScrollingNeeded())
    {
        // With the anchors at the parent's edges, sizeDelta is the difference from the parent's
        // size. A bar 20 wide with a spacing of -3 gives -17, so a parent of 200 leaves a view of
        // 183.
        view->set_sizeDelta(Vector2(-(m_VSliderWidth + m_VerticalScrollbarSpacing), view->get_sizeDelta().y));
        // Narrower content may become taller or no longer fit in width, and the horizontal test
        // below must see that.
        RebuildContentLayout();
        const Rect rect = view->get_rect();
        m_ViewBounds = Bounds(Vector3(rect.get_center()), Vector3(rect.get_size()));
        m_ContentBounds = GetBounds();
    }
    if (m_HSliderExpand && HScrollingNeeded())
    {
        // Keeps the width already given up to the vertical bar. Only the bounds are measured again
        // after this; the content is not laid out a second time.
        view->set_sizeDelta(Vector2(view->get_sizeDelta().x, -(m_HSliderHeight + m_HorizontalScrollbarSpacing)));
        const Rect rect = view->get_rect();
        m_ViewBounds = Bounds(Vector3(rect.get_center()), Vector3(rect.get_size()));
        m_ContentBounds = GetBounds();
    }
    // The horizontal bar's appearance may only now make vertical scrolling necessary.
    const Vector2 sizeDelta = view->get_sizeDelta();
    // A width of 0 means the vertical bar has not taken its room yet, and a negative height means
    // the horizontal bar has. Content of 150 by 95 in a view of 100 by 100 passes the first
    // vertical test, but a horizontal bar 20 high with no spacing leaves a height of 80, and 95 no
    // longer fits.
    if (m_VSliderExpand && VScrollingNeeded() && sizeDelta.x == 0.0f && sizeDelta.y < 0.0f)
        view->set_sizeDelta(Vector2(-(m_VSliderWidth + m_VerticalScrollbarSpacing), sizeDelta.y));
}

// Relies on SetLayoutHorizontal having run first, because the bars are sized from the bounds it
// left. The view is then measured again, since the last step there can narrow it without
// refreshing those bounds.
void ScrollRect::SetLayoutVertical()
{
    UpdateScrollbarLayout();
    const Rect rect = Api(get_viewRect())->get_rect();
    m_ViewBounds = Bounds(Vector3(rect.get_center()), Vector3(rect.get_size()));
    m_ContentBounds = GetBounds();
}

void ScrollRect::UpdateScrollbarLayout()
{
    // The flags are crossed on purpose: the horizontal bar has to make room for the vertical one,
    // so the vertical bar's flag decides. It spans the full width and gives up the corner while
    // vertical scrolling is needed; its y values are written back unchanged.
    if (m_VSliderExpand && IsPresentObject(m_HorizontalScrollbar))
    {
        RectTransformApi* bar = Api(m_HorizontalScrollbarRect);
        bar->set_anchorMin(Vector2(0.0f, bar->get_anchorMin().y));
        bar->set_anchorMax(Vector2(1.0f, bar->get_anchorMax().y));
        bar->set_anchoredPosition(Vector2(0.0f, bar->get_anchoredPosition().y));
        const float width = VScrollingNeeded() ? -(m_VSliderWidth + m_VerticalScrollbarSpacing) : 0.0f;
        bar->set_sizeDelta(Vector2(width, bar->get_sizeDelta().y));
    }
    // The same for the vertical bar, with the axes exchanged: full height, less the horizontal
    // bar's room when that one is needed.
    if (m_HSliderExpand && IsPresentObject(m_VerticalScrollbar))
    {
        RectTransformApi* bar = Api(m_VerticalScrollbarRect);
        bar->set_anchorMin(Vector2(bar->get_anchorMin().x, 0.0f));
        bar->set_anchorMax(Vector2(bar->get_anchorMax().x, 1.0f));
        bar->set_anchoredPosition(Vector2(bar->get_anchoredPosition().x, 0.0f));
        const float height = HScrollingNeeded() ? -(m_HSliderHeight + m_HorizontalScrollbarSpacing) : 0.0f;
        bar->set_sizeDelta(Vector2(bar->get_sizeDelta().x, height));
    }
}

// ---- Enable and disable ----

void ScrollRect::OnEnable()
{
    UIBehaviour::OnEnable();
    // OnDisable takes both listeners off again. The pair has to stay balanced, or each enable
    // would add another call per scrollbar change.
    AddScrollbarListener(m_HorizontalScrollbar, this, kHorizontalListener);
    AddScrollbarListener(m_VerticalScrollbar, this, kVerticalListener);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(reinterpret_cast<ICanvasElement*>(this));
    SetDirty();
}

void ScrollRect::OnDisable()
{
    // A rebuild still waiting in the queue must not reach a disabled scroll view.
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(reinterpret_cast<ICanvasElement*>(this));
    RemoveScrollbarListener(m_HorizontalScrollbar, this, kHorizontalListener);
    RemoveScrollbarListener(m_VerticalScrollbar, this, kVerticalListener);
    // A drag or glide cut off here must not resume when the scroll view is enabled again.
    m_Dragging = false;
    // Layout may change while the view is disabled, so the next use after enabling has to make
    // sure of it again.
    m_HasRebuiltLayout = false;
    m_Velocity = Vector2(0.0f, 0.0f);
    // Called directly because SetDirty does nothing when IsActive is false, as it is without
    // content.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    UIBehaviour::OnDisable();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

// Describes the class to the script runtime. Lookups elsewhere in the code go by the strings given
// here, so a method's name and parameter count must change together with its callers.
KX_CLASS(kUIImage, "QuarnEngine.UI", "ScrollRect", ScrollRect, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<IInitializePotentialDragHandler>();
    kx.Implements<IBeginDragHandler>();
    kx.Implements<IDragHandler>();
    kx.Implements<IEndDragHandler>();
    kx.Implements<IScrollHandler>();
    // The casts to ICanvasElement used for the canvas registry depend on this entry.
    kx.Implements<ICanvasElement>();
    kx.Implements<ILayoutElement>();
    kx.Implements<ILayoutGroup>();
    // Fields down to m_OnValueChanged are settings, each followed by its SerializeField mark; an
    // attribute belongs to the field registered just before it, so the pairs must stay together.
    kx.Field("m_Content", &Self::m_Content, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Horizontal", &Self::m_Horizontal, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Vertical", &Self::m_Vertical, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_MovementType", &Self::m_MovementType, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Elasticity", &Self::m_Elasticity, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Inertia", &Self::m_Inertia, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_DecelerationRate", &Self::m_DecelerationRate, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ScrollSensitivity", &Self::m_ScrollSensitivity, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Viewport", &Self::m_Viewport, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_HorizontalScrollbar", &Self::m_HorizontalScrollbar, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_VerticalScrollbar", &Self::m_VerticalScrollbar, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_HorizontalScrollbarVisibility", &Self::m_HorizontalScrollbarVisibility, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_VerticalScrollbarVisibility", &Self::m_VerticalScrollbarVisibility, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_HorizontalScrollbarSpacing", &Self::m_HorizontalScrollbarSpacing, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_VerticalScrollbarSpacing", &Self::m_VerticalScrollbarSpacing, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_OnValueChanged", &Self::m_OnValueChanged, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    // From here on the fields hold run-time state or caches and carry no SerializeField.
    kx.Field("m_PointerStartLocalCursor", &Self::m_PointerStartLocalCursor, kKavexFieldPrivate);
    kx.Field("m_ContentStartPosition", &Self::m_ContentStartPosition, kKavexFieldPrivate);
    kx.Field("m_ViewRect", &Self::m_ViewRect, kKavexFieldPrivate);
    kx.Field("m_ContentBounds", &Self::m_ContentBounds, kKavexFieldPrivate);
    kx.Field("m_ViewBounds", &Self::m_ViewBounds, kKavexFieldPrivate);
    kx.Field("m_Velocity", &Self::m_Velocity, kKavexFieldPrivate);
    kx.Field("m_Dragging", &Self::m_Dragging, kKavexFieldPrivate);
    kx.Field("m_Scrolling", &Self::m_Scrolling, kKavexFieldPrivate);
    kx.Field("m_PrevPosition", &Self::m_PrevPosition, kKavexFieldPrivate);
    kx.Field("m_PrevContentBounds", &Self::m_PrevContentBounds, kKavexFieldPrivate);
    kx.Field("m_PrevViewBounds", &Self::m_PrevViewBounds, kKavexFieldPrivate);
    kx.Field("m_HasRebuiltLayout", &Self::m_HasRebuiltLayout, kKavexFieldPrivate);
    kx.Field("m_HSliderExpand", &Self::m_HSliderExpand, kKavexFieldPrivate);
    kx.Field("m_VSliderExpand", &Self::m_VSliderExpand, kKavexFieldPrivate);
    kx.Field("m_HSliderHeight", &Self::m_HSliderHeight, kKavexFieldPrivate);
    kx.Field("m_VSliderWidth", &Self::m_VSliderWidth, kKavexFieldPrivate);
    kx.Field("m_Rect", &Self::m_Rect, kKavexFieldPrivate);
    kx.Field("m_HorizontalScrollbarRect", &Self::m_HorizontalScrollbarRect, kKavexFieldPrivate);
    kx.Field("m_VerticalScrollbarRect", &Self::m_VerticalScrollbarRect, kKavexFieldPrivate);
    kx.Field("m_Corners", &Self::m_Corners, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_content)
    KX_METHOD(set_content)
    KX_METHOD(get_horizontal)
    KX_METHOD(set_horizontal)
    KX_METHOD(get_vertical)
    KX_METHOD(set_vertical)
    KX_METHOD(get_movementType)
    KX_METHOD(set_movementType)
    KX_METHOD(get_elasticity)
    KX_METHOD(set_elasticity)
    KX_METHOD(get_inertia)
    KX_METHOD(set_inertia)
    KX_METHOD(get_decelerationRate)
    KX_METHOD(set_decelerationRate)
    KX_METHOD(get_scrollSensitivity)
    KX_METHOD(set_scrollSensitivity)
    KX_METHOD(get_viewport)
    KX_METHOD(set_viewport)
    KX_METHOD(get_horizontalScrollbar)
    KX_METHOD(set_horizontalScrollbar)
    KX_METHOD(get_verticalScrollbar)
    KX_METHOD(set_verticalScrollbar)
    KX_METHOD(get_horizontalScrollbarVisibility)
    KX_METHOD(set_horizontalScrollbarVisibility)
    KX_METHOD(get_verticalScrollbarVisibility)
    KX_METHOD(set_verticalScrollbarVisibility)
    KX_METHOD(get_horizontalScrollbarSpacing)
    KX_METHOD(set_horizontalScrollbarSpacing)
    KX_METHOD(get_verticalScrollbarSpacing)
    KX_METHOD(set_verticalScrollbarSpacing)
    KX_METHOD(get_onValueChanged)
    KX_METHOD(set_onValueChanged)
    KX_METHOD(get_velocity)
    KX_METHOD(set_velocity)
    KX_METHOD(get_viewRect)
    KX_METHOD(get_rectTransform)
    KX_METHOD(get_normalizedPosition)
    KX_METHOD(set_normalizedPosition)
    KX_METHOD(get_horizontalNormalizedPosition)
    KX_METHOD(set_horizontalNormalizedPosition)
    KX_METHOD(get_verticalNormalizedPosition)
    KX_METHOD(set_verticalNormalizedPosition)
    KX_METHOD(SetHorizontalNormalizedPosition)
    KX_METHOD(SetVerticalNormalizedPosition)
    KX_METHOD(StopMovement)
    kx.StaticMethod<&Self::RubberDelta>("RubberDelta");
    // MoveContent and MoveContentOnAxis find these two by name and parameter count. Without the
    // virtual flag a subclass could not override them.
    kx.Method<&Self::SetContentAnchoredPosition>("SetContentAnchoredPosition", kVirtual);
    kx.Method<&Self::SetNormalizedPosition>("SetNormalizedPosition", kVirtual);
    kx.Method<&Self::Rebuild>("Rebuild", kVirtual);
    kx.Method<&Self::LayoutComplete>("LayoutComplete", kVirtual);
    kx.Method<&Self::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
    kx.Method<&Self::get_transform>("get_transform");
    kx.Method<&Self::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    kx.Method<&Self::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    kx.Method<&Self::get_minWidth>("get_minWidth", kVirtual);
    kx.Method<&Self::get_preferredWidth>("get_preferredWidth", kVirtual);
    kx.Method<&Self::get_flexibleWidth>("get_flexibleWidth", kVirtual);
    kx.Method<&Self::get_minHeight>("get_minHeight", kVirtual);
    kx.Method<&Self::get_preferredHeight>("get_preferredHeight", kVirtual);
    kx.Method<&Self::get_flexibleHeight>("get_flexibleHeight", kVirtual);
    kx.Method<&Self::get_layoutPriority>("get_layoutPriority", kVirtual);
    kx.Method<&Self::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
    kx.Method<&Self::SetLayoutVertical>("SetLayoutVertical", kVirtual);
    kx.Method<&Self::IsActive>("IsActive", kVirtual);
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual);
    kx.Method<&Self::OnInitializePotentialDrag>("OnInitializePotentialDrag", kVirtual);
    kx.Method<&Self::OnBeginDrag>("OnBeginDrag", kVirtual);
    kx.Method<&Self::OnEndDrag>("OnEndDrag", kVirtual);
    kx.Method<&Self::OnDrag>("OnDrag", kVirtual);
    kx.Method<&Self::OnScroll>("OnScroll", kVirtual);
    kx.Method<&Self::LateUpdate>("LateUpdate", kVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ScrollRectEvent", ScrollRectEvent, QuarnEngine::Events::QuarnEventOf<QuarnEngine::Vector2>)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // Scripts see the type as a member of ScrollRect, as they do the two enums below.
    kx.NestedIn<ScrollRect>();
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "MovementType", ScrollMovementType, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<ScrollRect>();
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ScrollbarVisibility", ScrollbarVisibility, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<ScrollRect>();
KX_END()
