#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/BaseClasses/Object.h"

ScriptingClassPtr SerializableManagedRef::GetScriptClass(const Object&) const { return nullptr; }

ScriptingObjectPtr SerializableManagedRef::GetInstance(const Object&) const { return nullptr; }

bool SerializableManagedRef::CanCacheTypeTree(const Object&) const { return true; }

IManagedObjectHost* IManagedObjectHost::GetManagedObjectHost(Object& object)
{
    return dynamic_cast<IManagedObjectHost*>(&object);
}
