// QuarnEngine.EventSystems.StandaloneInputModule: touches or the mouse into
// pointer events, then navigation, submit and cancel for the selection.
#include "managed/ui/events/StandaloneInputModule.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreSystemInfo.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/events/BaseInput.h"
#include "managed/ui/events/EventExecution.h"
#include "managed/ui/events/PointerPress.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIFormerName.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Drives the UI from touches, the mouse and the navigation axes. UpdateModule samples the mouse
// position, ShouldActivateModule uses the last two samples to detect activity, and Process does
// the frame's work: the selected object's update event, then touches or the mouse, then move,
// submit and cancel. Press and release are shared with touches through PointerPress, while the
// mouse adds its own hover step on release. m_InputPointerEvent remembers the pointer handled
// last, so that a drag can be ended when focus is lost.
constexpr char kStandaloneFormerForceActive[] = "m_AllowActivationOnMobileDevice";

bool IsApproximatelyZero(float value)
{
    return Mathf::Approximately(value, 0.0f);
}

// Without an event system the module never counts as unfocused, and on platforms outside the
// listed families losing focus changes nothing.
bool IsUnfocused(const StandaloneInputModule* module)
{
    return IsPresentObject(module->m_EventSystem) && !module->m_EventSystem->get_isFocused() &&
           StandaloneInputModule::ShouldIgnoreEventsOnNoFocus();
}

// The selection is read anew on each call, which lets a caller notice a change made by a handler
// it has just run.
GameObject* SelectionOf(const StandaloneInputModule* module)
{
    return IsPresentObject(module->m_EventSystem) ? module->m_EventSystem->get_currentSelectedGameObject() : nullptr;
}
} // namespace

void StandaloneInputModule::ctor()
{
    PointerInputModule::ctor();
    m_PrevActionTime = 0.0f;
    m_LastMoveVector = Vector2(0.0f, 0.0f);
    m_ConsecutiveMoveCount = 0;
    m_LastMousePosition = Vector2(0.0f, 0.0f);
    m_MousePosition = Vector2(0.0f, 0.0f);
    KavexGCWriteBarrier(&m_HorizontalAxis, KavexStringNew("Horizontal"));
    KavexGCWriteBarrier(&m_VerticalAxis, KavexStringNew("Vertical"));
    KavexGCWriteBarrier(&m_SubmitButton, KavexStringNew("Submit"));
    KavexGCWriteBarrier(&m_CancelButton, KavexStringNew("Cancel"));
    // Ten moves per second makes 0.1 s between repeats, and the delay below holds back the second
    // move of a direction for 0.5 s.
    m_InputActionsPerSecond = 10.0f;
    m_RepeatDelay = 0.5f;
    m_ForceModuleActive = false;
}

bool StandaloneInputModule::ShouldIgnoreEventsOnNoFocus()
{
    const int32_t family = SystemInfo::get_operatingSystemFamily();
    // Families 1, 2 and 3 give true; 0 and anything above 3 give false.
    return family >= 1 && family <= 3;
}

void StandaloneInputModule::UpdateModule()
{
    if (IsUnfocused(this))
    {
        // A drag in progress is released when focus goes, so its target still gets the up and end
        // events. Process does nothing while unfocused and would not deliver them.
        if (m_InputPointerEvent && IsPresentObject(m_InputPointerEvent->pointerDrag) && m_InputPointerEvent->dragging)
            ReleaseMouse(m_InputPointerEvent, m_InputPointerEvent->pointerCurrentRaycast.m_GameObject);
        // Has to come after the release, because ReleaseMouse stores the pointer in this field
        // again.
        KavexGCWriteBarrier(&m_InputPointerEvent, nullptr);
        return;
    }
    // The old sample is moved over before the new one is read; their difference is the motion that
    // ShouldActivateModule tests.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = InputSource::MousePosition(get_input());
}

bool StandaloneInputModule::IsModuleSupported()
{
    BaseInput* source = get_input();
    return m_ForceModuleActive || InputSource::MousePresent(source) || InputSource::TouchSupported(source);
}

