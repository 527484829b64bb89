#include "PlatformDependent/iPhonePlayer/ScriptControls.h"
#include "Runtime/Scripting/ScriptingGetComponent.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"

namespace
{
const char* const kUIAssembly = "QuarnEngine.UI.dll";
const char* const kUINamespace = "QuarnEngine.UI";

// The control of that UI class on the active object at the path, or null.
// The path's search passes inactive objects below its first two names; a
// control on one, or under one, is not there for the player either.
ScriptingObjectPtr FindControl(const char* path, const char* className)
{
    Transform* transform = FindActiveGameObject(path);
    if (!transform || !transform->GetGameObject().IsActive())
        return nullptr;
    ScriptingClassPtr klass = Scripting::GetClassFromImage(kUIAssembly, kUINamespace, className);
    if (!klass)
        return nullptr;
    return ScriptingGetComponentFastPath(transform->GetGameObject(), Scripting::ClassToSystemType(klass));
}

// The instance method of that name the object's class has or inherits (the
// most derived one, so overrides answer).
ScriptingInvocation MethodCall(ScriptingObjectPtr target, const char* name)
{
    ScriptingMethodPtr method =
        Scripting::FindMethodInHierarchy(Scripting::GetObjectClass(target), name, kScriptingSearchInstanceOnly);
    return ScriptingInvocation(target, method);
}
} // namespace

ShellControlResult EngineClickControl(const char* path)
{
    ScriptingObjectPtr button = FindControl(path, "Button");
    if (!button)
        return ShellControlResult::kNotFound;
    if (!MethodCall(button, "get_enabled").InvokeBool() || !MethodCall(button, "IsInteractable").InvokeBool())
        return ShellControlResult::kNotInteractable;
    ScriptingObjectPtr onClick = MethodCall(button, "get_onClick").Invoke();
    if (onClick)
        MethodCall(onClick, "Invoke").Invoke();
    return ShellControlResult::kDone;
}

ShellControlResult EngineSlideControl(const char* path, float value)
{
    ScriptingObjectPtr slider = FindControl(path, "Slider");
    if (!slider)
        return ShellControlResult::kNotFound;
    ScriptingInvocation setValue = MethodCall(slider, "set_value");
    setValue.Arguments().AddFloat(value);
    setValue.Invoke();
    return ShellControlResult::kDone;
}
