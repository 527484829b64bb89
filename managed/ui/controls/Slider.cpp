// QuarnEngine.UI.Slider: a value within its range (whole numbers rounded
// half to even), the fill and handle it drives, drags that keep a grabbed
// handle under the pointer or jump to a click on the track, and keys along
// its axis that step the value.
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/controls/AxisNavigation.h"
#include "managed/ui/controls/ControlMarkers.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Keeps one stored number in step with the anchors or fill amount that display it, and turns
// pointer and key input back into that number. Input ends in Set, which clamps, stores, redraws
// and then notifies; pointer positions reach it through the normalized value. Redrawing depends on
// container references cached from the fill and handle rects, so the cache must be refreshed
// before drawing whenever either rect changes. Animation bypasses Set, so its handler works out
// from the old visuals whether listeners need telling. The closing blocks register the classes,
// fields and methods with the Kavex runtime.
constexpr char kSliderValueMarker[] = "Slider.value";

RectTransform* RectTransformOf(Transform* transform)
{
    // A missing transform gives a null result, so a driven rect without a parent ends up with no
    // container and is not drawn.
    return transform ? GetComponent<RectTransform>(static_cast<Component*>(transform)) : nullptr;
}

// The rect, its transform, and its parent's rect transform; all none when the
// rect is missing or is the slider's own.
void CacheDrivenRect(RectTransform*& rect, Transform*& transform, RectTransform*& container, RectTransform* own)
{
    if (IsPresentObject(rect) && !SameEngineObject(rect, own))
    {
        // The parameters are references to the slider's own fields, so the write barrier receives
        // the address of the field that holds the managed reference, not that of a local copy.
        KavexGCWriteBarrier(&transform, static_cast<Transform*>(rect));
        KavexGCWriteBarrier(&container, RectTransformOf(ParentOfTransform(transform)));
        return;
    }
    // Clearing the container is what switches this part off, since drawing and dragging test the
    // container and not the rect. Driving the slider's own rect would make it resize itself.
    KavexGCWriteBarrier(&rect, static_cast<RectTransform*>(nullptr));
    KavexGCWriteBarrier(&container, static_cast<RectTransform*>(nullptr));
}
} // namespace