// Any one sign of input is enough once the base class agrees. Of the mouse buttons only button 0
// counts, and the slightest motion does: a move from (10, 10) to (11, 10) gives 1 > 0.
bool StandaloneInputModule::ShouldActivateModule()
{
    if (!BaseInputModule::ShouldActivateModule())
        return false;
    BaseInput* source = get_input();
    const float dx = m_MousePosition.x - m_LastMousePosition.x;
    const float dy = m_MousePosition.y - m_LastMousePosition.y;
    return m_ForceModuleActive || InputSource::ButtonDown(source, m_SubmitButton) || InputSource::ButtonDown(source, m_CancelButton) ||
           !IsApproximatelyZero(InputSource::AxisRaw(source, m_HorizontalAxis)) ||
           !IsApproximatelyZero(InputSource::AxisRaw(source, m_VerticalAxis)) || dx * dx + dy * dy > 0.0f ||
           InputSource::MouseButtonDown(source, 0) || InputSource::TouchCount(source) > 0;
}

void StandaloneInputModule::ActivateModule()
{
    // Leaving before the base call means that nothing of the activation is done while unfocused.
    if (IsUnfocused(this))
        return;
    BaseInputModule::ActivateModule();
    m_MousePosition = InputSource::MousePosition(get_input());
    // Equal samples make the motion zero, so the distance from some earlier position is not taken
    // for movement.
    m_LastMousePosition = m_MousePosition;
    if (!IsPresentObject(m_EventSystem))
        return;
    GameObject* toSelect = m_EventSystem->get_currentSelectedGameObject();
    // An existing selection is kept; the event system's first object is used only when there is
    // none.
    if (!toSelect)
        toSelect = m_EventSystem->get_firstSelectedGameObject();
    m_EventSystem->SetSelectedGameObject(toSelect, GetBaseEventData());
}

void StandaloneInputModule::DeactivateModule()
{
    BaseInputModule::DeactivateModule();
    // Sends exits for what is still hovered and drops the records, so no pointer state is carried
    // into the next activation.
    ClearSelection();
}

// The flag usedEvent links the steps: an update handler that uses its event suppresses both move
// and submit, and a used move suppresses submit and cancel. Pointer handling runs regardless of
// it.
void StandaloneInputModule::Process()
{
    if (IsUnfocused(this))
        return;
    bool usedEvent = SendUpdateEventToSelectedObject();
    // Touches take precedence over the mouse; both come before navigation,
    // so a press that changes the selection is seen by it.
    if (!ProcessTouchEvents() && InputSource::MousePresent(get_input()))
        ProcessMouseEvent(0);
    if (IsPresentObject(m_EventSystem) && m_EventSystem->get_sendNavigationEvents())
    {
        if (!usedEvent)
            usedEvent = SendMoveEventToSelectedObject();
        if (!usedEvent)
            SendSubmitEventToSelectedObject();
    }
}

bool StandaloneInputModule::ProcessTouchEvents()
{
    return PointerPress::ProcessTouches(this, &m_InputPointerEvent);
}

void StandaloneInputModule::ProcessTouchPress(PointerEventData* pointerEvent, bool pressed, bool released)
{
    PointerPress::TouchPress(this, pointerEvent, pressed, released, &m_InputPointerEvent);
}

void StandaloneInputModule::ProcessMouseEvent(int32_t id)
{
    MouseState* mouse = GetMousePointerEventData(id);
    // GetMousePointerEventData has just filled the entries of all three buttons, so these lookups
    // find existing ones with their records set.
    MouseButtonEventData* left = mouse->GetButtonState(kInputButtonLeft)->m_EventData;
    PointerEventData* leftRecord = left->buttonData;
    KavexGCWriteBarrier(&m_CurrentFocusedGameObject, leftRecord->pointerCurrentRaycast.m_GameObject);
    // Press and release come before the drag step: a release clears pointerDrag, so ProcessDrag
    // sends no further drag event after the end event.
    ProcessMousePress(left);
    ProcessMove(leftRecord);
    ProcessDrag(leftRecord);
    // Hover is the left record's alone.
    for (int32_t button : {kInputButtonRight, kInputButtonMiddle})
    {
        MouseButtonEventData* entry = mouse->GetButtonState(button)->m_EventData;
        ProcessMousePress(entry);
        ProcessDrag(entry->buttonData);
    }
    const Vector2 scroll = leftRecord->scrollDelta;
    // The squared length covers both axes at once: a scroll of (0, -1) gives 1 and is sent, while
    // (0, 0) is skipped.
    if (!IsApproximatelyZero(scroll.x * scroll.x + scroll.y * scroll.y))
    {
        GameObject* scrollHandler = EventExecution::GetEventHandler(leftRecord->pointerCurrentRaycast.m_GameObject,
                                                                    gKavexClassSlot<IScrollHandler>);
        EventExecution::ExecuteHierarchy(scrollHandler, leftRecord, EventExecution::scrollHandler);
    }
}

