#include "Runtime/Misc/DeferredUIRequests.h"
#include "PlatformDependent/iPhonePlayer/DeferredPlayerEvents.h"
#include "Runtime/Input/PlatformLayer.h"

void ApplyDeferredUIRequests()
{
    if (!IsKeyboardShowRequested())
        return;
    KeyboardShell_Show();
    ClearKeyboardShowRequest();
}