void SliderEvent::ctor()
{
    // The base constructor is looked up by name and argument count on the first construction, and
    // the handle is kept for later ones.
    static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<Events::QuarnEventOf<float>>, ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

// Starts at 0 in a range of 0 to 1, running left to right. The event object is allocated and
// constructed in two separate calls, and is stored in the field only once constructed.
void Slider::ctor()
{
    Selectable::ctor();
    m_Direction = int32_t(SliderDirection::kLeftToRight);
    m_MinValue = 0.0f;
    m_MaxValue = 1.0f;
    m_Value = 0.0f;
    auto* event = static_cast<SliderEvent*>(KavexObjectNew(gKavexClassSlot<SliderEvent>));
    event->ctor();
    KavexGCWriteBarrier(&m_OnValueChanged, event);
    m_Offset = Vector2(0.0f, 0.0f);
}

// The result indexes Vector2 components: 0 is x for the two horizontal directions, and 1 is y for
// anything else.
int32_t Slider::Axis() const
{
    return m_Direction == int32_t(SliderDirection::kLeftToRight) || m_Direction == int32_t(SliderDirection::kRightToLeft) ? 0 : 1;
}

// True when the value grows towards the lower coordinate, so positions along the axis have to be
// mirrored as 1 - n.
bool Slider::Reversed() const
{
    return m_Direction == int32_t(SliderDirection::kRightToLeft) || m_Direction == int32_t(SliderDirection::kTopToBottom);
}

void Slider::set_fillRect(RectTransform* value)
{
    if (m_FillRect == value)
        return;
    KavexGCWriteBarrier(&m_FillRect, value);
    // Must come before UpdateVisuals, which reads the cached container and image. It also resets
    // the field to null if the slider's own rect was assigned.
    UpdateCachedReferences();
    UpdateVisuals();
}

void Slider::set_handleRect(RectTransform* value)
{
    if (m_HandleRect == value)
        return;
    KavexGCWriteBarrier(&m_HandleRect, value);
    UpdateCachedReferences();
    UpdateVisuals();
}

void Slider::set_direction(int32_t value)
{
    if (m_Direction == value)
        return;
    m_Direction = value;
    UpdateVisuals();
}

void Slider::set_minValue(float value)
{
    if (m_MinValue == value)
        return;
    m_MinValue = value;
    // Brings the value into the new range and notifies listeners if that changes it. With value 5,
    // raising the minimum from 0 to 7 stores 7.
    Set(m_Value, true);
    // Needed even when Set returns early: a value that stays at 5 moves from 0.5 to about 0.17 of
    // the way when the range goes from 0..10 to 4..10.
    UpdateVisuals();
}

void Slider::set_maxValue(float value)
{
    if (m_MaxValue == value)
        return;
    m_MaxValue = value;
    Set(m_Value, true);
    // Set skips the redraw when the value is unchanged, yet its share of the range has moved: 5 in
    // 0..10 is drawn at 0.5, but in 0..20 at 0.25.
    UpdateVisuals();
}

void Slider::set_wholeNumbers(bool value)
{
    if (static_cast<bool>(m_WholeNumbers) == value)
        return;
    m_WholeNumbers = KavexBoolean::From(value);
    // Turning whole numbers on may round the stored value, for instance 2.6 to 3, and this
    // notifies listeners. Turning it off leaves the number as it is, as the earlier fraction is
    // not kept.
    Set(m_Value, true);
    UpdateVisuals();
}

float Slider::get_value()
{
    // Rounds on reading too, because m_Value can be filled without passing through ClampValue, for
    // example by serialization or an animation.
    return get_wholeNumbers() ? Mathf::Round(m_Value) : m_Value;
}

float Slider::get_normalizedValue()
{
    // A range of practically no width has no meaningful fraction, so it reads as 0 and the
    // division by its width is avoided.
    if (Mathf::Approximately(m_MinValue, m_MaxValue))
        return 0.0f;
    return Mathf::InverseLerp(m_MinValue, m_MaxValue, get_value());
}

void Slider::set_normalizedValue(float value)
{
    // The fraction becomes a value first and is rounded afterwards: 0.73 in 0..10 gives 7.3,
    // stored as 7 with whole numbers on.
    set_value(Mathf::Lerp(m_MinValue, m_MaxValue, value));
}

void Slider::set_onValueChanged(SliderEvent* value)
{
    KavexGCWriteBarrier(&m_OnValueChanged, value);
}

float Slider::get_stepSize()
{
    // A tenth of the range, so 0..50 moves by 5 for each key step; whole numbers move by 1
    // whatever the range.
    return get_wholeNumbers() ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f;
}

void Slider::SetDirection(int32_t direction, bool includeRectLayouts)
{
    // Both must be read before set_direction overwrites m_Direction, as they are derived from it.
    const int32_t oldAxis = Axis();
    const bool oldReversed = Reversed();
    set_direction(direction);
    if (!includeRectLayouts)
        return;
    RectTransform* rect = GetComponent<RectTransform>(static_cast<Component*>(this));
    // The two flips are independent. Left-to-right to bottom-to-top swaps axes only, left-to-right
    // to right-to-left mirrors only, and left-to-right to top-to-bottom does both, with the mirror
    // applied along the new axis.
    if (Axis() != oldAxis)
        RectTransformUtility::FlipLayoutAxes(rect, true, true);
    if (Reversed() != oldReversed)
        RectTransformUtility::FlipLayoutOnAxis(rect, Axis(), true, true);
}

float Slider::ClampValue(float input)
{
    // Clamping comes before rounding: in 0..10, an input of 12.4 becomes 10, and 6.5 with whole
    // numbers rounds to the even 6.
    const float clamped = Mathf::Clamp(input, m_MinValue, m_MaxValue);
    return get_wholeNumbers() ? Mathf::Round(clamped) : clamped;
}

void Slider::Set(float input, bool sendCallback)
{
    const float newValue = ClampValue(input);
    // Compares the clamped result, not the input, so pushing past an end that is already reached
    // neither redraws nor notifies.
    if (m_Value == newValue)
        return;
    m_Value = newValue;
    // The value is stored and drawn before the callback, so listeners see the finished state, and
    // one that sets the same value again returns at the check above.
    UpdateVisuals();
    if (!sendCallback)
        return;
    AddControlMarker(kSliderValueMarker, this);
    // The event may be null because set_onValueChanged accepts any reference.
    if (m_OnValueChanged)
        m_OnValueChanged->Invoke(newValue);
}

Transform* Slider::get_transform()
{
    return TransformOfGameObject(GameObjectOfComponent(this));
}

void Slider::UpdateCachedReferences()
{
    RectTransform* own = GetComponent<RectTransform>(static_cast<Component*>(this));
    CacheDrivenRect(m_FillRect, m_FillTransform, m_FillContainerRect, own);
    // Looked up after the fill rect has been checked, since that step may have cleared it. The
    // image decides whether drawing uses a fill amount or anchors.
    KavexGCWriteBarrier(&m_FillImage, IsPresentObject(m_FillRect) ? GetComponent<Image>(static_cast<Component*>(m_FillRect)) : nullptr);
    CacheDrivenRect(m_HandleRect, m_HandleTransform, m_HandleContainerRect, own);
}

void Slider::UpdateVisuals()
{
    const float n = get_normalizedValue();
    const int32_t axis = Axis();
    if (IsPresentObject(m_FillContainerRect))
    {
        // Starts from anchors stretched over the whole container; only the slider's axis is then
        // narrowed, so the fill keeps its full extent across it.
        Vector2 anchorMin(0.0f, 0.0f);
        Vector2 anchorMax(1.0f, 1.0f);
        // A filled image shows the value itself, so its anchors stay fully stretched. Otherwise,
        // at n = 0.25 on x, the fill spans 0 to 0.25, or 0.75 to 1 when reversed.
        if (IsPresentObject(m_FillImage) && m_FillImage->get_type() == kImageTypeFilled)
            m_FillImage->set_fillAmount(n);
        else if (Reversed())
            anchorMin[axis] = 1.0f - n;
        else
            anchorMax[axis] = n;
        Api(m_FillRect)->set_anchorMin(anchorMin);
        Api(m_FillRect)->set_anchorMax(anchorMax);
    }
    if (IsPresentObject(m_HandleContainerRect))
    {
        Vector2 anchorMin(0.0f, 0.0f);
        Vector2 anchorMax(1.0f, 1.0f);
        // Equal anchors along the axis pin the handle to one point: 0.25 for n = 0.25, or 0.75
        // when reversed.
        anchorMin[axis] = anchorMax[axis] = Reversed() ? 1.0f - n : n;
        Api(m_HandleRect)->set_anchorMin(anchorMin);
        Api(m_HandleRect)->set_anchorMax(anchorMax);
    }
}

void Slider::OnEnable()
{
    Selectable::OnEnable();
    // The cached references are not serialized, so they are rebuilt here before anything is drawn.
    UpdateCachedReferences();
    // Corrects a loaded value that lies outside the range without notifying listeners. Set draws
    // nothing if the value was already fine, hence the separate UpdateVisuals.
    Set(m_Value, false);
    UpdateVisuals();
}

void Slider::OnRectTransformDimensionsChange()
{
    if (IsActive())
        UpdateVisuals();
}

void Slider::OnDidApplyAnimationProperties()
{
    // An animation may have written the value or the driven anchors.
    m_Value = ClampValue(m_Value);
    // Fallback for a slider with neither container: it equals the later comparison value, so no
    // event is raised.
    float oldNormalized = get_normalizedValue();
    const int32_t axis = Axis();
    if (IsPresentObject(m_FillContainerRect))
    {
        // The stored value may already be the animated one, so the previous fraction is read back
        // from what is displayed. This has to precede UpdateVisuals, which overwrites it. A fill
        // anchored at 0.3 with a value animated to 0.5 in 0..1 gives 0.3 against 0.5, and
        // listeners receive 0.5.
        if (IsPresentObject(m_FillImage) && m_FillImage->get_type() == kImageTypeFilled)
            oldNormalized = m_FillImage->get_fillAmount();
        else
        {
            Vector2 anchorMin = Api(m_FillRect)->get_anchorMin();
            Vector2 anchorMax = Api(m_FillRect)->get_anchorMax();
            oldNormalized = Reversed() ? 1.0f - anchorMin[axis] : anchorMax[axis];
        }
    }
    else if (IsPresentObject(m_HandleContainerRect))
    {
        Vector2 anchorMin = Api(m_HandleRect)->get_anchorMin();
        // Either anchor would do, since drawing sets both to the same point on this axis. Undoing
        // the mirror turns 0.75 back into 0.25.
        oldNormalized = Reversed() ? 1.0f - anchorMin[axis] : anchorMin[axis];
    }
    UpdateVisuals();
    if (oldNormalized == get_normalizedValue())
        return;
    AddControlMarker(kSliderValueMarker, this);
    if (m_OnValueChanged)
        m_OnValueChanged->Invoke(m_Value);
}

// Checked on the press and again on each drag event, so a slider that becomes inactive or
// non-interactable partway stops following the pointer.
bool Slider::MayDrag(PointerEventData* eventData)
{
    return IsActive() && IsInteractable() && eventData->button == kInputButtonLeft;
}

void Slider::OnPointerDown(PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDown(eventData);
    // Clears the offset of the previous grab; a press on the track, or a failed conversion below,
    // then works with zero.
    m_Offset = Vector2(0.0f, 0.0f);
    const Vector2 position = eventData->get_position();
    if (IsPresentObject(m_HandleContainerRect) &&
        RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, position, eventData->get_enterEventCamera()))
    {
        // A grabbed handle stays under the pointer.
        Vector2 local;
        // Remembers where in the handle's local space it was grabbed. The method then returns
        // without touching the value, so pressing the handle alone does not make it jump; OnDrag
        // subtracts this offset later.
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, position, eventData->get_pressEventCamera(), local))
            m_Offset = local;
        return;
    }
    UpdateDrag(eventData, eventData->get_pressEventCamera());
}

