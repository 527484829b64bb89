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
