// QuarnEngine.UI.Scrollbar: the value and size that place the handle in its
// container, the number of steps that quantise the value, drags that move
// the handle with the pointer, the click repeat that pages it towards a
// pointer held on the track, and keys along its axis.
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/controls/AxisNavigation.h"
#include "managed/ui/controls/ControlMarkers.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
constexpr char kScrollbarValueMarker[] = "Scrollbar.value";

// The one wait the click repeat yields: it holds no state of its own.
WaitForEndOfFrame* EndOfFrame()
{
    static WaitForEndOfFrame* const wait = [] {
        auto* made = static_cast<WaitForEndOfFrame*>(KavexObjectNew(gKavexClassSlot<WaitForEndOfFrame>));
        KavexGCHandleNew(made, false);
        return made;
    }();
    return wait;
}
} // namespace

// The click repeat of one press: a page each frame while the pointer stays
// down without dragging. Its first step runs when it is started.
struct ScrollbarClickRepeat : KavexObject
{
    Scrollbar* m_Scrollbar;
    PointerEventData* m_EventData;

    bool MoveNext()
    {
        if (!m_Scrollbar->isPointerDownAndNotDragging)
        {
            KavexGCWriteBarrier(&m_Scrollbar->m_PointerDownRepeat, static_cast<Coroutine*>(nullptr));
            return false;
        }
        m_Scrollbar->PageTowards(m_EventData);
        return true;
    }
    KavexObject* get_Current() { return EndOfFrame(); }
    void Reset() {}
};

void ScrollEvent::ctor()
{
    static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<Events::QuarnEventOf<float>>, ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

void Scrollbar::ctor()
{
    Selectable::ctor();
    m_Direction = int32_t(ScrollbarDirection::kLeftToRight);
    m_Size = 0.2f;
    auto* event = static_cast<ScrollEvent*>(KavexObjectNew(gKavexClassSlot<ScrollEvent>));
    event->ctor();
    KavexGCWriteBarrier(&m_OnValueChanged, event);
    m_Offset = Vector2(0.0f, 0.0f);
}

int32_t Scrollbar::get_axis() const
{
    return m_Direction == int32_t(ScrollbarDirection::kLeftToRight) || m_Direction == int32_t(ScrollbarDirection::kRightToLeft)
               ? kScrollbarHorizontal
               : kScrollbarVertical;
}

bool Scrollbar::ReverseValue() const
{
    return m_Direction == int32_t(ScrollbarDirection::kRightToLeft) || m_Direction == int32_t(ScrollbarDirection::kTopToBottom);
}

void Scrollbar::set_handleRect(RectTransform* value)
{
    if (SameEngineObject(m_HandleRect, value))
        return;
    KavexGCWriteBarrier(&m_HandleRect, value);
    UpdateCachedReferences();
    UpdateVisuals();
}

void Scrollbar::set_direction(int32_t value)
{
    if (m_Direction == value)
        return;
    m_Direction = value;
    UpdateVisuals();
}

float Scrollbar::get_value()
{
    if (m_NumberOfSteps <= 1)
        return m_Value;
    const float intervals = float(m_NumberOfSteps - 1);
    return Mathf::Round(m_Value * intervals) / intervals;
}

void Scrollbar::set_size(float value)
{
    const float size = Mathf::ClampUnit(value);
    if (m_Size == size)
        return;
    m_Size = size;
    UpdateVisuals();
}

void Scrollbar::set_numberOfSteps(int32_t value)
{
    if (m_NumberOfSteps == value)
        return;
    m_NumberOfSteps = value;
    Set(m_Value, true);
    UpdateVisuals();
}

void Scrollbar::set_onValueChanged(ScrollEvent* value)
{
    KavexGCWriteBarrier(&m_OnValueChanged, value);
}

float Scrollbar::get_stepSize()
{
    return m_NumberOfSteps > 1 ? 1.0f / float(m_NumberOfSteps - 1) : 0.1f;
}

void Scrollbar::SetDirection(int32_t direction, bool includeRectLayouts)
{
    const int32_t oldAxis = get_axis();
    const bool oldReverse = ReverseValue();
    set_direction(direction);
    if (!includeRectLayouts)
        return;
    RectTransform* rect = GetComponent<RectTransform>(static_cast<Component*>(this));
    if (get_axis() != oldAxis)
        RectTransformUtility::FlipLayoutAxes(rect, true, true);
    if (ReverseValue() != oldReverse)
        RectTransformUtility::FlipLayoutOnAxis(rect, get_axis(), true, true);
}

void Scrollbar::Set(float input, bool sendCallback)
{
    // The stored value stays unquantised; the quantised one is compared with it.
    const float previous = m_Value;
    m_Value = input;
    if (previous == get_value())
        return;
    UpdateVisuals();
    if (!sendCallback)
        return;
    AddControlMarker(kScrollbarValueMarker, this);
    if (m_OnValueChanged)
        m_OnValueChanged->Invoke(get_value());
}

Transform* Scrollbar::get_transform()
{
    return TransformOfGameObject(GameObjectOfComponent(this));
}

void Scrollbar::UpdateCachedReferences()
{
    Transform* parent = IsPresentObject(m_HandleRect) ? ParentOfTransform(m_HandleRect) : nullptr;
    KavexGCWriteBarrier(&m_ContainerRect, parent ? GetComponent<RectTransform>(static_cast<Component*>(parent)) : nullptr);
}

void Scrollbar::UpdateVisuals()
{
    if (!IsPresentObject(m_ContainerRect))
        return;
    Vector2 anchorMin(0.0f, 0.0f);
    Vector2 anchorMax(1.0f, 1.0f);
    const float movement = Mathf::ClampUnit(get_value()) * (1.0f - m_Size);
    const int32_t axis = get_axis();
    if (ReverseValue())
    {
        anchorMin[axis] = 1.0f - movement - m_Size;
        anchorMax[axis] = 1.0f - movement;
    }
    else
    {
        anchorMin[axis] = movement;
        anchorMax[axis] = movement + m_Size;
    }
    Api(m_HandleRect)->set_anchorMin(anchorMin);
    Api(m_HandleRect)->set_anchorMax(anchorMax);
}

void Scrollbar::UpdateDrag(PointerEventData* eventData)
{
    if (eventData->button != kInputButtonLeft || !IsPresentObject(m_ContainerRect))
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(m_ContainerRect, eventData->get_position(),
                                                                 eventData->get_pressEventCamera(), local))
        return;
    const Rect container = Api(m_ContainerRect)->get_rect();
    const Vector2 handleCentre = local - m_Offset - container.get_position();
    const Vector2 handleCorner =
        handleCentre - (Api(m_HandleRect)->get_rect().get_size() - Api(m_HandleRect)->get_sizeDelta()) * 0.5f;
    const int32_t axis = get_axis();
    const float parentSize = axis == kScrollbarHorizontal ? container.m_Width : container.m_Height;
    const float remaining = parentSize * (1.0f - m_Size);
    if (remaining <= 0.0f)
        return;
    switch (static_cast<ScrollbarDirection>(m_Direction))
    {
    case ScrollbarDirection::kLeftToRight: Set(Mathf::ClampUnit(handleCorner.x / remaining), true); break;
    case ScrollbarDirection::kRightToLeft: Set(Mathf::ClampUnit(1.0f - handleCorner.x / remaining), true); break;
    case ScrollbarDirection::kBottomToTop: Set(Mathf::ClampUnit(handleCorner.y / remaining), true); break;
    case ScrollbarDirection::kTopToBottom: Set(Mathf::ClampUnit(1.0f - handleCorner.y / remaining), true); break;
    default: break;
    }
}