void Slider::OnDrag(PointerEventData* eventData)
{
    if (MayDrag(eventData))
        UpdateDrag(eventData, eventData->get_pressEventCamera());
}

void Slider::UpdateDrag(PointerEventData* eventData, Camera* camera)
{
    // The handle's container is preferred as the track, with the fill's container used when there
    // is no handle. With neither, dragging does nothing.
    RectTransform* clickRect = IsPresentObject(m_HandleContainerRect) ? m_HandleContainerRect : m_FillContainerRect;
    if (!IsPresentObject(clickRect))
        return;
    const Rect rect = Api(clickRect)->get_rect();
    Vector2 size = rect.get_size();
    const int32_t axis = Axis();
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes, before the division below.
    if (!(size[axis] > 0.0f))
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, eventData->get_position(), camera, local))
        return;
    // Distance from the rect's own position to where the handle belongs. For a track 200 wide
    // starting at -100, a pointer at 50 with offset 10 gives 140, so v is 0.7; reversed it is 0.3.
    Vector2 along = local - rect.get_position() - m_Offset;
    // Clamped so that dragging beyond either end holds the value at that end.
    const float v = Mathf::ClampUnit(along[axis] / size[axis]);
    set_normalizedValue(Reversed() ? 1.0f - v : v);
}

