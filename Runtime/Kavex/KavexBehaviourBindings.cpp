#include "Runtime/Kavex/KavexBehaviourBindings.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"

namespace
{
KavexBehaviour& NativeOf(ScriptingObjectPtr self)
{
    Object* object = Scripting::GetCachedPtrFromScriptingWrapper(self);
    if (!object || !object->IsDerivedFrom(KavexBehaviour::GetClassType()))
        Scripting::RaiseNullReferenceException();
    return *static_cast<KavexBehaviour*>(object);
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
    const Object* native = Scripting::GetCachedPtrFromScriptingWrapper(object);
    return native && native->GetInstanceID() != 0 && native->IsDerivedFrom(KavexBehaviour::GetClassType());
}
