/*
 * Turns SDL mouse, modifier key, touch screen and focus events into touches, and delivers each
 * change with the set of all fingers down. The state owns its touches: they are created when a
 * finger goes down, updated before each delivery, and released only after the delivery that ends
 * them. The second finger exists only while the mouse finger does, and its place is worked out
 * from the mouse point and the modifier that placed it. Losing the focus cancels every finger at
 * once.
 */
#include "Platform/Shell/Desktop/DesktopPointerInput.h"
#include <SDL2/SDL.h>
#include <cmath>
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellView.h"

namespace
{
DesktopPointerState gDesktopPointer;

// Ctrl wins when both are held.
uint32_t SecondFingerModifier(uint32_t modifiers)
{
    if (modifiers & kDesktopPointerCtrl)
        return kDesktopPointerCtrl;
    if (modifiers & kDesktopPointerAlt)
        return kDesktopPointerAlt;
    return kDesktopPointerNoModifier;
}

// Takes the pointer by reference, so the state's own field becomes null and the finger counts as
// up.
void Forget(ShellTouch*& touch)
{
    if (touch)
        touch->Release();
    touch = nullptr;
}

void ForgetAll(DesktopPointerState& state)
{
    Forget(state.mouse);
    Forget(state.second);
    for (DesktopScreenFinger& finger : state.screenFingers)
        finger.touch->Release();
    state.screenFingers.clear();
    // Cleared together with second: secondModifier is set exactly while a second finger is down,
    // and FollowModifiers relies on that.
    state.secondModifier = kDesktopPointerNoModifier;
    state.released = false;
    state.tapCount = 0;
}

ShellPoint SecondFingerPoint(uint32_t modifier, ShellPoint point)
{
    // Ctrl mirrors the point through the centre: in a view of 400 by 300, (100, 50) becomes (300,
    // 250). With Alt, or without a touch view, the second finger lies on the point itself.
    if (modifier != kDesktopPointerCtrl)
        return point;
    const ShellView* view = ShellGetTouchView();
    if (!view)
        return point;
    return {view->GetBoundsWidth() - point.x, view->GetBoundsHeight() - point.y};
}

void AddAllFingers(const DesktopPointerState& state, ShellTouchSet& all)
{
    all.Add(state.mouse);
    all.Add(state.second);
    for (const DesktopScreenFinger& finger : state.screenFingers)
        all.Add(finger.touch);
}

// One kit event: the changed touches in one phase; the event holds every
// finger down, the changed ones included.
void Deliver(const DesktopPointerState& state, int32_t phase, ShellTouch* first, ShellTouch* second = nullptr)
{
    ShellTouchSet changed;
    changed.Add(first);
    changed.Add(second);
    ShellEvent event;
    // Ended touches must still be in the state here, so callers forget them only after this
    // delivery.
    AddAllFingers(state, event.GetAllTouches());
    ShellDeliverTouches(phase, changed, event);
}

void BeginSecond(DesktopPointerState& state, uint32_t modifier, ShellPoint point, double timestamp)
{
    state.second = ShellTouch::Create(ShellGetTouchView(), SecondFingerPoint(modifier, point), timestamp);
    state.secondModifier = modifier;
    Deliver(state, kShellTouchBegan, state.second);
}

void EndSecond(DesktopPointerState& state, int32_t phase, ShellPoint point, double timestamp)
{
    // Uses the stored modifier, not the keys held now, so the finger lifts from the place that
    // modifier gave it.
    state.second->Update(phase, SecondFingerPoint(state.secondModifier, point), timestamp);
    // The mouse finger stays down and is in the event, but only the second finger is among the
    // changed touches.
    Deliver(state, phase, state.second);
    Forget(state.second);
    state.secondModifier = kDesktopPointerNoModifier;
}

// Brings the second finger in line with the modifiers held now: it goes down
// with the first key, up with the last, and jumps when the key changes (a
// move that follows carries the jump).
void FollowModifiers(DesktopPointerState& state, ShellPoint point, uint32_t modifiers, double timestamp, bool moveFollows)
{
    // Compares the winning modifier, not the raw keys: pressing Alt while Ctrl is held changes
    // nothing, but letting Ctrl go with Alt still held makes the finger jump from the mirrored
    // point to the mouse point.
    const uint32_t wanted = SecondFingerModifier(modifiers);
    if (wanted == state.secondModifier)
        return;
    if (wanted == kDesktopPointerNoModifier)
    {
        EndSecond(state, kShellTouchEnded, point, timestamp);
        return;
    }
    if (!state.second)
    {
        BeginSecond(state, wanted, point, timestamp);
        return;
    }
    state.secondModifier = wanted;
    // The caller's own move uses the new modifier, so delivering here too would report the same
    // jump twice.
    if (moveFollows)
        return;
    state.second->Update(kShellTouchMoved, SecondFingerPoint(wanted, point), timestamp);
    Deliver(state, kShellTouchMoved, state.second);
}

int32_t NextTapCount(DesktopPointerState& state, ShellPoint point, double timestamp)
{
    const double dx = point.x - state.releasePoint.x;
    const double dy = point.y - state.releasePoint.y;
    // Both limits are inclusive. After a release at 1.0 s on (100, 100), a press at 1.3 s on (106,
    // 108) is 0.3 s later and exactly 10 points away, so a count of 1 becomes 2; a press at 1.4 s
    // starts again at 1.
    const bool again = state.released && timestamp - state.releaseTime <= kDesktopTapInterval &&
                       std::sqrt(dx * dx + dy * dy) <= kDesktopTapDistance;
    state.tapCount = again ? state.tapCount + 1 : 1;
    return state.tapCount;
}

DesktopScreenFinger* FindScreenFinger(DesktopPointerState& state, int64_t device, int64_t finger)
{
    // A finger is known by device and finger id together, so equal finger ids on two devices stay
    // separate.
    for (DesktopScreenFinger& entry : state.screenFingers)
        if (entry.device == device && entry.finger == finger)
            return &entry;
    return nullptr;
}

void ForgetScreenFinger(DesktopPointerState& state, const DesktopScreenFinger* entry)
{
    // The touch is released before the erase, which removes the entry that holds its pointer;
    // entry must not be used afterwards.
    entry->touch->Release();
    state.screenFingers.erase(state.screenFingers.begin() + (entry - state.screenFingers.begin()));
}

uint32_t ModifiersOf(uint16_t keyModifiers)
{
    uint32_t modifiers = kDesktopPointerNoModifier;
    if (keyModifiers & KMOD_CTRL)
        modifiers |= kDesktopPointerCtrl;
    if (keyModifiers & KMOD_ALT)
        modifiers |= kDesktopPointerAlt;
    return modifiers;
}

ShellPoint WindowPoint(int32_t x, int32_t y)
{
    // A scale that is not positive counts as 1, which avoids a division by zero. At scale 2, pixel
    // 300 is point 150.
    const double scale = ShellScreen::Main().GetScale() > 0.0 ? ShellScreen::Main().GetScale() : 1.0;
    return {x / scale, y / scale};
}

ShellPoint NormalizedPoint(float x, float y)
{
    const ShellView* view = ShellGetTouchView();
    if (!view)
        return {0.0, 0.0};
    // SDL gives finger positions as fractions of the window, so x 0.25 in a view 400 wide is 100.
    return {x * view->GetBoundsWidth(), y * view->GetBoundsHeight()};
}

bool IsModifierKey(SDL_Keycode key)
{
    return key == SDLK_LCTRL || key == SDLK_RCTRL || key == SDLK_LALT || key == SDLK_RALT;
}

int32_t ScreenFingerPhase(uint32_t type)
{
    if (type == SDL_FINGERDOWN)
        return kShellTouchBegan;
    return type == SDL_FINGERUP ? kShellTouchEnded : kShellTouchMoved;
}
} // namespace

