/*
 * Forwards script calls to the native coroutine methods: each instance call turns the managed
 * `this` into its KavexBehaviour, converts its arguments and hands over to the matching start or
 * stop method. The release call has no `this` and goes straight to the record. No state is kept
 * here.
 */
#include "Runtime/Kavex/CoroutineInternalCalls.h"
#include "Runtime/Kavex/Coroutine.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace
{
// The native behaviour of the managed `this`; a disconnected one raises.
KavexBehaviour& BehaviourOf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<KavexBehaviour>(self).GetReference();
}
} // namespace

ScriptingObjectPtr KavexBehaviourStartCoroutineManaged(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                       ScriptingObjectPtr value)
{
    // Resolved before the name is converted, so a dead `this` raises before any string work is
    // done.
    KavexBehaviour& behaviour = BehaviourOf(self);
    ManagedStringArgument name(methodName);
    // The characters need to last only for this call: the converted string lives until the full
    // expression ends.
    return behaviour.StartCoroutineByName(name.ToCoreString().c_str(), value);
}

ScriptingObjectPtr KavexBehaviourStartCoroutineManaged2(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    return BehaviourOf(self).StartCoroutineByEnumerator(enumerator);
}

void KavexBehaviourStopCoroutineManaged(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    // The wrapper is reduced to its record here; one without a record becomes null, which
    // StopCoroutineRecord ignores.
    BehaviourOf(self).StopCoroutineRecord(Coroutine::FromWrapper(routine));
}

void KavexBehaviourStopCoroutineFromEnumeratorManaged(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    BehaviourOf(self).StopCoroutineByEnumerator(enumerator);
}

void KavexBehaviourStopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    KavexBehaviour& behaviour = BehaviourOf(self);
    ManagedStringArgument name(methodName);
    behaviour.StopCoroutineByName(name.ToCoreString().c_str());
}

void KavexBehaviourStopAllCoroutines(ScriptingObjectPtr self)
{
    BehaviourOf(self).StopAllCoroutines();
}

void CoroutineReleaseCoroutine(void* coroutine)
{
    Coroutine::ReleaseCoroutine(static_cast<Coroutine*>(coroutine));
}