bool Scrollbar::MayDrag(PointerEventData* eventData)
{
    return IsActive() && IsInteractable() && eventData->button == kInputButtonLeft;
}

void Scrollbar::OnBeginDrag(PointerEventData* eventData)
{
    isPointerDownAndNotDragging = false;
    if (!MayDrag(eventData) || !IsPresentObject(m_ContainerRect))
        return;
    // A drag that starts off the handle centres the handle on the pointer.
    m_Offset = Vector2(0.0f, 0.0f);
    const Vector2 position = eventData->get_position();
    Vector2 local;
    if (RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, position, eventData->get_enterEventCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, position, eventData->get_pressEventCamera(), local))
        m_Offset = local - Api(m_HandleRect)->get_rect().get_center();
}

void Scrollbar::OnDrag(PointerEventData* eventData)
{
    if (MayDrag(eventData) && IsPresentObject(m_ContainerRect))
        UpdateDrag(eventData);
}

void Scrollbar::OnPointerDown(PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDown(eventData);
    isPointerDownAndNotDragging = true;
    auto* repeat = static_cast<ScrollbarClickRepeat*>(KavexObjectNew(gKavexClassSlot<ScrollbarClickRepeat>));
    KavexGCWriteBarrier(&repeat->m_Scrollbar, this);
    KavexGCWriteBarrier(&repeat->m_EventData, eventData);
    static const KavexInternalCallSite<KavexObject*(KavexBehaviour*, System::Collections::IEnumerator*)> start(
        &gKavexClassSlot<KavexBehaviour>, "StartCoroutineManaged2", 1);
    KavexObject* handle = start(this, reinterpret_cast<System::Collections::IEnumerator*>(repeat));
    // A repeat that ended in its first step has no handle to keep.
    if (isPointerDownAndNotDragging)
        KavexGCWriteBarrier(&m_PointerDownRepeat, static_cast<Coroutine*>(handle));
}

void Scrollbar::OnPointerUp(PointerEventData* eventData)
{
    Selectable::OnPointerUp(eventData);
    isPointerDownAndNotDragging = false;
}

