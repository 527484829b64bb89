#include "Runtime/Scripting/ScriptingScriptableObjects.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Scripting/Scripting";

KavexScript* FindScriptForClass(ScriptingClassPtr klass)
{
    KavexManager* manager = static_cast<KavexManager*>(GetScriptingManager());
    return manager ? FindScriptByClass(manager->GetScriptList(), klass) : nullptr;
}

// A new managed instance of the class for the behaviour, through the class's
// script asset when the manager lists one.
void CreateInstance(KavexBehaviour& behaviour, ScriptingClassPtr klass)
{
    if (KavexScript* script = FindScriptForClass(klass))
        behaviour.SetScript(script);
    else
        behaviour.GetScriptRef().Rebuild(behaviour, klass, nullptr, nullptr);
}

// Makes the given managed object the behaviour's instance. The class of a
// live object is a script class: an asset is made for it when none is listed.
void BindExisting(KavexBehaviour& behaviour, ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    KavexScript* script = FindScriptForClass(klass);
    if (!script && GetScriptingManager())
        script = CreateKavexScriptForClass(klass);
    ManagedKavexBehaviourRef& reference = behaviour.GetScriptRef();
    reference.ScriptInstanceIDForTransfer() = script ? script->GetInstanceID() : 0;
    // The rebuild takes the script's cache and connects the object, whose constructor has run.
    reference.Rebuild(behaviour, klass, existing, script);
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
    CreateInstance(*behaviour, klass);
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
    BindExisting(*behaviour, klass, object);
    behaviour->ResetAndAwake(true);
}
