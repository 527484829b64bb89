#pragma once
// The managed classes and methods that the engine code of the VR module calls, one slot each in
// this order, resolved in "QuarnEngine.VRModule.dll" once per scripting domain. Read slots through
// GetVRScriptingClasses every time: a domain set-up replaces the record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_VR_SCRIPTING_CLASSES(X) \
    X(XRDevice_InvokeDeviceLoaded, Method, "QuarnEngine.XR", "XRDevice", "InvokeDeviceLoaded")

struct VRScriptingClasses
{
    QUARN_VR_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(VR)
