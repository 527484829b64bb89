#pragma once
// The platform's touch input. Until it exists nothing is read or published.
// (ResetTouchInput is declared with the engine's platform seams,
// Runtime/Misc/PlatformLayer.h.)

// Starts input: the input-system back end or the input manager's touches.
void InputInit();

// Whether a stylus touch's precise location, azimuth and altitude are read
// (else it is read like a finger); the shell clears it before the
// application starts.
bool IsPreciseStylusInputAllowed();
void SetPreciseStylusInputAllowed(bool allowed);

class ShellEvent;
class ShellTouchSet;

// The main view's touches of one phase with their event, as the kit gave
// them; dropped until the touch table exists.
void EngineTouchesBegan(const ShellTouchSet* touches, const ShellEvent* event);
void EngineTouchesMoved(const ShellTouchSet* touches, const ShellEvent* event);
void EngineTouchesEnded(const ShellTouchSet* touches, const ShellEvent* event);
void EngineTouchesCancelled(const ShellTouchSet* touches, const ShellEvent* event);
