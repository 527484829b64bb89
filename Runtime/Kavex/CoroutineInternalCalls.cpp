#include "Runtime/Kavex/CoroutineInternalCalls.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Kavex/Coroutine.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"

namespace
{
// The native behaviour of the managed `this`; a disconnected one raises.
KavexBehaviour& Self(ScriptingObjectPtr self)
{
    Object* object = Scripting::GetCachedPtrFromScriptingWrapper(self);
    if (!object || !object->Is<KavexBehaviour>())
        Scripting::RaiseNullReferenceException();
    return *static_cast<KavexBehaviour*>(object);
}

core::string NameOf(ScriptingStringPtr name)
{
    return name ? Scripting::ScriptingStringToCoreString(name) : core::string();
}
} // namespace

ScriptingObjectPtr KavexBehaviourStartCoroutineManaged(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                       ScriptingObjectPtr value)
{
    KavexBehaviour& behaviour = Self(self);
    return behaviour.StartCoroutineByName(NameOf(methodName).c_str(), value);
}

ScriptingObjectPtr KavexBehaviourStartCoroutineManaged2(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    return Self(self).StartCoroutineByEnumerator(enumerator);
}

void KavexBehaviourStopCoroutineManaged(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    Self(self).StopCoroutineRecord(Coroutine::FromWrapper(routine));
}

void KavexBehaviourStopCoroutineFromEnumeratorManaged(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    Self(self).StopCoroutineByEnumerator(enumerator);
}

void KavexBehaviourStopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    KavexBehaviour& behaviour = Self(self);
    behaviour.StopCoroutineByName(NameOf(methodName).c_str());
}

void KavexBehaviourStopAllCoroutines(ScriptingObjectPtr self)
{
    Self(self).StopAllCoroutines();
}

void CoroutineReleaseCoroutine(void* coroutine)
{
    Coroutine::ReleaseCoroutine(static_cast<Coroutine*>(coroutine));
}
