#pragma once
// The native bodies of the managed XR module's internal calls.
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace XRBindings
{
// The receiver's native subsystem takes a weak handle on the argument as its
// managed wrapper; a detached receiver raises ArgumentNullException for "_quarn_self".
void IntegratedSubsystem_SetHandle(ScriptingObjectPtr self, ScriptingObjectPtr instance);
// Sends "xrSubsystemInfo" with the id only.
void SubsystemManager_ReportSingleSubsystemAnalytics(ScriptingStringPtr id);
// Hands the manager's descriptors to scripts (the manager is created if needed).
void SubsystemManager_StaticConstructScriptingClassMap();
} // namespace XRBindings