// Two separate tests, not an either-or: a button that went down and up in one frame gets its press
// first and its release straight after.
void StandaloneInputModule::ProcessMousePress(MouseButtonEventData* data)
{
    PointerEventData* pointer = data->buttonData;
    GameObject* g = pointer->pointerCurrentRaycast.m_GameObject;
    if (data->PressedThisFrame())
    {
        PointerPress::Press(this, pointer, g, false);
        KavexGCWriteBarrier(&m_InputPointerEvent, pointer);
    }
    if (data->ReleasedThisFrame())
        ReleaseMouse(pointer, g);
}

// Used for an ordinary button release and for the forced one in UpdateModule. The click or drop is
// settled first, and hover is corrected afterwards.
void StandaloneInputModule::ReleaseMouse(PointerEventData* pointerEvent, GameObject* currentOverGo)
{
    PointerPress::Release(pointerEvent, currentOverGo);
    // An object passed over while another was held gets its enter now.
    if (!SameEngineObject(currentOverGo, pointerEvent->pointerEnter))
    {
        // Passing null first exits everything entered so far, so the second call starts from a
        // clean state and sends the full set of enters.
        HandlePointerExitAndEnter(pointerEvent, nullptr);
        HandlePointerExitAndEnter(pointerEvent, currentOverGo);
    }
    KavexGCWriteBarrier(&m_InputPointerEvent, pointerEvent);
}

bool StandaloneInputModule::SendUpdateEventToSelectedObject()
{
    GameObject* selected = SelectionOf(this);
    if (!selected)
        return false;
    BaseEventData* data = GetBaseEventData();
    EventExecution::Execute(selected, data, EventExecution::updateSelectedHandler);
    // Reports whether a handler used the event, which Process takes as the sign to skip
    // navigation.
    return data->get_used();
}

Vector2 StandaloneInputModule::GetRawMoveVector()
{
    BaseInput* source = get_input();
    Vector2 move(InputSource::AxisRaw(source, m_HorizontalAxis), InputSource::AxisRaw(source, m_VerticalAxis));
    // On the frame a button goes down the axis may still be small. Snapping turns 0.2 into 1 and
    // -0.2 into -1, so a short tap counts as a full move; an axis at exactly 0 has no sign to go
    // by and is left alone.
    if (InputSource::ButtonDown(source, m_HorizontalAxis) && move.x != 0.0f)
        move.x = move.x < 0.0f ? -1.0f : 1.0f;
    if (InputSource::ButtonDown(source, m_VerticalAxis) && move.y != 0.0f)
        move.y = move.y < 0.0f ? -1.0f : 1.0f;
    return move;
}

bool StandaloneInputModule::SendMoveEventToSelectedObject()
{
    const float now = PointerPress::UnscaledTime();
    const Vector2 move = GetRawMoveVector();
    if (IsApproximatelyZero(move.x) && IsApproximatelyZero(move.y))
    {
        // Letting go resets the count but not the time of the last move, so quick taps are still
        // limited by the rate.
        m_ConsecutiveMoveCount = 0;
        return false;
    }
    // A positive dot product means less than 90 degrees between the moves. (1, 0) after (0.8, 0.6)
    // gives 0.8 and is similar; (0, 1) after (1, 0) gives 0 and is a new direction.
    const bool similar = move.x * m_LastMoveVector.x + move.y * m_LastMoveVector.y > 0.0f;
    // The first move of a direction waits for the rate, the second for the delay, the rest for the rate.
    const float wait = similar && m_ConsecutiveMoveCount == 1 ? m_RepeatDelay : 1.0f / m_InputActionsPerSecond;
    if (now <= m_PrevActionTime + wait)
        return false;
    AxisEventData* axis = GetAxisEventData(move.x, move.y, 0.6f);
    // Input that resolves to no direction ends the run of moves and leaves the time and the last
    // vector unchanged.
    if (axis->moveDir == kMoveNone)
    {
        m_ConsecutiveMoveCount = 0;
        return axis->get_used();
    }
    EventExecution::Execute(SelectionOf(this), axis, EventExecution::moveHandler);
    // The reset comes before the increment, so the first move of a new direction leaves the count
    // at 1, the value that selects the longer delay next time.
    if (!similar)
        m_ConsecutiveMoveCount = 0;
    ++m_ConsecutiveMoveCount;
    m_PrevActionTime = now;
    m_LastMoveVector = move;
    return axis->get_used();
}

