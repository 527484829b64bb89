#pragma once
// The press and release steps the concrete pointer modules share: a touch's
// press and lift, and the loop over the frame's touches.
#include "managed/ui/events/PointerInputModule.h"

namespace QuarnEngine::UI::PointerPress
{
// The engine's unscaled time, the clock of clicks and of navigation repeats.
float UnscaledTime();
// The press of a finger or a button over G; a touch also enters G here.
void Press(PointerInputModule* module, PointerEventData* pointer, GameObject* g, bool enterOnPress);
// Up, then the click when the press is still eligible (else a drop), then the drag's end.
void Release(PointerEventData* pointer, GameObject* g);
// A touch's press and lift; the pointer becomes the module's last handled one.
void TouchPress(PointerInputModule* module, PointerEventData* pointer, bool pressed, bool released, PointerEventData** lastHandled);
// Every touch but the indirect ones, pressed, moved, dragged and dropped when
// lifted; true when there were touches.
bool ProcessTouches(PointerInputModule* module, PointerEventData** lastHandled);
} // namespace QuarnEngine::UI::PointerPress
