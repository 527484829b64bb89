/*
 * Turns a native event into a call on the instance's managed object. The target method is looked
 * up by name on each raise, and a missing piece on the way ends the call quietly. A recorder, when
 * set, receives the event before scripting is touched at all.
 */
#include "Modules/XR/Subsystems/XRKindEvents.h"
#include <cstring>
#include "Modules/XR/XRScriptNotifications.h"
#include "Modules/XR/XRSubsystem.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
XRKindEventRecorder gKindEventRecorder = nullptr;
}

void RaiseXRKindEvent(XRSubsystem& instance, const char* methodName, std::initializer_list<XRKindEventArgument> arguments)
{
    if (gKindEventRecorder)
    {
        gKindEventRecorder(instance, methodName, arguments.begin(), arguments.size());
        return;
    }
    if (!GetScriptingManager())
        return;
    ScriptingObjectPtr wrapper = instance.GetManagedWrapper();
    const char* managedClass = instance.GetManagedClass();
    // The name splits at its last dot: "A.B.C" gives namespace "A.B" and class "C".
    const char* dot = managedClass ? std::strrchr(managedClass, '.') : nullptr;
    if (!wrapper || !dot)
        return;
    const core::string nameSpace(managedClass, static_cast<core::string::size_type>(dot - managedClass), kMemTempAlloc);
    ScriptingMethodPtr method = CommonScriptingClasses::GetMethod(kXRManagedAssembly, nameSpace.c_str(), dot + 1, methodName);
    if (!method)
        return;
    // The raisers are instance methods of the wrapper's class; records go by value.
    ScriptingInvocation invocation(wrapper, method);
    // Arguments are added in list order, which therefore has to match the managed method's
    // parameters.
    for (const XRKindEventArgument& argument : arguments)
    {
        if (argument.kind == XRKindEventArgument::kPointer)
            invocation.Arguments().AddStruct(argument.pointer);
        else
            invocation.Arguments().AddInt(argument.value);
    }
    // An exception from the handler is logged here and goes no further, so the raiser carries on,
    // for instance with the remaining points of a report.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    if (exception)
        Scripting::LogException(exception, 0);
}

void SetXRKindEventRecorderForTests(XRKindEventRecorder recorder)
{
    gKindEventRecorder = recorder;
}
