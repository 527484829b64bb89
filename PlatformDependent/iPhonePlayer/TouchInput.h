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
