#pragma once
// The XR registry's calls into the managed XR module: static methods of its
// registry-mirror classes, made only while scripting is up and skipped when
// the managed module or the method is not in the build.
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

inline constexpr const char* kXRManagedAssembly = "QuarnEngine.XRModule.dll";

// A static method without arguments of a class of namespace "QuarnEngine".
void NotifyXRScripts(const char* className, const char* methodName);
// A static method taking (native pointer, a new managed object of the
// managed class, "Namespace.Class"); nothing when that class is absent.
void NotifyXRScriptsWithObject(const char* className, const char* methodName, void* native, const char* managedClass);

// A static method taking one bool of a class of the given namespace.
void NotifyXRScriptsWithBool(const char* nameSpace, const char* className, const char* methodName, bool value);

// Tests: every call is handed to the recorder (whether or not scripting is up) instead.
using XRScriptNotificationRecorder = void (*)(const char* className, const char* methodName, void* native, const char* managedClass);
void SetXRScriptNotificationRecorderForTests(XRScriptNotificationRecorder recorder);
