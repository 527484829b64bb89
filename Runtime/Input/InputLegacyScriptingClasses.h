#pragma once
// The managed classes and methods that the engine code of the legacy input module calls, one slot
// each in this order, resolved in "QuarnEngine.InputLegacyModule.dll" once per scripting domain.
// Read slots through GetInputLegacyScriptingClasses every time: a domain set-up replaces the
// record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_INPUT_LEGACY_SCRIPTING_CLASSES(X) \
    X(SendMouseEvents_DoSendMouseEvents, Method, "QuarnEngine", "SendMouseEvents", "DoSendMouseEvents") \
    X(SendMouseEvents_SetMouseMoved, Method, "QuarnEngine", "SendMouseEvents", "SetMouseMoved")

struct InputLegacyScriptingClasses
{
    QUARN_INPUT_LEGACY_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(InputLegacy)

// Invokers: slot, target, result, parameters, arguments. Each takes a last
// exception out-parameter: given, the exception lands there unlogged; null,
// it is logged. A null slot makes no call and gives the empty result.
#define QUARN_INPUT_LEGACY_SCRIPTING_INVOKERS(X) \
    X(SendMouseEvents_DoSendMouseEvents, Static, None, (int32_t skipRTCameras), (skipRTCameras)) \
    X(SendMouseEvents_SetMouseMoved, Static, None, (), ())

namespace InputLegacyScriptingInvokers
{
QUARN_INPUT_LEGACY_SCRIPTING_INVOKERS(QUARN_DECLARE_SCRIPTING_INVOKER)
}
