/*
 * Carries events from native XR code to static methods of managed classes, looking each method up
 * by name and invoking it. Each Notify function first offers the call to gRecorder; when a
 * recorder is set, it gets the arguments and no managed lookup follows. Otherwise a missing piece,
 * such as scripting being down or an unknown method or class, ends the call quietly, with nothing
 * reported to the caller.
 */
#include "Modules/XR/XRScriptNotifications.h"
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
constexpr const char* kRegistryNamespace = "QuarnEngine";

XRScriptNotificationRecorder gRecorder = nullptr;

// The method when scripting is up and the managed module has it; else null, silently.
ScriptingMethodPtr FindMethod(const char* className, const char* methodName)
{
    if (!GetScriptingManager())
        return nullptr;
    return CommonScriptingClasses::GetMethod(kXRManagedAssembly, kRegistryNamespace, className, methodName);
}
} // namespace

void NotifyXRScripts(const char* className, const char* methodName)
{
    if (gRecorder)
    {
        gRecorder(className, methodName, nullptr, nullptr);
        return;
    }
    ScriptingMethodPtr method = FindMethod(className, methodName);
    if (!method)
        return;
    ScriptingInvocation invocation(method);
    invocation.Invoke();
}

void NotifyXRScriptsWithObject(const char* className, const char* methodName, void* native, const char* managedClass)
{
    if (gRecorder)
    {
        gRecorder(className, methodName, native, managedClass);
        return;
    }
    ScriptingMethodPtr method = FindMethod(className, methodName);
    if (!method || !managedClass)
        return;
    // "Namespace.Class": the namespace is everything before the last dot.
    const char* dot = std::strrchr(managedClass, '.');
    if (!dot)
        return;
    // For "A.B.C" the dot is at index 3, so the namespace is "A.B" and dot + 1 gives the class
    // "C".
    const core::string nameSpace(managedClass, static_cast<core::string::size_type>(dot - managedClass), kMemTempAlloc);
    ScriptingClassPtr klass = CommonScriptingClasses::GetClass(kXRManagedAssembly, nameSpace.c_str(), dot + 1);
    if (!klass)
        return;
    // The object is made only after method and class are found, so a skipped call allocates no
    // managed object.
    ScriptingObjectPtr object = Scripting::NewObject(klass);
    if (!object)
        return;
    ScriptingInvocation invocation(method);
    // The order must match the managed signature: pointer first, then object.
    invocation.Arguments().AddPointer(native);
    invocation.Arguments().AddObject(object);
    invocation.Invoke();
}

void NotifyXRScriptsWithBool(const char* nameSpace, const char* className, const char* methodName, bool value)
{
    // The namespace takes the recorder's managedClass slot, since the callback has no parameter of
    // its own for it.
    if (gRecorder)
    {
        // The value travels as the native pointer: null for false.
        gRecorder(className, methodName, value ? reinterpret_cast<void*>(uintptr_t{1}) : nullptr, nameSpace);
        return;
    }
    if (!GetScriptingManager())
        return;
    ScriptingMethodPtr method = CommonScriptingClasses::GetMethod(kXRManagedAssembly, nameSpace, className, methodName);
    if (!method)
        return;
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddBoolean(value);
    invocation.Invoke();
}

void SetXRScriptNotificationRecorderForTests(XRScriptNotificationRecorder recorder)
{
    gRecorder = recorder;
}
