#pragma once
// The managed classes and methods that the engine code of the input module calls, one slot each in
// this order, resolved in "QuarnEngine.InputModule.dll" once per scripting domain. Read slots
// through GetInputScriptingClasses every time: a domain set-up replaces the record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_INPUT_SCRIPTING_CLASSES(X) \
    X(NativeInputSystem_NotifyBeforeUpdate, Method, "QuarnEngineInternal.Input", "NativeInputSystem", "NotifyBeforeUpdate") \
    X(NativeInputSystem_NotifyDeviceDiscovered, Method, "QuarnEngineInternal.Input", "NativeInputSystem", "NotifyDeviceDiscovered") \
    X(NativeInputSystem_NotifyUpdate, Method, "QuarnEngineInternal.Input", "NativeInputSystem", "NotifyUpdate") \
    X(NativeInputSystem_ShouldRunUpdate, Method, "QuarnEngineInternal.Input", "NativeInputSystem", "ShouldRunUpdate")

struct InputScriptingClasses
{
    QUARN_INPUT_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(Input)

// Invokers: slot, target, result, parameters, arguments. Each takes a last
// exception out-parameter: given, the exception lands there unlogged; null,
// it is logged. A null slot makes no call and gives the empty result.
#define QUARN_INPUT_SCRIPTING_INVOKERS(X) \
    X(NativeInputSystem_NotifyBeforeUpdate, Static, None, (ScriptingEnumValue updateType), (updateType)) \
    X(NativeInputSystem_NotifyDeviceDiscovered, Static, None, (int32_t deviceId, const char* descriptor), (deviceId, descriptor)) \
    X(NativeInputSystem_NotifyUpdate, Static, None, (ScriptingEnumValue updateType, ScriptingPointerValue eventBuffer), (updateType, eventBuffer)) \
    X(NativeInputSystem_ShouldRunUpdate, Static, BoolRef, (ScriptingEnumValue updateType, bool* result), (updateType, result))

namespace InputScriptingInvokers
{
QUARN_INPUT_SCRIPTING_INVOKERS(QUARN_DECLARE_SCRIPTING_INVOKER)
}