void DesktopMouseDown(DesktopPointerState& state, ShellPoint point, uint32_t modifiers, double timestamp)
{
    if (state.mouse)
        DesktopMouseUp(state, point, timestamp);
    // Must run before a later release overwrites the time and place it compares with.
    const int32_t taps = NextTapCount(state, point, timestamp);
    state.mouse = ShellTouch::Create(ShellGetTouchView(), point, timestamp, taps);
    const uint32_t modifier = SecondFingerModifier(modifiers);
    if (modifier != kDesktopPointerNoModifier)
    {
        state.second = ShellTouch::Create(ShellGetTouchView(), SecondFingerPoint(modifier, point), timestamp);
        state.secondModifier = modifier;
    }
    // With a modifier already held, both fingers begin in one event instead of one after the
    // other.
    Deliver(state, kShellTouchBegan, state.mouse, state.second);
}

void DesktopMouseMove(DesktopPointerState& state, ShellPoint point, uint32_t modifiers, double timestamp)
{
    if (!state.mouse)
        return;
    // Runs first so that a second finger going down or up gets its own event, and the move below
    // then carries the fingers still down.
    FollowModifiers(state, point, modifiers, timestamp, true);
    state.mouse->Update(kShellTouchMoved, point, timestamp);
    if (state.second)
        state.second->Update(kShellTouchMoved, SecondFingerPoint(state.secondModifier, point), timestamp);
    Deliver(state, kShellTouchMoved, state.mouse, state.second);
}

