#include "PlatformDependent/iPhonePlayer/ScriptControls.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingGetComponent.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

namespace
{
const char* const kUIAssembly = "QuarnEngine.UI.dll";
const char* const kUINamespace = "QuarnEngine.UI";
const char* const kEventsNamespace = "QuarnEngine.EventSystems";

// The control of that UI class on the active object at the path, or null.
// The path's search passes inactive objects below its first two names; a
// control on one, or under one, is not there for the player either.
ScriptingObjectPtr FindControl(const char* path, const char* className, Transform** found = nullptr)
{
    Transform* transform = FindActiveGameObject(path);
    if (!transform || !transform->GetGameObject().IsActive())
        return nullptr;
    if (found)
        *found = transform;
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
// The nearest object from `hit` up that handles clicks, as the input module
// finds the one a press and release at a point click.
GameObject* ClickHandlerAbove(GameObject* hit)
{
    ScriptingClassPtr handler = Scripting::GetClassFromImage(kUIAssembly, kEventsNamespace, "IPointerClickHandler");
    if (!handler)
        return nullptr;
    ScriptingObjectPtr handlerType = Scripting::ClassToSystemType(handler);
    for (Transform* at = hit ? hit->GetTransformPtr() : nullptr; at; at = at->GetParent())
        if (ScriptingGetComponentFastPath(at->GetGameObject(), handlerType))
            return &at->GetGameObject();
    return nullptr;
}

// The object a tap at the screen point would click: the first UI hit there
// (the event system's raycast, in its own order) and its click handler.
// Null when nothing there takes a click.
GameObject* ClickTargetAt(const Vector2f& point)
{
    ScriptingClassPtr systemClass = Scripting::GetClassFromImage(kUIAssembly, kUINamespace, "EventSystem");
    ScriptingClassPtr dataClass = Scripting::GetClassFromImage(kUIAssembly, kUINamespace, "PointerEventData");
    ScriptingClassPtr moduleClass = Scripting::GetClassFromImage(kUIAssembly, kEventsNamespace, "BaseInputModule");
    if (!systemClass || !dataClass || !moduleClass)
        return nullptr;
    ScriptingObjectPtr system = ScriptingInvocation(systemClass, "get_current").Invoke();
    ScriptingObjectPtr module = system ? MethodCall(system, "get_currentInputModule").Invoke() : nullptr;
    ScriptingFieldPtr cacheField = Scripting::GetFieldFromName(moduleClass, "m_RaycastResultCache");
    if (!module || !cacheField)
        return nullptr;
    // The module's own scratch list of hits, empty between its passes.
    ScriptingObjectPtr hits = *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(module) + Scripting::GetFieldOffset(cacheField));
    ScriptingObjectPtr data = Scripting::NewObject(dataClass);
    if (!hits || !data)
        return nullptr;
    ScriptingInvocation construct(data, Scripting::GetMethodWithArgCount(dataClass, ".ctor", 1));
    construct.Arguments().AddObject(system);
    construct.Invoke();
    ScriptingInvocation setPosition(data, "set_position");
    setPosition.Arguments().AddStruct(&point);
    setPosition.Invoke();
    ScriptingInvocation raycast(system, "RaycastAll");
    raycast.Arguments().AddObject(data);
    raycast.Arguments().AddObject(hits);
    raycast.Invoke();
    ScriptingInvocation first(moduleClass, "FindFirstRaycast");
    first.Arguments().AddObject(hits);
    ScriptingObjectPtr boxed = first.Invoke();
    MethodCall(hits, "Clear").Invoke();
    // A hit's first member is its game object's wrapper.
    ScriptingObjectPtr hitObject = boxed ? *static_cast<ScriptingObjectPtr*>(Scripting::UnboxObject(boxed)) : nullptr;
    Object* hit = hitObject ? Scripting::GetCachedPtrFromScriptingWrapper(hitObject) : nullptr;
    return ClickHandlerAbove(dynamic_cast<GameObject*>(hit));
}

// The centre of the control's rect in screen pixels: the root canvases draw
// over the screen, one world unit a pixel.
Vector2f DrawnCentre(Transform* transform)
{
    RectTransform* rect = dynamic_cast<RectTransform*>(transform);
    if (!rect)
        return Vector2f(-1.0f, -1.0f);
    const Rectf local = rect->GetRect();
    const Vector3f world = rect->TransformPoint(Vector3f(local.x + 0.5f * local.width, local.y + 0.5f * local.height, 0.0f));
    return Vector2f(world.x, world.y);
}
} // namespace

ShellControlResult EngineClickControl(const char* path)
{
    Transform* transform = nullptr;
    ScriptingObjectPtr button = FindControl(path, "Button", &transform);
    if (!button)
        return ShellControlResult::kNotFound;
    if (!MethodCall(button, "get_enabled").InvokeBool() || !MethodCall(button, "IsInteractable").InvokeBool())
        return ShellControlResult::kNotInteractable;
    // As a tap where the button is drawn: a lock, a panel or a mask over it
    // takes the tap, and the button is not clicked.
    if (ClickTargetAt(DrawnCentre(transform)) != &transform->GetGameObject())
        return ShellControlResult::kNotReached;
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
