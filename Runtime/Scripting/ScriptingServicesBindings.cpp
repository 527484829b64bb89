/*
 * Connects the script API's calls to the scripting services, mostly by converting arguments and
 * forwarding. Methods that need a native this get it through NativeThis, which raises when there
 * is none; the destroy calls take the pointer with GetPtr instead and pass a missing object on as
 * 0 or null. Where a service reports a managed exception through a pointer, the call runs inside
 * WithExceptionSlot, which supplies it.
 */
#include "Runtime/Scripting/ScriptingServicesBindings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingDestroy.h"
#include "Runtime/Scripting/ScriptingExceptionSlot.h"
#include "Runtime/Scripting/ScriptingFindObjects.h"
#include "Runtime/Scripting/ScriptingInvokeDelayed.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingScriptableObjects.h"
#include "Runtime/Scripting/ScriptingSendMessage.h"

namespace
{
// The native object of a managed `this`; a disconnected one raises.
template <class T>
T& NativeThis(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<T>(self).GetReference();
}
} // namespace

bool ScriptingServicesBindings::GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                                                       int32_t)
{
    // self is resolved before the name is converted, so a disconnected game object raises before
    // the string is touched.
    GameObject& gameObject = NativeThis<GameObject>(self);
    ManagedStringArgument name(methodName);
    return Scripting::SendScriptingMessageString(gameObject, name.ToCoreString(), value);
}

void ScriptingServicesBindings::Object_Destroy(ScriptingObjectPtr object, float delay)
{
    // The service takes an id, not a pointer; a null or disconnected object goes in as id 0.
    const Object* native = ScriptingObjectOfType<Object>(object).GetPtr();
    Scripting::DestroyObjectFromScripting(native ? native->GetInstanceID() : 0, delay);
}

void ScriptingServicesBindings::Object_DestroyImmediate(ScriptingObjectPtr object, bool allowDestroyingAssets)
{
    // Unlike Object_Destroy, this passes the pointer itself, null included, and hands the service
    // a place to report a managed exception.
    Scripting::WithExceptionSlot([&](ScriptingExceptionPtr* exception) {
        Scripting::DestroyObjectFromScriptingImmediate(ScriptingObjectOfType<Object>(object).GetPtr(), allowDestroyingAssets,
                                                       exception);
    });
}

ScriptingArrayPtr ScriptingServicesBindings::Object_FindObjectsOfType(ScriptingObjectPtr systemType)
{
    // Same search as Resources_FindObjectsOfTypeAll, but with the flag for active objects only.
    return Scripting::FindAllObjectsOfType(systemType, Scripting::kFindObjectsActiveOnly);
}

ScriptingArrayPtr ScriptingServicesBindings::Resources_FindObjectsOfTypeAll(ScriptingObjectPtr systemType)
{
    return Scripting::FindAllObjectsOfType(systemType, Scripting::kFindObjectsAll);
}

void ScriptingServicesBindings::ScriptableObject_CreateScriptableObject(ScriptingObjectPtr self)
{
    Scripting::CreateScriptableObjectFromManaged(self);
}

ScriptingObjectPtr ScriptingServicesBindings::ScriptableObject_CreateScriptableObjectInstanceFromType(ScriptingObjectPtr systemType,
                                                                                                      bool applyDefaultsAndReset)
{
    // With applyDefaultsAndReset the result is also null when the object's own awake destroyed it.
    return Scripting::CreateScriptableObjectWithType(systemType, applyDefaultsAndReset);
}

void ScriptingServicesBindings::KavexBehaviour_InvokeDelayed(ScriptingObjectPtr self, ScriptingStringPtr methodName, float delay,
                                                             float repeatRate)
{
    KavexBehaviour& behaviour = NativeThis<KavexBehaviour>(self);
    // The C string is obtained from this local, which therefore has to stay in scope until the
    // service returns.
    ManagedStringArgument name(methodName);
    Scripting::InvokeDelayed(behaviour, name.ToCStringOrNull(), delay, repeatRate);
}

void ScriptingServicesBindings::KavexBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    KavexBehaviour& behaviour = NativeThis<KavexBehaviour>(self);
    ManagedStringArgument name(methodName);
    Scripting::CancelInvoke(behaviour, name.ToCStringOrNull());
}

void ScriptingServicesBindings::KavexBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    Scripting::CancelInvokeAll(NativeThis<KavexBehaviour>(self));
}

bool ScriptingServicesBindings::KavexBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    KavexBehaviour& behaviour = NativeThis<KavexBehaviour>(self);
    ManagedStringArgument name(methodName);
    // The answer concerns one method name on this behaviour; KavexBehaviour_Internal_IsInvokingAll
    // asks without a name.
    return Scripting::IsInvoking(behaviour, name.ToCStringOrNull());
}

bool ScriptingServicesBindings::KavexBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return Scripting::IsInvokingAll(NativeThis<KavexBehaviour>(self));
}

ScriptingArrayPtr ScriptingServicesBindings::NoAllocHelpers_ExtractArrayFromList(ScriptingObjectPtr list)
{
    // WithExceptionSlot returns what the lambda returns, so the array comes back through it.
    return Scripting::WithExceptionSlot(
        [&](ScriptingExceptionPtr* exception) { return Scripting::ExtractArrayFromList(list, exception); });
}
