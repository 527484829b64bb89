// The on-screen keyboard as the engine reaches it. No keyboard view exists
// yet, so showing it and taking its focus do nothing.
#include "Runtime/Misc/PlatformLayer.h"

void KeyboardShell_Show() {}

void KeyboardShell_LoseFocus() {}
