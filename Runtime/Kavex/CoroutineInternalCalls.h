#pragma once
// The native bodies of the coroutine internal calls of QuarnEngine.KavexBehaviour
// and QuarnEngine.Coroutine. The managed `this` comes first; one whose native
// behaviour is gone raises NullReferenceException.
#include "Runtime/Core/ScriptingTypes.h"

// "StartCoroutineManaged(System.String,System.Object)"
ScriptingObjectPtr KavexBehaviourStartCoroutineManaged(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                       ScriptingObjectPtr value);
// "StartCoroutineManaged2(System.Collections.IEnumerator)"
ScriptingObjectPtr KavexBehaviourStartCoroutineManaged2(ScriptingObjectPtr self, ScriptingObjectPtr enumerator);
// "StopCoroutineManaged(QuarnEngine.Coroutine)"
void KavexBehaviourStopCoroutineManaged(ScriptingObjectPtr self, ScriptingObjectPtr routine);
// "StopCoroutineFromEnumeratorManaged(System.Collections.IEnumerator)"
void KavexBehaviourStopCoroutineFromEnumeratorManaged(ScriptingObjectPtr self, ScriptingObjectPtr enumerator);
// "StopCoroutine(System.String)"
void KavexBehaviourStopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName);
// "StopAllCoroutines()"
void KavexBehaviourStopAllCoroutines(ScriptingObjectPtr self);
// "QuarnEngine.Coroutine::ReleaseCoroutine(System.IntPtr)": the wrapper's finaliser.
void CoroutineReleaseCoroutine(void* coroutine);
