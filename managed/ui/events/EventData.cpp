// The event records: the used flag, the record bound to an event system, the
// move record and the pointer record; the raycast result and the list
// raycasters fill; the handler interfaces the records are delivered through.
#include "managed/ui/events/UIEventTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIEventText.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/corlib/CorlibListDescription.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Carries the details of an input event from the module that raises it to the handlers that
// receive it. The base record holds the used flag and the event system, and passes selection
// requests on to that system. The axis and pointer records add movement, or press, drag, click and
// hover state. A pointer record also embeds two raycast results, current and press, and finds its
// event cameras through their raycasters. The registrations that follow describe these types and
// the handler interfaces, each of which names the record type that its operation takes.
Camera* EventCameraOf(BaseRaycaster* module)
{
    return IsPresentObject(module) ? module->EventCamera() : nullptr;
}
} // namespace

// Also the first step of the axis and pointer constructors. A null event system is accepted: the
// module and selection getters then answer null and the selection setter does nothing.
void BaseEventData::ctor(EventSystem* eventSystem)
{
    m_Used = false;
    KavexGCWriteBarrier(&m_EventSystem, eventSystem);
}

BaseInputModule* BaseEventData::get_currentInputModule()
{
    return m_EventSystem ? m_EventSystem->get_currentInputModule() : nullptr;
}

GameObject* BaseEventData::get_selectedObject()
{
    return m_EventSystem ? m_EventSystem->get_currentSelectedGameObject() : nullptr;
}

// The record stores no selection of its own. It hands itself to the event system along with the
// object, so the selection change carries the event that caused it.
void BaseEventData::set_selectedObject(GameObject* value)
{
    if (m_EventSystem)
        m_EventSystem->SetSelectedGameObject(value, this);
}

void AxisEventData::ctor(EventSystem* eventSystem)
{
    // The base part is not set up on its own: without this call the used flag and the event system
    // would stay unset by this constructor.
    BaseEventData::ctor(eventSystem);
    moveVector = Vector2(0.0f, 0.0f);
    moveDir = kMoveNone;
}

// A result needs both the object that was hit and the raycaster that found it. If either has been
// destroyed the result is invalid, even though its distance and positions are still filled in.
bool RaycastResult::get_isValid()
{
    return IsPresentObject(module) && IsPresentObject(m_GameObject);
}

void RaycastResult::Clear()
{
    // Saved first because the assignment below overwrites the whole value. A result on display 2
    // is still on display 2 after Clear.
    const int32_t keptDisplay = displayIndex;
    *this = RaycastResult{};
    // A cleared result therefore has an upward normal, unlike a fresh RaycastResult{}, to which
    // only the assignment above applies.
    worldNormal = Vector3(0.0f, 1.0f, 0.0f);
    displayIndex = keptDisplay;
}

KavexString* RaycastResult::ToString() const
{
    // The module has to be present because the text below asks it for its two order priorities.
    if (!IsPresentObject(module) || !IsPresentObject(m_GameObject))
        return KavexStringNew("");
    // The arguments must follow the placeholder numbers: worldNormal is {5} and comes before
    // worldPosition at {6}. Plain values are boxed, while the object and the module are passed as
    // the references they are.
    return UIFormatText("Name: {0}\nmodule: {1}\ndistance: {2}\nindex: {3}\ndepth: {4}\nworldNormal: {5}\n"
                        "worldPosition: {6}\nscreenPosition: {7}\nmodule.sortOrderPriority: {8}\n"
                        "module.renderOrderPriority: {9}\nsortingLayer: {10}\nsortingOrder: {11}",
                        {m_GameObject, module, UIBoxed(distance), UIBoxed(index), UIBoxed(depth), UIBoxed(worldNormal),
                         UIBoxed(worldPosition), UIBoxed(screenPosition), UIBoxed(module->SortOrderPriority()),
                         UIBoxed(module->RenderOrderPriority()), UIBoxed(sortingLayer), UIBoxed(sortingOrder)});
}

