#pragma once
// The window's pointer as the kit's touches. The left mouse button is one
// finger: it goes down, drags and goes up with the button. A press within
// 0.35 s of the previous release and 10 points of where that release was
// counts as one more tap. While the button is held, Ctrl adds a second
// finger mirrored through the touch view's centre (pinch and twist) and Alt
// a second finger on the same point (two-finger drag); letting the key go
// lifts that finger. Touch screen fingers are real touches of their own.
// Points are the touch view's, origin at the top left. Each change is one kit
// event that holds every finger down; it reaches the touch view through
// ShellDeliverTouches. Main thread.
#include <cstdint>
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/Utilities/dynamic_array.h"

union SDL_Event;

enum DesktopPointerModifier : uint32_t
{
    kDesktopPointerNoModifier = 0,
    kDesktopPointerCtrl = 1 << 0,
    kDesktopPointerAlt = 1 << 1,
};

constexpr double kDesktopTapInterval = 0.35;
constexpr double kDesktopTapDistance = 10.0;

struct DesktopScreenFinger
{
    int64_t device;
    int64_t finger;
    ShellTouch* touch;
};

struct DesktopPointerState
{
    // The left button's finger and the second finger of a modifier drag; null when up.
    ShellTouch* mouse = nullptr;
    ShellTouch* second = nullptr;
    // The modifier that placed the second finger.
    uint32_t secondModifier = kDesktopPointerNoModifier;
    // The last release of the button, for the tap count.
    bool released = false;
    double releaseTime = 0.0;
    ShellPoint releasePoint;
    int32_t tapCount = 0;
    // The touch screen's fingers, in the order they went down.
    dynamic_array<DesktopScreenFinger> screenFingers{kMemDefault};
};

// The button and the pointer moving with it. A press while the button's
// finger is still down (its release was lost) ends that finger first.
void DesktopMouseDown(DesktopPointerState& state, ShellPoint point, uint32_t modifiers, double timestamp);
// Nothing while the button is up.
void DesktopMouseMove(DesktopPointerState& state, ShellPoint point, uint32_t modifiers, double timestamp);
void DesktopMouseUp(DesktopPointerState& state, ShellPoint point, double timestamp);
// A modifier went down or up during a drag, without a move.
void DesktopModifiersChanged(DesktopPointerState& state, uint32_t modifiers, double timestamp);

// One touch screen finger: Began, Moved or Ended. A finger not down ignores
// Moved and Ended; a Began for a finger that is down moves it.
void DesktopScreenFingerEvent(DesktopPointerState& state, int64_t device, int64_t finger, int32_t phase, ShellPoint point,
                              double timestamp);

// Cancels every finger that is down (the window lost the focus) and forgets the taps.
void DesktopCancelPointer(DesktopPointerState& state, double timestamp);

// Translates one SDL event: button 1 and motion of the mouse (not the ones SDL
// makes from touches), Ctrl and Alt keys, finger events (their normalized
// position over the touch view's bounds) and the loss of focus. Window
// pixels are the main screen's points times its scale. Other events pass.
void DesktopPointerTakeEvent(DesktopPointerState& state, const SDL_Event& event, double timestamp);
// The window's own state, for the event pump.
void DesktopPointerTakeEvent(const SDL_Event& event);
// The window's fingers and taps forgotten, without events.
void ResetDesktopPointerForTests();
