#include "Runtime/Kavex/CoroutineInternalCalls.h"
#include "Runtime/Kavex/Coroutine.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace
{
// The native behaviour of the managed `this`; a disconnected one raises.
KavexBehaviour& Self(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<KavexBehaviour>(self).GetReference();
}
} // namespace

ScriptingObjectPtr KavexBehaviourStartCoroutineManaged(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                       ScriptingObjectPtr value)
{
    KavexBehaviour& behaviour = Self(self);
    ManagedStringArgument name(methodName);
    return behaviour.StartCoroutineByName(name.ToCoreString().c_str(), value);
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
    ManagedStringArgument name(methodName);
    behaviour.StopCoroutineByName(name.ToCoreString().c_str());
}

void KavexBehaviourStopAllCoroutines(ScriptingObjectPtr self)
{
    Self(self).StopAllCoroutines();
}

void CoroutineReleaseCoroutine(void* coroutine)
{
    Coroutine::ReleaseCoroutine(static_cast<Coroutine*>(coroutine));
}
