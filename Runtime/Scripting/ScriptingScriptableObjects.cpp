#include "Runtime/Scripting/ScriptingScriptableObjects.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Scripting/Scripting";

// The script asset of the class: the one in the manager's list, else one made
// for it at run time. Null without a scripting manager.
KavexScript* ScriptForClass(ScriptingClassPtr klass)
{
    KavexManager* manager = static_cast<KavexManager*>(GetScriptingManager());
    if (!manager)
        return nullptr;
    if (KavexScript* script = FindScriptByClass(manager->GetScriptList(), klass))
        return script;
    return CreateKavexScriptForClass(klass);
}

// Binds the class to the behaviour's script reference: a new managed instance
// when none is given, else the given object.
void BindClass(KavexBehaviour& behaviour, ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    KavexScript* script = ScriptForClass(klass);
    ManagedKavexBehaviourRef& reference = behaviour.GetScriptRef();
    if (!existing)
    {
        if (script)
            behaviour.SetScript(script);
        else
            reference.Rebuild(behaviour, klass, nullptr);
        return;
    }
    // Without a class the rebuild takes the script's cache and makes no instance.
    reference.ScriptInstanceIDForTransfer() = script ? script->GetInstanceID() : 0;
    reference.Rebuild(behaviour, nullptr, script);
    Scripting::ConnectScriptingWrapperToObject(existing, &behaviour);
}
} // namespace

ScriptingObjectPtr Scripting::CreateScriptableObjectWithType(ScriptingObjectPtr systemType, bool applyDefaults)
{
    ScriptingClassPtr klass = systemType ? Scripting::ClassFromSystemType(systemType) : nullptr;
    if (!klass)
        return nullptr;
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    if (!behaviour)
        return nullptr;
    const int32_t id = behaviour->GetInstanceID();
    BindClass(*behaviour, klass, nullptr);
    // A native object without its managed instance would be unreachable from scripts.
    if (!behaviour->GetInstance())
    {
        DestroySingleObject(behaviour);
        return nullptr;
    }
    if (applyDefaults)
    {
        behaviour->ResetAndAwake(true);
        // Awake may destroy the object it belongs to.
        if (Object::IDToPointer(id) != behaviour)
            return nullptr;
    }
    return behaviour->GetInstance();
}

void Scripting::CreateScriptableObjectFromManaged(ScriptingObjectPtr object)
{
    if (!object || Scripting::GetCachedPtrFromScriptingWrapper(object))
        return;
    ScriptingClassPtr klass = Scripting::GetObjectClass(object);
    const char* nameSpace = Scripting::GetClassNamespace(klass);
    const char* name = Scripting::GetClassName(klass);
    if (!nameSpace)
        nameSpace = "";
    const core::string text = Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                                     nameSpace, nameSpace[0] ? "." : "", name, name);
    SubmitLogEntry(MakeLogEntry(text.c_str(), kLogModeWarningWithFileLine, kSourceFile, __LINE__));

    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    if (!behaviour)
        return;
    BindClass(*behaviour, klass, object);
    behaviour->ResetAndAwake(true);
}
