// QuarnEngine.EventSystems.PointerInputModule and the mouse's per-button state.
#include "managed/ui/events/PointerInputModule.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/events/BaseInput.h"
#include "managed/ui/events/EventExecution.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIEventText.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// Turns raw touch and mouse state into PointerEventData records holding position, delta, button
// and raycast hit, then sends hover and drag events from them. The records stay in m_PointerData
// between frames, keyed by finger id or by the negative mouse ids, so a delta can be measured from
// the last stored position. A caller fetches a record through GetTouchPointerEventData or
// GetMousePointerEventData, deals with press and release, and then hands it to ProcessMove and
// ProcessDrag. The mouse's three records are also paired with their button changes in one shared
// MouseState.
struct Cursor;
}

namespace QuarnEngine::UI
{
namespace
{
constexpr int32_t kTouchPhaseBegan = 0;
constexpr int32_t kTouchPhaseEnded = 3;
constexpr int32_t kTouchPhaseCanceled = 4;
constexpr int32_t kCursorLocked = 1;

bool IsCursorLocked()
{
    // The call site is a function-local static, so it is built on the first call and reused; the
    // lock state itself is read anew each time.
    static const KavexInternalCallSite<int32_t()> site(&gKavexClassSlot<Cursor>, "get_lockState", 0);
    return site() == kCursorLocked;
}

PointerEventData* RecordAt(const ObjectList* records, int32_t index)
{
    return static_cast<PointerEventData*>((*records->m_Items)[index]);
}

template <class T>
T* NewPointerModuleObject()
{
    return static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
}

// The first present hit under the record, the module's cache left empty.
void RaycastPointer(PointerInputModule* module, PointerEventData* data)
{
    // The cache was emptied after the previous raycast, so without an event system the search
    // below runs over an empty list rather than over old hits.
    if (IsPresentObject(module->m_EventSystem))
        module->m_EventSystem->RaycastAll(data, module->m_RaycastResultCache);
    data->pointerCurrentRaycast = BaseInputModule::FindFirstRaycast(module->m_RaycastResultCache);
    // The chosen hit is already in the record, so the list can be emptied here; hits left in it
    // would mix with those of the next pointer raycast in the same frame.
    module->m_RaycastResultCache->Clear();
}
} // namespace

void MouseState::ctor()
{
    KavexGCWriteBarrier(&m_TrackedButtons, KavexObjectNew(gKavexClassSlot<ObjectList>));
}

// A linear search by button number. The entry it returns belongs to the list and is reused in
// later frames, so the result is shared state and not a snapshot.
ButtonState* MouseState::GetButtonState(int32_t button)
{
    for (int32_t i = 0; i < m_TrackedButtons->m_Size; ++i)
    {
        auto* tracked = static_cast<ButtonState*>((*m_TrackedButtons->m_Items)[i]);
        if (tracked->m_Button == button)
            return tracked;
    }
    auto* state = NewPointerModuleObject<ButtonState>();
    state->m_Button = button;
    // SetButtonState writes through m_EventData without a null check, so a new entry needs its
    // event data before it is handed out.
    KavexGCWriteBarrier(&state->m_EventData, NewPointerModuleObject<MouseButtonEventData>());
    m_TrackedButtons->Add(state);
    return state;
}

void MouseState::SetButtonState(int32_t button, int32_t stateForMouseButton, PointerEventData* data)
{
    MouseButtonEventData* eventData = GetButtonState(button)->m_EventData;
    eventData->buttonState = stateForMouseButton;
    // Only the reference is stored: the entry and m_PointerData share one record, and later
    // changes to it show through both.
    KavexGCWriteBarrier(&eventData->buttonData, data);
}

bool MouseState::AnyPressesThisFrame()
{
    for (int32_t i = 0; i < m_TrackedButtons->m_Size; ++i)
        if (static_cast<ButtonState*>((*m_TrackedButtons->m_Items)[i])->m_EventData->PressedThisFrame())
            return true;
    return false;
}

bool MouseState::AnyReleasesThisFrame()
{
    for (int32_t i = 0; i < m_TrackedButtons->m_Size; ++i)
        if (static_cast<ButtonState*>((*m_TrackedButtons->m_Items)[i])->m_EventData->ReleasedThisFrame())
            return true;
    return false;
}

// The record list and the mouse state are made once here, and the other methods use both without
// null checks. The mouse state needs its own ctor call because that is what creates its button
// list.
void PointerInputModule::ctor()
{
    BaseInputModule::ctor();
    KavexGCWriteBarrier(&m_PointerData, KavexObjectNew(gKavexClassSlot<ObjectList>));
    auto* mouse = NewPointerModuleObject<MouseState>();
    mouse->ctor();
    KavexGCWriteBarrier(&m_MouseState, mouse);
}

// The result tells the caller whether the record is new. Both pointer readers use it to seed the
// position before they compute a delta.
bool PointerInputModule::GetPointerData(int32_t id, KavexOut<PointerEventData*> data, bool create)
{
    if (PointerEventData* existing = GetLastPointerEventData(id))
    {
        data.Set(existing);
        return false;
    }
    if (!create)
    {
        data.Set(nullptr);
        return false;
    }
    auto* record = NewPointerModuleObject<PointerEventData>();
    // The new record is bound to the event system the module holds at this moment, and gets its id
    // before it joins the list that is searched by id.
    record->ctor(m_EventSystem);
    record->set_pointerId(id);
    m_PointerData->Add(record);
    data.Set(record);
    return true;
}

void PointerInputModule::RemovePointerData(PointerEventData* data)
{
    // The match is by pointer id, not by object identity. An id that is no longer listed, for
    // instance after ClearSelection, leaves the list unchanged.
    for (int32_t i = 0; i < m_PointerData->m_Size; ++i)
        if (RecordAt(m_PointerData, i)->m_PointerId == data->m_PointerId)
        {
            m_PointerData->RemoveAt(i);
            return;
        }
}

PointerEventData* PointerInputModule::GetLastPointerEventData(int32_t id)
{
    for (int32_t i = 0; i < m_PointerData->m_Size; ++i)
        if (RecordAt(m_PointerData, i)->m_PointerId == id)
            return RecordAt(m_PointerData, i);
    return nullptr;
}

// Finds or makes the finger's record, resets it and refills it from the touch. The record stays
// listed after a lift; the caller removes it once the release has been handled.
PointerEventData* PointerInputModule::GetTouchPointerEventData(Touch input, KavexOut<bool> pressed, KavexOut<bool> released)
{
    PointerEventData* data = nullptr;
    const bool created = GetPointerData(input.m_FingerId, KavexOut<PointerEventData*>{&data}, true);
    data->Reset();
    // A finger without a record counts as pressed whatever its phase is, so a touch first seen in
    // the middle of a move still gets a press.
    pressed.Set(created || input.m_Phase == kTouchPhaseBegan);
    released.Set(input.m_Phase == kTouchPhaseCanceled || input.m_Phase == kTouchPhaseEnded);
    // Seeding the position keeps the stored value below from being one that no touch ever set.
    if (created)
        data->set_position(input.m_Position);
    const Vector2 stored = data->get_position();
    // The delta must be taken before the new position overwrites the stored one. With a stored
    // (100, 50) and a touch at (104, 47) it is (4, -3); on the frame of a press it is zero.
    data->set_delta(*pressed ? Vector2(0.0f, 0.0f) : Vector2(input.m_Position.x - stored.x, input.m_Position.y - stored.y));
    data->set_position(input.m_Position);
    data->button = kInputButtonLeft;
    // A cancelled touch gets an empty hit, so its release happens over no object and cannot match
    // the pressed one for a click.
    if (input.m_Phase == kTouchPhaseCanceled)
        data->pointerCurrentRaycast = RaycastResult{};
    else
        RaycastPointer(this, data);
    return data;
}

MouseState* PointerInputModule::GetMousePointerEventData()
{
    return GetMousePointerEventData(0);
}

// The id parameter is unused. The left record is filled in full and raycast once, and the right
// and middle records copy its results, since the three buttons share one cursor.
MouseState* PointerInputModule::GetMousePointerEventData(int32_t)
{
    BaseInput* source = get_input();
    PointerEventData* left = nullptr;
    const bool created = GetPointerData(kMouseLeftId, KavexOut<PointerEventData*>{&left}, true);
    left->Reset();
    const Vector2 mouse = InputSource::MousePosition(source);
    // With the position seeded, the first delta of a new record comes out as zero.
    if (created)
        left->set_position(mouse);
    if (IsCursorLocked())
    {
        // No cursor interaction while the cursor is locked.
        left->set_position(Vector2(-1.0f, -1.0f));
        left->set_delta(Vector2(0.0f, 0.0f));
    }
    else
    {
        const Vector2 stored = left->get_position();
        left->set_delta(Vector2(mouse.x - stored.x, mouse.y - stored.y));
        left->set_position(mouse);
    }
    left->scrollDelta = InputSource::MouseScrollDelta(source);
    left->button = kInputButtonLeft;
    RaycastPointer(this, left);

    PointerEventData* right = nullptr;
    GetPointerData(kMouseRightId, KavexOut<PointerEventData*>{&right}, true);
    // The copy runs after the raycast so that the hit comes along. The button is set afterwards
    // because CopyFromTo leaves it alone.
    CopyFromTo(left, right);
    right->button = kInputButtonRight;
    PointerEventData* middle = nullptr;
    GetPointerData(kMouseMiddleId, KavexOut<PointerEventData*>{&middle}, true);
    CopyFromTo(left, middle);
    middle->button = kInputButtonMiddle;

    // All three entries are refreshed on every call, so a change reported in the last frame does
    // not linger as a new press or release.
    m_MouseState->SetButtonState(kInputButtonLeft, StateForMouseButton(0), left);
    m_MouseState->SetButtonState(kInputButtonRight, StateForMouseButton(1), right);
    m_MouseState->SetButtonState(kInputButtonMiddle, StateForMouseButton(2), middle);
    return m_MouseState;
}

// Press and drag state is left out on purpose of the copy: each button keeps its own pressed
// object, click count and drag target.
void PointerInputModule::CopyFromTo(PointerEventData* from, PointerEventData* to)
{
    to->set_position(from->get_position());
    to->set_delta(from->get_delta());
    to->scrollDelta = from->scrollDelta;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    KavexGCWriteBarrier(&to->pointerEnter, from->pointerEnter);
}

// Reads both edges, because a quick click can go down and up within one frame. That gives
// kFramePressedAndReleased, which counts as a press and as a release.
int32_t PointerInputModule::StateForMouseButton(int32_t buttonId)
{
    BaseInput* source = get_input();
    const bool down = InputSource::MouseButtonDown(source, buttonId);
    const bool up = InputSource::MouseButtonUp(source, buttonId);
    if (down && up)
        return kFramePressedAndReleased;
    if (down)
        return kFramePressed;
    return up ? kFrameReleased : kFrameNotChanged;
}

bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold)
{
    if (!useDragThreshold)
        return true;
    const float dx = pressPos.x - currentPos.x;
    const float dy = pressPos.y - currentPos.y;
    // Squared lengths are compared, which avoids a square root. From (100, 100) to (106, 108) with
    // threshold 10 the sum is 36 + 64 = 100, and 100 >= 100 starts the drag: reaching the
    // threshold is enough.
    return dx * dx + dy * dy >= threshold * threshold;
}

