#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Misc/PlatformLayer.h"

namespace
{
bool gPreciseStylusInputAllowed = true;
} // namespace

void InputInit() {}

void ResetTouchInput() {}

bool IsPreciseStylusInputAllowed() { return gPreciseStylusInputAllowed; }
void SetPreciseStylusInputAllowed(bool allowed) { gPreciseStylusInputAllowed = allowed; }

void EngineTouchesBegan(const ShellTouchSet*, const ShellEvent*) {}
void EngineTouchesMoved(const ShellTouchSet*, const ShellEvent*) {}
void EngineTouchesEnded(const ShellTouchSet*, const ShellEvent*) {}
void EngineTouchesCancelled(const ShellTouchSet*, const ShellEvent*) {}