// Puts each pointer field into a known state: no targets, no click in progress, left button, drag
// threshold on. The position, delta and press position all start at (0, 0), so IsPointerMoving and
// IsScrolling are false until values arrive.
void PointerEventData::ctor(EventSystem* eventSystem)
{
    BaseEventData::ctor(eventSystem);
    pointerEnter = m_PointerPress = lastPress = rawPointerPress = pointerDrag = nullptr;
    pointerCurrentRaycast = RaycastResult{};
    pointerPressRaycast = RaycastResult{};
    eligibleForClick = false;
    m_PointerId = -1;
    m_Position = m_Delta = m_PressPosition = scrollDelta = Vector2(0.0f, 0.0f);
    worldPosition = worldNormal = Vector3(0.0f, 0.0f, 0.0f);
    clickTime = 0.0f;
    clickCount = 0;
    useDragThreshold = true;
    dragging = false;
    button = kInputButtonLeft;
    // Each record owns its list. HandlePointerExitAndEnter reads hovered without a null check, so
    // the list has to exist from the start.
    KavexGCWriteBarrier(&hovered, KavexObjectNew(gKavexClassSlot<ObjectList>));
}

// Keeps the previous press in lastPress. Setting A and then B leaves lastPress at A, and setting B
// again changes nothing. Going from A to null and then to B leaves lastPress null, because the
// null press is what B replaced.
void PointerEventData::set_pointerPress(GameObject* value)
{
    // Engine-object equality: a destroyed object equals none.
    const GameObject* current = IsPresentObject(m_PointerPress) ? m_PointerPress : nullptr;
    // Null and destroyed objects are both reduced to null, so replacing one with the other counts
    // as no change and returns early.
    const GameObject* next = IsPresentObject(value) ? value : nullptr;
    if (current == next)
        return;
    // Has to come before the next store, which overwrites the press that is being saved.
    KavexGCWriteBarrier(&lastPress, m_PointerPress);
    KavexGCWriteBarrier(&m_PointerPress, value);
}

// Uses the squared length of the delta, so direction does not matter: (-1, 0) gives 1 and counts
// as moving, and only a zero length does not.
bool PointerEventData::IsPointerMoving()
{
    return m_Delta.x * m_Delta.x + m_Delta.y * m_Delta.y > 0.0f;
}

bool PointerEventData::IsScrolling()
{
    return scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y > 0.0f;
}

// Ten arguments match {0} to {9}. The last two are texts made by RaycastResult::ToString, which
// checks for missing objects itself, so a record without hits can still be printed.
KavexString* PointerEventData::ToString()
{
    return UIFormatText("Position: {0}\ndelta: {1}\neligibleForClick: {2}\npointerEnter: {3}\npointerPress: {4}\n"
                        "lastPointerPress: {5}\npointerDrag: {6}\nUse Drag Threshold: {7}\nCurrent Raycast:\n{8}\n"
                        "Press Raycast:\n{9}",
                        {UIBoxed(m_Position), UIBoxed(m_Delta), UIBoxed(eligibleForClick), pointerEnter, m_PointerPress, lastPress,
                         pointerDrag, UIBoxed(useDragThreshold), pointerCurrentRaycast.ToString(), pointerPressRaycast.ToString()});
}

// The camera belongs to the raycaster of the current hit. It is null when there is no such
// raycaster or it has been destroyed, so callers have to allow for null.
Camera* PointerEventData::get_enterEventCamera()
{
    return EventCameraOf(pointerCurrentRaycast.module);
}

