/*
 * Turns a pending show request into one keyboard call, then clears the request.
 */
#include "Runtime/Misc/DeferredUIRequests.h"
#include "Runtime/Input/DeferredPlayerEvents.h"
#include "Runtime/Input/PlatformLayer.h"

void ApplyDeferredUIRequests()
{
    if (!IsKeyboardShowRequested())
        return;
    KeyboardShell_Show();
    ClearKeyboardShowRequest();
}