void DesktopMouseUp(DesktopPointerState& state, ShellPoint point, double timestamp)
{
    if (!state.mouse)
        return;
    state.mouse->Update(kShellTouchEnded, point, timestamp);
    if (state.second)
        state.second->Update(kShellTouchEnded, SecondFingerPoint(state.secondModifier, point), timestamp);
    // Both fingers end in the same event, and their touches are released only after it.
    Deliver(state, kShellTouchEnded, state.mouse, state.second);
    Forget(state.mouse);
    Forget(state.second);
    state.secondModifier = kDesktopPointerNoModifier;
    // Kept for NextTapCount, which compares the next press with this release.
    state.released = true;
    state.releaseTime = timestamp;
    state.releasePoint = point;
}

void DesktopModifiersChanged(DesktopPointerState& state, uint32_t modifiers, double timestamp)
{
    // A key event carries no position, so the finger's last location stands in for the point.
    if (state.mouse)
        FollowModifiers(state, state.mouse->LocationInView(nullptr), modifiers, timestamp, false);
}

void DesktopScreenFingerEvent(DesktopPointerState& state, int64_t device, int64_t finger, int32_t phase, ShellPoint point,
                              double timestamp)
{
    // Moved and Ended need a known finger, so one whose touch was cancelled stays ignored until it
    // goes down again.
    DesktopScreenFinger* entry = FindScreenFinger(state, device, finger);
    if (!entry && phase != kShellTouchBegan)
        return;
    if (!entry)
    {
        state.screenFingers.push_back({device, finger, ShellTouch::Create(ShellGetTouchView(), point, timestamp)});
        Deliver(state, kShellTouchBegan, state.screenFingers.back().touch);
        return;
    }
    // A second Began must not create another touch for the same finger, so it goes out as a move.
    const int32_t update = phase == kShellTouchBegan ? kShellTouchMoved : phase;
    entry->touch->Update(update, point, timestamp);
    Deliver(state, update, entry->touch);
    if (update == kShellTouchEnded || update == kShellTouchCancelled)
        ForgetScreenFinger(state, entry);
}

void DesktopCancelPointer(DesktopPointerState& state, double timestamp)
{
    ShellTouchSet cancelled;
    AddAllFingers(state, cancelled);
    // Every touch is marked cancelled at its last location before the single delivery, so the
    // receiver finds none of them still in an earlier phase.
    for (uint32_t i = 0; i < cancelled.GetCount(); ++i)
    {
        ShellTouch* touch = cancelled.At(i);
        touch->Update(kShellTouchCancelled, touch->LocationInView(nullptr), timestamp);
    }
    ShellEvent event;
    AddAllFingers(state, event.GetAllTouches());
    ShellDeliverTouches(kShellTouchCancelled, cancelled, event);
    // Comes after the delivery, which still needs the touches. The tap history goes too, so the
    // next press counts as a first tap.
    ForgetAll(state);
}

void DesktopPointerTakeEvent(DesktopPointerState& state, const SDL_Event& event, double timestamp)
{
    switch (event.type)
    {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also makes mouse events from touches; without this test one screen finger would
            // arrive both as a mouse finger and as its own touch.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                return;
            if (event.type == SDL_MOUSEBUTTONDOWN)
                DesktopMouseDown(state, WindowPoint(event.button.x, event.button.y), ModifiersOf(SDL_GetModState()), timestamp);
            else
                DesktopMouseUp(state, WindowPoint(event.button.x, event.button.y), timestamp);
            return;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID)
                DesktopMouseMove(state, WindowPoint(event.motion.x, event.motion.y), ModifiersOf(SDL_GetModState()), timestamp);
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Key events only matter here for the second finger; typing is handled elsewhere, and
            // other keys are skipped.
            if (IsModifierKey(event.key.keysym.sym))
                DesktopModifiersChanged(state, ModifiersOf(event.key.keysym.mod), timestamp);
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            DesktopScreenFingerEvent(state, event.tfinger.touchId, event.tfinger.fingerId, ScreenFingerPhase(event.type),
                                     NormalizedPoint(event.tfinger.x, event.tfinger.y), timestamp);
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                DesktopCancelPointer(state, timestamp);
            return;
        default:
            return;
    }
}

void DesktopPointerTakeEvent(const SDL_Event& event)
{
    // The time comes from the kit's clock, not from SDL's event, so tap intervals are measured on
    // that clock.
    DesktopPointerTakeEvent(gDesktopPointer, event, ShellClockNow());
}

void ResetDesktopPointerForTests()
{
    ForgetAll(gDesktopPointer);
}
