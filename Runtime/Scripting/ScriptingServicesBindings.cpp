#include "Runtime/Scripting/ScriptingServicesBindings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ScriptingDestroy.h"
#include "Runtime/Scripting/ScriptingFindObjects.h"
#include "Runtime/Scripting/ScriptingInvokeDelayed.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingScriptableObjects.h"
#include "Runtime/Scripting/ScriptingSendMessage.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"

namespace
{
// The native object of a managed `this` when it is of class T.
template <class T>
T& NativeThis(ScriptingObjectPtr self)
{
    Object* object = Scripting::GetCachedPtrFromScriptingWrapper(self);
    if (!object || !object->Is<T>())
        Scripting::RaiseNullReferenceException();
    return *static_cast<T*>(object);
}
} // namespace

bool ScriptingServicesBindings::GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                                                       int32_t)
{
    GameObject& gameObject = NativeThis<GameObject>(self);
    return Scripting::SendScriptingMessageString(gameObject, Scripting::ScriptingStringToCoreString(methodName), value);
}

void ScriptingServicesBindings::Object_Destroy(ScriptingObjectPtr object, float delay)
{
    Scripting::DestroyObjectFromScripting(Scripting::GetInstanceIDFromScriptingWrapper(object), delay);
}

void ScriptingServicesBindings::Object_DestroyImmediate(ScriptingObjectPtr object, bool allowDestroyingAssets)
{
    ScriptingExceptionPtr exception = nullptr;
    Scripting::DestroyObjectFromScriptingImmediate(Scripting::GetCachedPtrFromScriptingWrapper(object), allowDestroyingAssets, &exception);
    if (exception)
        Scripting::RaiseManagedException(exception);
}

ScriptingArrayPtr ScriptingServicesBindings::Object_FindObjectsOfType(ScriptingObjectPtr systemType)
{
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
    return Scripting::CreateScriptableObjectWithType(systemType, applyDefaultsAndReset);
}

void ScriptingServicesBindings::KavexBehaviour_InvokeDelayed(ScriptingObjectPtr self, ScriptingStringPtr methodName, float delay,
                                                             float repeatRate)
{
    KavexBehaviour& behaviour = NativeThis<KavexBehaviour>(self);
    const core::string name = Scripting::ScriptingStringToCoreString(methodName);
    Scripting::InvokeDelayed(behaviour, methodName ? name.c_str() : nullptr, delay, repeatRate);
}

void ScriptingServicesBindings::KavexBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    KavexBehaviour& behaviour = NativeThis<KavexBehaviour>(self);
    const core::string name = Scripting::ScriptingStringToCoreString(methodName);
    Scripting::CancelInvoke(behaviour, methodName ? name.c_str() : nullptr);
}

void ScriptingServicesBindings::KavexBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    Scripting::CancelInvokeAll(NativeThis<KavexBehaviour>(self));
}

bool ScriptingServicesBindings::KavexBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    KavexBehaviour& behaviour = NativeThis<KavexBehaviour>(self);
    const core::string name = Scripting::ScriptingStringToCoreString(methodName);
    return Scripting::IsInvoking(behaviour, methodName ? name.c_str() : nullptr);
}

bool ScriptingServicesBindings::KavexBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return Scripting::IsInvokingAll(NativeThis<KavexBehaviour>(self));
}