void PointerInputModule::ProcessMove(PointerEventData* pointerEvent)
{
    // A locked cursor hovers over nothing, so a null target is passed in place of the hit.
    GameObject* target = IsCursorLocked() ? nullptr : pointerEvent->pointerCurrentRaycast.m_GameObject;
    HandlePointerExitAndEnter(pointerEvent, target);
}

// Runs each frame for a pointer that may be dragging. It needs the pointerDrag that the press
// chose; once the release has cleared that, the first test ends the call.
void PointerInputModule::ProcessDrag(PointerEventData* pointerEvent)
{
    if (!pointerEvent->IsPointerMoving() || IsCursorLocked() || !IsPresentObject(pointerEvent->pointerDrag))
        return;
    // The threshold is the event system's; without one there is nothing to drag for.
    if (!IsPresentObject(m_EventSystem))
        return;
    if (!pointerEvent->dragging &&
        ShouldStartDrag(pointerEvent->get_pressPosition(), pointerEvent->get_position(),
                        static_cast<float>(m_EventSystem->get_pixelDragThreshold()), pointerEvent->useDragThreshold))
    {
        // The begin event goes out once per drag, before the flag is set, so its handler still
        // sees dragging as false. The first drag event follows in the same call.
        EventExecution::Execute(pointerEvent->pointerDrag, pointerEvent, EventExecution::beginDragHandler);
        pointerEvent->dragging = true;
    }
    if (!pointerEvent->dragging)
        return;
    // Dragging another object than the pressed one cancels the press and its click.
    if (pointerEvent->get_pointerPress() != pointerEvent->pointerDrag)
    {
        EventExecution::Execute(pointerEvent->get_pointerPress(), pointerEvent, EventExecution::pointerUpHandler);
        // With eligibility gone, a later release over the pressed object sends a drop instead of a
        // click.
        pointerEvent->eligibleForClick = false;
        pointerEvent->set_pointerPress(nullptr);
        KavexGCWriteBarrier(&pointerEvent->rawPointerPress, nullptr);
    }
    EventExecution::Execute(pointerEvent->pointerDrag, pointerEvent, EventExecution::dragHandler);
}

