#include "Runtime/Input/SendMouseEvents.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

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
    ScriptingMethodPtr method = CommonScriptingClasses::GetMethod("QuarnEngine.InputLegacyModule.dll", "QuarnEngine",
                                                                  "SendMouseEvents", "DoSendMouseEvents");
    if (!method)
        return;
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddInt(kSendMouseEventsMode);
    invocation.InvokeChecked();
}

void ResetMouseEventsHookForTests()
{
    gMouseEventsHook = nullptr;
}