// Submit and cancel share one event data object, so the result is true when either of them was
// used.
bool StandaloneInputModule::SendSubmitEventToSelectedObject()
{
    GameObject* selected = SelectionOf(this);
    if (!selected)
        return false;
    BaseInput* source = get_input();
    BaseEventData* data = GetBaseEventData();
    if (InputSource::ButtonDown(source, m_SubmitButton))
        EventExecution::Execute(selected, data, EventExecution::submitHandler);
    // A submit handler may have changed the selection.
    if (InputSource::ButtonDown(source, m_CancelButton))
        EventExecution::Execute(SelectionOf(this), data, EventExecution::cancelHandler);
    return data->get_used();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "StandaloneInputModule", StandaloneInputModule, PointerInputModule)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    // The fields down to m_InputPointerEvent are working state and carry no serialization
    // attribute, unlike the settings after them.
    kx.Field("m_PrevActionTime", &Self::m_PrevActionTime, kKavexFieldPrivate);
    kx.Field("m_LastMoveVector", &Self::m_LastMoveVector, kKavexFieldPrivate);
    kx.Field("m_ConsecutiveMoveCount", &Self::m_ConsecutiveMoveCount, kKavexFieldPrivate);
    kx.Field("m_LastMousePosition", &Self::m_LastMousePosition, kKavexFieldPrivate);
    kx.Field("m_MousePosition", &Self::m_MousePosition, kKavexFieldPrivate);
    kx.Field("m_CurrentFocusedGameObject", &Self::m_CurrentFocusedGameObject, kKavexFieldPrivate);
    kx.Field("m_InputPointerEvent", &Self::m_InputPointerEvent, kKavexFieldPrivate);
    kx.Field("m_HorizontalAxis", &Self::m_HorizontalAxis, kKavexFieldPrivate);
    // The attribute call names no field, so it must stay directly after the registration it
    // belongs to.
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_VerticalAxis", &Self::m_VerticalAxis, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_SubmitButton", &Self::m_SubmitButton, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_CancelButton", &Self::m_CancelButton, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_InputActionsPerSecond", &Self::m_InputActionsPerSecond, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_RepeatDelay", &Self::m_RepeatDelay, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ForceModuleActive", &Self::m_ForceModuleActive, kKavexFieldPrivate);
    // The second attribute carries the field's former name, taken from
    // kStandaloneFormerForceActive.
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kStandaloneFormerForceActive>);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::UpdateModule>("UpdateModule", kVirtual);
    kx.Method<&Self::IsModuleSupported>("IsModuleSupported", kVirtual);
    kx.Method<&Self::ShouldActivateModule>("ShouldActivateModule", kVirtual);
    kx.Method<&Self::ActivateModule>("ActivateModule", kVirtual);
    kx.Method<&Self::DeactivateModule>("DeactivateModule", kVirtual);
    kx.Method<&Self::Process>("Process", kVirtual);
    KX_METHOD(ProcessTouchEvents)
    KX_METHOD(ProcessTouchPress)
    KX_METHOD(ProcessMouseEvent)
    KX_METHOD(ProcessMousePress)
    KX_METHOD(ReleaseMouse)
    KX_METHOD(SendUpdateEventToSelectedObject)
    KX_METHOD(SendMoveEventToSelectedObject)
    KX_METHOD(SendSubmitEventToSelectedObject)
    KX_METHOD(GetRawMoveVector)
    kx.StaticMethod<&Self::ShouldIgnoreEventsOnNoFocus>("ShouldIgnoreEventsOnNoFocus");
    KX_METHOD(GetCurrentFocusedGameObject)
    KX_METHOD(get_forceModuleActive)
    KX_METHOD(set_forceModuleActive)
    KX_METHOD(get_inputActionsPerSecond)
    KX_METHOD(set_inputActionsPerSecond)
    KX_METHOD(get_repeatDelay)
    KX_METHOD(set_repeatDelay)
KX_END()