// Uses the raycast stored for the press, so it can differ from the enter camera once the pointer
// is over something found by another raycaster.
Camera* PointerEventData::get_pressEventCamera()
{
    return EventCameraOf(pointerPressRaycast.module);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::GameObject;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

// Abstract root of the records. Its three operations on the used flag are virtual, so a derived
// record can replace them.
KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "EventData", EventData, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Field("m_Used", &Self::m_Used, kKavexFieldPrivate);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Use>("Use", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_used>("get_used", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "BaseEventData", BaseEventData, EventData)
    kx.Flags(kKavexClassPublic);
    // Registered as private: managed code reaches the event system through the module and
    // selection accessors below.
    kx.Field("m_EventSystem", &Self::m_EventSystem, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_currentInputModule)
    KX_METHOD(get_selectedObject)
    KX_METHOD(set_selectedObject)
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "AxisEventData", AxisEventData, BaseEventData)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(moveVector)
    KX_FIELD(moveDir)
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "PointerEventData", PointerEventData, BaseEventData)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(pointerEnter)
    kx.Field("m_PointerPress", &Self::m_PointerPress, kKavexFieldPrivate);
    KX_FIELD(lastPress)
    KX_FIELD(rawPointerPress)
    KX_FIELD(pointerDrag)
    KX_FIELD(pointerCurrentRaycast)
    KX_FIELD(pointerPressRaycast)
    KX_FIELD(hovered)
    KX_FIELD(eligibleForClick)
    kx.Field("m_PointerId", &Self::m_PointerId, kKavexFieldPrivate);
    // This field, the delta and the press position are private and are read and written through
    // the accessor pairs registered below.
    kx.Field("m_Position", &Self::m_Position, kKavexFieldPrivate);
    kx.Field("m_Delta", &Self::m_Delta, kKavexFieldPrivate);
    kx.Field("m_PressPosition", &Self::m_PressPosition, kKavexFieldPrivate);
    KX_FIELD(worldPosition)
    KX_FIELD(worldNormal)
    KX_FIELD(clickTime)
    KX_FIELD(clickCount)
    KX_FIELD(scrollDelta)
    KX_FIELD(useDragThreshold)
    KX_FIELD(dragging)
    KX_FIELD(button)
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_pointerId)
    KX_METHOD(set_pointerId)
    KX_METHOD(get_position)
    KX_METHOD(set_position)
    KX_METHOD(get_delta)
    KX_METHOD(set_delta)
    KX_METHOD(get_pressPosition)
    KX_METHOD(set_pressPosition)
    KX_METHOD(get_pointerPress)
    KX_METHOD(set_pointerPress)
    KX_METHOD(IsPointerMoving)
    KX_METHOD(IsScrolling)
    KX_METHOD(get_enterEventCamera)
    KX_METHOD(get_pressEventCamera)
    kx.Method<&Self::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "RaycastResult", RaycastResult, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Private as well, with get_gameObject and set_gameObject as its registered access; the other
    // fields have no accessors here.
    kx.Field("m_GameObject", &Self::m_GameObject, kKavexFieldPrivate);
    KX_FIELD(module)
    KX_FIELD(distance)
    KX_FIELD(index)
    KX_FIELD(depth)
    KX_FIELD(sortingLayer)
    KX_FIELD(sortingOrder)
    KX_FIELD(worldPosition)
    KX_FIELD(worldNormal)
    KX_FIELD(screenPosition)
    KX_FIELD(displayIndex)
    KX_METHOD(get_gameObject)
    KX_METHOD(set_gameObject)
    KX_METHOD(get_isValid)
    KX_METHOD(Clear)
    kx.Method<&Self::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", RaycastResultList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    // Ties this closed list to the open List`1 definition, so the runtime knows it as an instance
    // of the generic type rather than as an unrelated class.
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "IEventSystemHandler", IEventSystemHandler, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
// A marker without operations. The macro below makes each event interface implement it, so this
// one type can stand for a handler of any of those events.
KX_END()

// One interface per event, each with its one operation.
#define UI_HANDLER_INTERFACE(Interface, Operation, Record)                                  \
    KX_CLASS(kUIImage, "QuarnEngine.EventSystems", #Interface, Interface, void)             \
        kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);          \
        kx.Implements<IEventSystemHandler>();                                              \
        kx.Abstract<void(Record*)>(#Operation);                                            \
    KX_END()

UI_HANDLER_INTERFACE(IPointerEnterHandler, OnPointerEnter, PointerEventData)
UI_HANDLER_INTERFACE(IPointerExitHandler, OnPointerExit, PointerEventData)
UI_HANDLER_INTERFACE(IPointerDownHandler, OnPointerDown, PointerEventData)
UI_HANDLER_INTERFACE(IPointerUpHandler, OnPointerUp, PointerEventData)
UI_HANDLER_INTERFACE(IPointerClickHandler, OnPointerClick, PointerEventData)
UI_HANDLER_INTERFACE(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData)
UI_HANDLER_INTERFACE(IBeginDragHandler, OnBeginDrag, PointerEventData)
UI_HANDLER_INTERFACE(IDragHandler, OnDrag, PointerEventData)
UI_HANDLER_INTERFACE(IEndDragHandler, OnEndDrag, PointerEventData)
UI_HANDLER_INTERFACE(IDropHandler, OnDrop, PointerEventData)
UI_HANDLER_INTERFACE(IScrollHandler, OnScroll, PointerEventData)
UI_HANDLER_INTERFACE(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
UI_HANDLER_INTERFACE(ISelectHandler, OnSelect, BaseEventData)
UI_HANDLER_INTERFACE(IDeselectHandler, OnDeselect, BaseEventData)
UI_HANDLER_INTERFACE(IMoveHandler, OnMove, AxisEventData)
UI_HANDLER_INTERFACE(ISubmitHandler, OnSubmit, BaseEventData)
UI_HANDLER_INTERFACE(ICancelHandler, OnCancel, BaseEventData)
#undef UI_HANDLER_INTERFACE