void Slider::OnMove(AxisEventData* eventData)
{
    // Zero means the move is not a value step, either because the slider cannot be used or because
    // the helper returned no step; the move then goes to the base class as navigation.
    const float towardsEnd = IsActive() && IsInteractable() ? ValueStepOfMove(this, eventData->moveDir, Axis() == 0, Reversed()) : 0.0f;
    if (towardsEnd == 0.0f)
        Selectable::OnMove(eventData);
    else
        Set(get_value() + towardsEnd * get_stepSize(), true);
}

// For each direction the flag tells the helper whether it lies along the slider's axis: true for
// left and right on a horizontal slider, true for up and down on a vertical one. The base lookup
// is passed along for the helper to use.
Selectable* Slider::FindSelectableOnLeft() { return NeighbourOffOwnAxis(this, Axis() == 0, &Selectable::FindSelectableOnLeft); }
Selectable* Slider::FindSelectableOnRight() { return NeighbourOffOwnAxis(this, Axis() == 0, &Selectable::FindSelectableOnRight); }
Selectable* Slider::FindSelectableOnUp() { return NeighbourOffOwnAxis(this, Axis() == 1, &Selectable::FindSelectableOnUp); }
Selectable* Slider::FindSelectableOnDown() { return NeighbourOffOwnAxis(this, Axis() == 1, &Selectable::FindSelectableOnDown); }
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Slider", Slider, Selectable)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<IDragHandler>();
    kx.Implements<IInitializePotentialDragHandler>();
    kx.Implements<ICanvasElement>();
    kx.Field("m_FillRect", &Self::m_FillRect, kKavexFieldPrivate);
    // The attribute call names no field, so it has to stay directly after the Field call it
    // belongs to.
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_HandleRect", &Self::m_HandleRect, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Direction", &Self::m_Direction, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_MinValue", &Self::m_MinValue, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_MaxValue", &Self::m_MaxValue, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_WholeNumbers", &Self::m_WholeNumbers, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Value", &Self::m_Value, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_OnValueChanged", &Self::m_OnValueChanged, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    // From here on the fields carry no SerializeField: the references are rebuilt by
    // UpdateCachedReferences, and the offset is set by each accepted press.
    kx.Field("m_FillImage", &Self::m_FillImage, kKavexFieldPrivate);
    kx.Field("m_FillTransform", &Self::m_FillTransform, kKavexFieldPrivate);
    kx.Field("m_FillContainerRect", &Self::m_FillContainerRect, kKavexFieldPrivate);
    kx.Field("m_HandleTransform", &Self::m_HandleTransform, kKavexFieldPrivate);
    kx.Field("m_HandleContainerRect", &Self::m_HandleContainerRect, kKavexFieldPrivate);
    kx.Field("m_Offset", &Self::m_Offset, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_fillRect)
    KX_METHOD(set_fillRect)
    KX_METHOD(get_handleRect)
    KX_METHOD(set_handleRect)
    KX_METHOD(get_direction)
    KX_METHOD(set_direction)
    KX_METHOD(get_minValue)
    KX_METHOD(set_minValue)
    KX_METHOD(get_maxValue)
    KX_METHOD(set_maxValue)
    KX_METHOD(get_wholeNumbers)
    KX_METHOD(set_wholeNumbers)
    kx.Method<&Self::get_value>("get_value", kVirtual);
    kx.Method<&Self::set_value>("set_value", kVirtual);
    KX_METHOD(SetValueWithoutNotify)
    KX_METHOD(get_normalizedValue)
    KX_METHOD(set_normalizedValue)
    KX_METHOD(get_onValueChanged)
    KX_METHOD(set_onValueChanged)
    KX_METHOD(get_stepSize)
    KX_METHOD(SetDirection)
    kx.Method<&Self::Set>("Set", kVirtual);
    kx.Method<&Self::Rebuild>("Rebuild", kVirtual);
    kx.Method<&Self::LayoutComplete>("LayoutComplete", kVirtual);
    kx.Method<&Self::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
    kx.Method<&Self::get_transform>("get_transform");
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual);
    kx.Method<&Self::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual);
    kx.Method<&Self::OnPointerDown>("OnPointerDown", kVirtual);
    kx.Method<&Self::OnDrag>("OnDrag", kVirtual);
    kx.Method<&Self::OnInitializePotentialDrag>("OnInitializePotentialDrag", kVirtual);
    kx.Method<&Self::OnMove>("OnMove", kVirtual);
    kx.Method<&Self::FindSelectableOnLeft>("FindSelectableOnLeft", kVirtual);
    kx.Method<&Self::FindSelectableOnRight>("FindSelectableOnRight", kVirtual);
    kx.Method<&Self::FindSelectableOnUp>("FindSelectableOnUp", kVirtual);
    kx.Method<&Self::FindSelectableOnDown>("FindSelectableOnDown", kVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "SliderEvent", SliderEvent, QuarnEngine::Events::QuarnEventOf<float>)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // Registered as a type nested in Slider, although the C++ struct stands on its own.
    kx.NestedIn<Slider>();
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "Direction", SliderDirection, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The runtime sees this enum as Direction inside Slider, while the C++ side calls it
    // SliderDirection.
    kx.NestedIn<Slider>();
KX_END()
