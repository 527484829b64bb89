// The press and release steps of the concrete pointer modules.
#include "managed/ui/events/PointerPress.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/events/BaseInput.h"
#include "managed/ui/events/EventExecution.h"
#include "managed/ui/events/UIEngineCalls.h"

namespace QuarnEngine
{
// Carries a pointer through press, click, drop and drag end, for touches and for mouse buttons
// alike. Press records what was hit, pressed and may be dragged in the PointerEventData, and
// Release reads those fields back to choose the events and then clears them. ProcessTouches drives
// the touch path: it fetches each finger's record, passes it to TouchPress, and then either
// removes it or lets the module move and drag it.
struct Time;
}

namespace QuarnEngine::UI::PointerPress
{
namespace
{
constexpr int32_t kIndirectTouch = 1;
// Measured from press to press on the same object, not from release to press.
constexpr float kDoubleClickSeconds = 0.3f;
} // namespace

float UnscaledTime()
{
    static const KavexInternalCallSite<float()> site(&gKavexClassSlot<Time>, "get_unscaledTime", 0);
    return site();
}

void Press(PointerInputModule* module, PointerEventData* p, GameObject* g, bool enterOnPress)
{
    p->eligibleForClick = true;
    p->set_delta(Vector2(0.0f, 0.0f));
    p->dragging = false;
    p->useDragThreshold = true;
    // ShouldStartDrag later measures the pointer's distance from this position.
    p->set_pressPosition(p->get_position());
    p->pointerPressRaycast = p->pointerCurrentRaycast;
    module->DeselectIfSelectionChanged(g, p);
    // A touch has no hover before it lands, so the enter is sent here, ahead of the down event.
    // Mouse presses pass false and leave hover to ProcessMove.
    if (enterOnPress && p->pointerEnter != g)
    {
        module->HandlePointerExitAndEnter(p, g);
        KavexGCWriteBarrier(&p->pointerEnter, g);
    }
    GameObject* newPressed = EventExecution::ExecuteHierarchy(g, p, EventExecution::pointerDownHandler);
    // When nothing handles the down event, the click handler becomes the pressed object, so
    // Release can still match it for a click.
    if (!newPressed)
        newPressed = EventExecution::GetEventHandler(g, gKavexClassSlot<IPointerClickHandler>);
    const float now = UnscaledTime();
    if (SameEngineObject(newPressed, p->lastPress))
    {
        // With the last press at 10.0 s, one at 10.2 s raises the count from 1 to 2, while one at
        // 10.4 s starts again at 1.
        p->clickCount = now - p->clickTime < kDoubleClickSeconds ? p->clickCount + 1 : 1;
        p->clickTime = now;
    }
    else
    {
        p->clickCount = 1;
    }
    p->set_pointerPress(newPressed);
    KavexGCWriteBarrier(&p->rawPointerPress, g);
    p->clickTime = now;
    // The drag target is only a candidate here: dragging stays false until ProcessDrag sees enough
    // movement.
    KavexGCWriteBarrier(&p->pointerDrag, EventExecution::GetEventHandler(g, gKavexClassSlot<IDragHandler>));
    if (IsPresentObject(p->pointerDrag))
        EventExecution::Execute(p->pointerDrag, p, EventExecution::initializePotentialDrag);
}

void Release(PointerEventData* p, GameObject* g)
{
    EventExecution::Execute(p->get_pointerPress(), p, EventExecution::pointerUpHandler);
    GameObject* clickHandler = EventExecution::GetEventHandler(g, gKavexClassSlot<IPointerClickHandler>);
    // Taken before the fields are cleared below, since it decides on the drop and also on the end
    // of the drag.
    const bool dragging = IsPresentObject(p->pointerDrag) && p->dragging;
    if (IsPresentObject(p->get_pointerPress()) && SameEngineObject(p->get_pointerPress(), clickHandler) && p->eligibleForClick)
        EventExecution::Execute(p->get_pointerPress(), p, EventExecution::pointerClickHandler);
    else if (dragging)
        EventExecution::ExecuteHierarchy(g, p, EventExecution::dropHandler);
    p->eligibleForClick = false;
    p->set_pointerPress(nullptr);
    KavexGCWriteBarrier(&p->rawPointerPress, nullptr);
    // pointerDrag and the dragging flag are kept until the end handler has run, whereas the press
    // fields are already cleared.
    if (dragging)
        EventExecution::Execute(p->pointerDrag, p, EventExecution::endDragHandler);
    p->dragging = false;
    KavexGCWriteBarrier(&p->pointerDrag, nullptr);
}
void TouchPress(PointerInputModule* module, PointerEventData* pointer, bool pressed, bool released, PointerEventData** lastHandled)
{
    GameObject* g = pointer->pointerCurrentRaycast.m_GameObject;
    if (pressed)
    {
        Press(module, pointer, g, true);
        KavexGCWriteBarrier(lastHandled, pointer);
    }
    // Not an else branch: a touch that begins and ends in one frame gets both its press and its
    // release.
    if (!released)
        return;
    Release(pointer, g);
    // A lifted finger leaves what it touched.
    EventExecution::ExecuteHierarchy(pointer->pointerEnter, pointer, EventExecution::pointerExitHandler);
    KavexGCWriteBarrier(&pointer->pointerEnter, nullptr);
    KavexGCWriteBarrier(lastHandled, pointer);
}

bool ProcessTouches(PointerInputModule* module, PointerEventData** lastHandled)
{
    BaseInput* source = module->get_input();
    const int32_t count = InputSource::TouchCount(source);
    for (int32_t i = 0; i < count; ++i)
    {
        const Touch touch = InputSource::TouchAt(source, i);
        if (touch.m_Type == kIndirectTouch)
            continue;
        bool pressed = false;
        bool released = false;
        PointerEventData* pointer = module->GetTouchPointerEventData(touch, KavexOut<bool>{&pressed}, KavexOut<bool>{&released});
        TouchPress(module, pointer, pressed, released, lastHandled);
        if (released)
        {
            // Dropping the record makes a later touch with the same finger id start as a new
            // press. Skipping the move keeps the lifted finger from entering an object again.
            module->RemovePointerData(pointer);
            continue;
        }
        module->ProcessMove(pointer);
        module->ProcessDrag(pointer);
    }
    // The count includes the indirect touches skipped above, so those alone also give true.
    return count > 0;
}
} // namespace QuarnEngine::UI::PointerPress
