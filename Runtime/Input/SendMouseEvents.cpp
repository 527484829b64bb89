#include "Runtime/Input/SendMouseEvents.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/BuildSettings.h"
#include "artifacts/iOS/codegenerator/InputLegacyScriptingClasses.h"

namespace
{
MouseEventsHook gMouseEventsHook = nullptr;
// The dispatch's mode argument: mouse events of the current frame.
constexpr int32_t kSendMouseEventsMode = 1;
} // namespace

void SetMouseEventsHook(MouseEventsHook hook)
{
    gMouseEventsHook = hook;
}

MouseEventsHook GetMouseEventsHook()
{
    return gMouseEventsHook;
}

void RunMouseEventsHook()
{
    if (gMouseEventsHook)
        gMouseEventsHook();
}

void SendMouseEventsIfUsed()
{
    if (!IsWorldPlaying())
        return;
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (!settings || !settings->UsesOnMouseEvents())
        return;
    // The table's invoker: no lookup by name per frame; a missing slot makes no call.
    InputLegacyScriptingInvokers::SendMouseEvents_DoSendMouseEvents(kSendMouseEventsMode);
}

void ResetMouseEventsHookForTests()
{
    gMouseEventsHook = nullptr;
}
