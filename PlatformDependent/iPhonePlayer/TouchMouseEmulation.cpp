// The mouse that touches emulate: buttons 0 to 2 held by one to three
// fingers, the position at the fingers' average, and the GUI's mouse events.
#include <algorithm>
#include <limits>
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/ShellView.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/TouchTable.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"

namespace
{
// Where a cancelled finger moves the mouse, and the second mouse up goes:
// far off every screen.
constexpr float kOffScreen = std::numeric_limits<float>::max();

// What the previous emulated frame left behind. Presses, releases and movement are found by
// comparing the new frame with it.
struct MouseEmulation
{
    uint32_t previousActiveCount = 0;
    Vector2f previousPosition{0.0f, 0.0f};
    bool previousPressed[2] = {false, false};
};

MouseEmulation gMouseEmulation;

float ScreenHeight()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen ? static_cast<float>(screen->GetHeight()) : 0.0f;
}

void QueueMouseEvent(int64_t type, Vector2f position, Vector2f delta, int32_t button, float pressure, int32_t clickCount)
{
    InputEvent event(0);
    event.type = type;
    event.mousePosition = position;
    event.delta = delta;
    event.button = button;
    event.pressure = pressure;
    event.clickCount = clickCount;
    GetGUIEventManager().QueueEvent(event);
}

// Holds one button per active finger and releases those held by the previous frame's fingers.
// Going from 3 fingers to 1 keeps button 0 down and releases 1 and 2. Buttons beyond both counts
// are not touched, so a state set elsewhere survives.
void UpdateMouseButtons(InputManager& input, uint32_t active)
{
    for (uint32_t i = 0; i < 3; ++i)
    {
        const int32_t key = kMouseButtonKeyBase + static_cast<int32_t>(i);
        if (i < active)
            input.SetKeyState(key, true);
        else if (i < gMouseEmulation.previousActiveCount)
            input.SetKeyState(key, false);
    }
}

// Works on the published touches, finished ones included, so the frame in which a finger lifts
// still moves the mouse to its last position. One cancelled touch outweighs the others and sends
// the mouse off screen.
void UpdateMousePosition(InputManager& input)
{
    const uint32_t count = GetTouchCount();
    Vector2f sum(0.0f, 0.0f);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Touch& touch = GetPublishedTouchSlot(i).touch;
        if (touch.phase == kTouchCancelled)
        {
            sum = Vector2f(kOffScreen, kOffScreen);
            break;
        }
        if (touch.type != kTouchIndirect)
            sum = sum + touch.position;
    }
    // With no touches the mouse stays where it was, and so does previousPosition: the next
    // finger's first delta is measured from there.
    if (count == 0)
        return;
    const float scale = 1.0f / static_cast<float>(count);
    const Vector2f position(sum.x * scale, sum.y * scale);
    input.SetMousePosition(position);
    input.SetMouseDelta(position - gMouseEmulation.previousPosition);
    input.SetScrollDelta(Vector2f(0.0f, 0.0f));
    gMouseEmulation.previousPosition = position;
}

// Queues at most one movement event, then the changes of buttons 0 and 1. A third finger gives no
// GUI event of its own.
void QueueGuiMouseEvents(const InputManager& input, uint32_t active)
{
    const Vector2f mouse = input.GetMousePosition();
    // GUI positions count y downwards from the top: on a screen 1600 high, mouse y 1200 becomes
    // 400.
    const Vector2f position(mouse.x, ScreenHeight() - mouse.y);
    const Vector2f delta = input.GetMouseDelta();
    const Vector2f scroll = input.GetScrollDelta();
    int32_t clickCount = 1;
    for (uint32_t i = 0; i < active && i < GetTouchCount(); ++i)
        clickCount = std::max(clickCount, GetPublishedTouchSlot(i).touch.tapCount);
    const bool pressed[2] = {active > 0, active > 1};

    const float moved = delta.x * delta.x + delta.y * delta.y + scroll.x * scroll.x + scroll.y * scroll.y;
    // The sum is of squares, so the limit 1e-6 stands for a movement of about 0.001 pixels.
    if (moved > 1e-6f)
    {
        int64_t type = InputEvent::kMouseMove;
        int32_t button = 0;
        // A drag needs the button down in both frames; in the frame of the press the movement is
        // still a plain move, queued ahead of the mouse down. With two fingers held, the drag is
        // reported for button 1 only.
        if (pressed[0] && gMouseEmulation.previousPressed[0])
            type = InputEvent::kMouseDrag;
        if (pressed[1] && gMouseEmulation.previousPressed[1])
        {
            type = InputEvent::kMouseDrag;
            button = 1;
        }
        QueueMouseEvent(type, position, delta, button, 1.0f, clickCount);
    }
    for (int32_t button = 0; button < 2; ++button)
    {
        if (pressed[button] == gMouseEmulation.previousPressed[button])
            continue;
        if (pressed[button])
            QueueMouseEvent(InputEvent::kMouseDown, position, delta, button, 1.0f, clickCount);
        else
        {
            QueueMouseEvent(InputEvent::kMouseUp, position, delta, button, 1.0f, clickCount);
            QueueMouseEvent(InputEvent::kMouseUp, Vector2f(kOffScreen, kOffScreen), Vector2f(0.0f, 0.0f), button, 0.0f, 0);
        }
        gMouseEmulation.previousPressed[button] = pressed[button];
    }
}
} // namespace

void ResetMouseEmulation()
{
    gMouseEmulation = MouseEmulation();
}

// Needs the newly published touches, so PublishTouches calls it after the copy. The simulation
// setting governs the button keys alone; position and GUI events are produced either way.
void EmulateMouseFromTouches()
{
    InputManager* input = GetInputManagerPtr();
    if (!input)
        return;
    const uint32_t active = GetActiveTouchCount();
    if (input->GetSimulateMouseWithTouches())
        UpdateMouseButtons(*input, active);
    // Must follow UpdateMouseButtons, which needs the old count to know what to release.
    gMouseEmulation.previousActiveCount = active;
    UpdateMousePosition(*input);
    QueueGuiMouseEvents(*input, active);
}

// Used when the legacy input is off: a touch becomes an event of button 0 directly, with no table,
// no averaging and no emulation state.
void SendTouchesAsGuiEvents(const ShellTouchSet& touches)
{
    const ShellView* mainView = ShellGetTouchView();
    for (uint32_t i = 0; i < touches.GetCount(); ++i)
    {
        const ShellTouch& touch = *touches.At(i);
        int64_t type;
        int32_t clickCount;
        switch (touch.GetPhase())
        {
            case kTouchBegan:
                type = InputEvent::kMouseDown;
                clickCount = 1;
                break;
            case kTouchEnded:
            case kTouchCancelled:
                type = InputEvent::kMouseUp;
                clickCount = 1;
                break;
            case kTouchMoved:
                type = InputEvent::kMouseDrag;
                clickCount = 0;
                break;
            default:
                // Goes on to the next touch, so phases without a mouse counterpart, such as
                // stationary, queue nothing and the unset type is not read.
                continue;
        }
        const ShellPoint location = touch.LocationInView(touch.GetView());
        const Vector2f pixels = ViewPointToScreenPixels(location.x, location.y, mainView);
        const float pressure = touch.GetType() == kTouchStylus || IsForceTouchAvailable() ? static_cast<float>(touch.GetForce()) : 1.0f;
        // The conversion gives y upwards, so it is turned back for the GUI.
        QueueMouseEvent(type, Vector2f(pixels.x, ScreenHeight() - pixels.y), Vector2f(0.0f, 0.0f), 0, pressure, clickCount);
    }
}