void Scrollbar::PageTowards(PointerEventData* eventData)
{
    if (!IsPresentObject(m_HandleRect))
        return;
    const Vector2 position = eventData->get_position();
    Vector2 local;
    if (RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, position, eventData->get_enterEventCamera()) ||
        !RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, position, eventData->get_pressEventCamera(), local))
        return;
    // Unclamped: only the handle's placement clamps the value.
    const float change = local[get_axis()] < 0.0f ? m_Size : -m_Size;
    set_value(ReverseValue() ? get_value() + change : get_value() - change);
}

void Scrollbar::OnMove(AxisEventData* eventData)
{
    const bool horizontal = get_axis() == kScrollbarHorizontal;
    const float towardsOne = IsActive() && IsInteractable() ? ValueStepOfMove(this, eventData->moveDir, horizontal, ReverseValue()) : 0.0f;
    if (towardsOne == 0.0f)
        Selectable::OnMove(eventData);
    else
        Set(Mathf::ClampUnit(get_value() + towardsOne * get_stepSize()), true);
}

Selectable* Scrollbar::FindSelectableOnLeft()
{
    return NeighbourOffOwnAxis(this, get_axis() == kScrollbarHorizontal, &Selectable::FindSelectableOnLeft);
}
Selectable* Scrollbar::FindSelectableOnRight()
{
    return NeighbourOffOwnAxis(this, get_axis() == kScrollbarHorizontal, &Selectable::FindSelectableOnRight);
}
Selectable* Scrollbar::FindSelectableOnUp()
{
    return NeighbourOffOwnAxis(this, get_axis() == kScrollbarVertical, &Selectable::FindSelectableOnUp);
}
Selectable* Scrollbar::FindSelectableOnDown()
{
    return NeighbourOffOwnAxis(this, get_axis() == kScrollbarVertical, &Selectable::FindSelectableOnDown);
}

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    UpdateCachedReferences();
    Set(m_Value, false);
    UpdateVisuals();
}

void Scrollbar::OnRectTransformDimensionsChange()
{
    if (IsActive())
        UpdateVisuals();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Scrollbar", Scrollbar, Selectable)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<IBeginDragHandler>();
    kx.Implements<IDragHandler>();
    kx.Implements<IInitializePotentialDragHandler>();
    kx.Implements<ICanvasElement>();
    kx.Field("m_HandleRect", &Self::m_HandleRect, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Direction", &Self::m_Direction, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Value", &Self::m_Value, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Size", &Self::m_Size, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_NumberOfSteps", &Self::m_NumberOfSteps, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_OnValueChanged", &Self::m_OnValueChanged, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ContainerRect", &Self::m_ContainerRect, kKavexFieldPrivate);
    kx.Field("m_Offset", &Self::m_Offset, kKavexFieldPrivate);
    kx.Field("m_PointerDownRepeat", &Self::m_PointerDownRepeat, kKavexFieldPrivate);
    kx.Field("isPointerDownAndNotDragging", &Self::isPointerDownAndNotDragging, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_handleRect)
    KX_METHOD(set_handleRect)
    KX_METHOD(get_direction)
    KX_METHOD(set_direction)
    KX_METHOD(get_value)
    KX_METHOD(set_value)
    KX_METHOD(SetValueWithoutNotify)
    KX_METHOD(get_size)
    KX_METHOD(set_size)
    KX_METHOD(get_numberOfSteps)
    KX_METHOD(set_numberOfSteps)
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
    kx.Method<&Self::OnInitializePotentialDrag>("OnInitializePotentialDrag", kVirtual);
    kx.Method<&Self::OnBeginDrag>("OnBeginDrag", kVirtual);
    kx.Method<&Self::OnDrag>("OnDrag", kVirtual);
    kx.Method<&Self::OnPointerDown>("OnPointerDown", kVirtual);
    kx.Method<&Self::OnPointerUp>("OnPointerUp", kVirtual);
    kx.Method<&Self::OnMove>("OnMove", kVirtual);
    kx.Method<&Self::FindSelectableOnLeft>("FindSelectableOnLeft", kVirtual);
    kx.Method<&Self::FindSelectableOnRight>("FindSelectableOnRight", kVirtual);
    kx.Method<&Self::FindSelectableOnUp>("FindSelectableOnUp", kVirtual);
    kx.Method<&Self::FindSelectableOnDown>("FindSelectableOnDown", kVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ScrollEvent", ScrollEvent, QuarnEngine::Events::QuarnEventOf<float>)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<Scrollbar>();
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "Direction", ScrollbarDirection, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<Scrollbar>();
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "Axis", ScrollbarAxis, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<Scrollbar>();
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ScrollbarClickRepeat", ScrollbarClickRepeat, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.NestedIn<Scrollbar>();
    kx.Implements<System::Collections::IEnumerator>();
    kx.Field("m_Scrollbar", &Self::m_Scrollbar, kKavexFieldPrivate);
    kx.Field("m_EventData", &Self::m_EventData, kKavexFieldPrivate);
    kx.Method<&Self::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
