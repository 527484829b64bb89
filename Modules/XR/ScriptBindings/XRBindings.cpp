/*
 * Forwards the managed XR module's calls to the native subsystem, the analytics report and the
 * subsystem manager, turning script arguments into native ones on the way.
 */
#include "Modules/XR/ScriptBindings/XRBindings.h"
#include "Modules/XR/XRSubsystem.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

void XRBindings::IntegratedSubsystem_SetHandle(ScriptingObjectPtr self, ScriptingObjectPtr instance)
{
    Scripting::GetNativePtrSelf<XRSubsystem>(self).SetManagedWrapper(instance, true);
}

void XRBindings::SubsystemManager_ReportSingleSubsystemAnalytics(ScriptingStringPtr id)
{
    // The native copy must outlive the call below, which gets a pointer into it.
    const core::string text = Scripting::ScriptingStringToCoreString(id);
    ReportSingleSubsystemInfo(text.c_str());
}

void XRBindings::SubsystemManager_StaticConstructScriptingClassMap()
{
    GetXRSubsystemManager().PublishDescriptorsToScripts();
}