// Answers from the hover state stored in the record, without a new raycast. A pointer id with no
// record gives false.
bool PointerInputModule::IsPointerOverGameObject(int32_t pointerId)
{
    PointerEventData* record = GetLastPointerEventData(pointerId);
    return record && IsPresentObject(record->pointerEnter);
}

void PointerInputModule::ClearSelection()
{
    BaseEventData* base = GetBaseEventData();
    // The exits have to go out before the list is cleared, because the hover state lives in the
    // records.
    for (int32_t i = 0; i < m_PointerData->m_Size; ++i)
        HandlePointerExitAndEnter(RecordAt(m_PointerData, i), nullptr);
    m_PointerData->Clear();
    if (IsPresentObject(m_EventSystem))
        m_EventSystem->SetSelectedGameObject(nullptr, base);
}

void PointerInputModule::DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData* pointerEvent)
{
    if (!IsPresentObject(m_EventSystem))
        return;
    // The select handler found for the object is compared, not the object itself, so pressing a
    // child of the selected control can keep the selection. A press over nothing selectable yields
    // a different handler and clears it.
    GameObject* handler = EventExecution::GetEventHandler(currentOverGo, gKavexClassSlot<ISelectHandler>);
    // This step only clears the selection; choosing a new object is left to the handlers of the
    // press.
    if (handler != m_EventSystem->get_currentSelectedGameObject())
        m_EventSystem->SetSelectedGameObject(nullptr, pointerEvent);
}

