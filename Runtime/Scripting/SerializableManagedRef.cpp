#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/BaseClasses/Object.h"

ScriptingClassPtr SerializableManagedRef::GetScriptClass(const Object&) const { return nullptr; }

ScriptingObjectPtr SerializableManagedRef::GetInstance(const Object&) const { return nullptr; }

bool SerializableManagedRef::CanCacheTypeTree(const Object&) const { return true; }

namespace
{
struct InterfaceEntry
{
    const Type* type;
    IManagedObjectHost::Getter getter;
};
// Few classes host managed instances: a short fixed list.
constexpr int kMaxInterfaceEntries = 8;
InterfaceEntry gInterfaces[kMaxInterfaceEntries] = {};
} // namespace

void IManagedObjectHost::RegisterInterface(const Type* type, Getter getter)
{
    if (!type)
        return;
    for (InterfaceEntry& entry : gInterfaces)
    {
        if (entry.type == type || !entry.type)
        {
            entry = InterfaceEntry{type, getter};
            return;
        }
    }
}

void IManagedObjectHost::UnregisterInterface(const Type* type)
{
    for (InterfaceEntry& entry : gInterfaces)
    {
        if (entry.type == type)
            entry = InterfaceEntry{};
    }
}

IManagedObjectHost* IManagedObjectHost::GetManagedObjectHost(Object& object)
{
    for (const Type* type = object.GetType(); type; type = type->GetBaseClass())
    {
        for (const InterfaceEntry& entry : gInterfaces)
        {
            if (entry.type == type)
                return entry.getter ? entry.getter(object) : nullptr;
        }
    }
    // Classes that implement the interface without an entry of their own.
    return dynamic_cast<IManagedObjectHost*>(&object);
}
