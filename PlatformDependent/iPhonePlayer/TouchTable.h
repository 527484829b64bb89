#pragma once
// The state behind TouchInput.h, shared by the table and the mouse emulation.
#include <cstdint>
#include "Runtime/Input/Touch.h"

class ShellTouch;
class ShellTouchSet;
class ShellView;

struct TouchSlot
{
    Touch touch;
    // Retained; null: the slot is free.
    ShellTouch* object = nullptr;
    // The touch frame in which the slot last changed.
    uint32_t lastFrame = 0;
    // The kit's timestamp of the latest event, never negative.
    double timestamp = 0.0;
    // 0, or Ended / Cancelled waiting for the next frame.
    int32_t deferredPhase = 0;
};

// Screen pixels, origin at the bottom left, of a point in a view's points
// (origin at the top left).
Vector2f ViewPointToScreenPixels(double x, double y, const ShellView* view);
// The published entry, index < GetTouchCount().
const TouchSlot& GetPublishedTouchSlot(uint32_t index);
// After every publish: mouse buttons, position and GUI mouse events from the touches.
void EmulateMouseFromTouches();
// With the legacy input off: the changed touches as GUI mouse events.
void SendTouchesAsGuiEvents(const ShellTouchSet& touches);
void ResetMouseEmulation();