KavexString* PointerInputModule::ToString()
{
    KavexString* text = UIFormatText("<b>Pointer Input Module of type: </b>{0}\n",
                                     {KavexClassGetSystemType(KavexObjectGetClass(this))});
    for (int32_t i = 0; i < m_PointerData->m_Size; ++i)
    {
        PointerEventData* record = RecordAt(m_PointerData, i);
        // Each round feeds the text so far back in as the first argument, so the records are
        // appended in list order.
        if (record)
            text = UIFormatText("{0}<B>Pointer:</b> {1}\n{2}\n", {text, UIBoxed(record->m_PointerId), record});
    }
    return text;
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "MouseButtonEventData", MouseButtonEventData, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(buttonState)
    KX_FIELD(buttonData)
    KX_METHOD(PressedThisFrame)
    KX_METHOD(ReleasedThisFrame)
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "ButtonState", ButtonState, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The backing fields are registered as private, and the getters give access to them.
    kx.Field("m_Button", &Self::m_Button, kKavexFieldPrivate);
    kx.Field("m_EventData", &Self::m_EventData, kKavexFieldPrivate);
    KX_METHOD(get_button)
    KX_METHOD(get_eventData)
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "MouseState", MouseState, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_TrackedButtons", &Self::m_TrackedButtons, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(GetButtonState)
    KX_METHOD(SetButtonState)
    KX_METHOD(AnyPressesThisFrame)
    KX_METHOD(AnyReleasesThisFrame)
KX_END()

// The virtual steps added in slot order; the text conversion overridden.
KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "PointerInputModule", PointerInputModule, BaseInputModule)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Field("m_PointerData", &Self::m_PointerData, kKavexFieldPrivate);
    kx.Field("m_MouseState", &Self::m_MouseState, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    // The method is overloaded, so the cast is needed to pick which of the two is registered; both
    // go under the same name.
    kx.Method<static_cast<MouseState* (Self::*)()>(&Self::GetMousePointerEventData)>("GetMousePointerEventData", kVirtual);
    kx.Method<static_cast<MouseState* (Self::*)(int32_t)>(&Self::GetMousePointerEventData)>("GetMousePointerEventData", kVirtual);
    kx.Method<&Self::ProcessMove>("ProcessMove", kVirtual);
    kx.Method<&Self::ProcessDrag>("ProcessDrag", kVirtual);
    kx.Method<&Self::IsPointerOverGameObject>("IsPointerOverGameObject", kVirtual);
    kx.Method<&Self::ToString>("ToString", kVirtual);
    KX_METHOD(GetPointerData)
    KX_METHOD(RemovePointerData)
    KX_METHOD(GetLastPointerEventData)
    KX_METHOD(GetTouchPointerEventData)
    KX_METHOD(StateForMouseButton)
    KX_METHOD(ClearSelection)
    KX_METHOD(DeselectIfSelectionChanged)
    kx.StaticMethod<&Self::CopyFromTo>("CopyFromTo");
    // Static registration fits these two because they work on their arguments alone and take no
    // module.
    kx.StaticMethod<&Self::ShouldStartDrag>("ShouldStartDrag");
KX_END()
