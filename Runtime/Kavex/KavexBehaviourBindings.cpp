/*
 * Forwards calls from managed code to the native behaviour behind the wrapper; nothing is kept
 * between calls.
 */
#include "Runtime/Kavex/KavexBehaviourBindings.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
KavexBehaviour& NativeOf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<KavexBehaviour>(self).GetReference();
}
} // namespace

bool KavexBehaviourGetUseGUILayout(ScriptingObjectPtr self)
{
    return NativeOf(self).GetUseGUILayout();
}

void KavexBehaviourSetUseGUILayout(ScriptingObjectPtr self, bool value)
{
    NativeOf(self).SetUseGUILayout(value);
}

bool KavexBehaviourIsObjectKavexBehaviour(ScriptingObjectPtr object)
{
    // Uses GetPtr where the instance calls use GetReference, because a null or destroyed object is
    // an ordinary question here and has to give false, not an exception.
    const Object* native = ScriptingObjectOfType<Object>(object).GetPtr();
    return native && native->GetInstanceID() != 0 && native->IsDerivedFrom(KavexBehaviour::GetClassType());
}

ScriptingStringPtr KavexBehaviourGetScriptClassName(ScriptingObjectPtr self)
{
    const core::string name = NativeOf(self).GetScriptRef().GetScriptClassName();
    return Scripting::NewStringWithLength(name.c_str(), name.size());
}
