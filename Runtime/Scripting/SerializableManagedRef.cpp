#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/BaseClasses/Object.h"

ScriptingClassPtr SerializableManagedRef::GetScriptClass(const Object&) const { return nullptr; }

ScriptingObjectPtr SerializableManagedRef::GetInstance(const Object&) const { return nullptr; }

bool SerializableManagedRef::CanCacheTypeTree(const Object&) const { return true; }

bool SerializableManagedRef::HasInstance(const Object& host) const { return GetInstance(host) != nullptr; }

core::string SerializableManagedRef::GetHostName(const Object* host) const
{
    const char* name = host ? host->GetName() : nullptr;
    return core::string(name ? name : "(null)");
}

bool SerializableManagedRef::WillUnload(Object& host) { return HasInstance(host); }

void SerializableManagedRef::ReportMissingScript(const Object&) const {}

core::string SerializableManagedRef::GetScriptErrorText(const Object&) const { return core::string(); }

bool SerializableManagedRef::IsCompatibleScript(const Object&, int32_t) const { return true; }

bool SerializableManagedRef::CanCreateInstanceFromScript(const KavexScript*, ScriptingClassPtr) const { return true; }

bool SerializableManagedRef::IsValidScriptType(int32_t scriptType) const { return scriptType == -2 || scriptType >= 0; }

// ---- Interface lists of types ------------------------------------------------------------

const char kManagedObjectHostInterfaceKey = 0;

namespace
{
// Few types implement interfaces, each only a few: short fixed lists, filled
// by class start-up before objects are looked up from other threads.
constexpr int kMaxInterfaceTypes = 16;
constexpr int kMaxInterfacesPerType = 4;

struct TypeInterfaceList
{
    const Type* type;
    int count;
    TypeInterfaceEntry entries[kMaxInterfacesPerType];
};
TypeInterfaceList gInterfaceLists[kMaxInterfaceTypes] = {};

// The record behind each registered IManagedObjectHost entry.
struct HostRecordSlot
{
    const Type* type;
    ManagedObjectHostRecord record;
};
HostRecordSlot gHostRecords[kMaxInterfaceTypes] = {};

TypeInterfaceList* FindList(const Type* type)
{
    for (TypeInterfaceList& list : gInterfaceLists)
    {
        if (list.type == type)
            return &list;
    }
    return nullptr;
}
} // namespace

bool AddTypeInterface(const Type* type, const void* interfaceKey, const void* implementation)
{
    if (!type || !interfaceKey)
        return false;
    TypeInterfaceList* list = FindList(type);
    if (!list)
    {
        list = FindList(nullptr);
        if (!list)
            return false;
        *list = TypeInterfaceList{type, 0, {}};
    }
    for (int i = 0; i < list->count; ++i)
    {
        if (list->entries[i].interfaceKey == interfaceKey)
        {
            list->entries[i].implementation = implementation;
            return true;
        }
    }
    if (list->count >= kMaxInterfacesPerType)
        return false;
    list->entries[list->count++] = TypeInterfaceEntry{interfaceKey, implementation};
    return true;
}

void RemoveTypeInterface(const Type* type, const void* interfaceKey)
{
    TypeInterfaceList* list = type ? FindList(type) : nullptr;
    if (!list)
        return;
    for (int i = 0; i < list->count; ++i)
    {
        if (list->entries[i].interfaceKey != interfaceKey)
            continue;
        for (int j = i + 1; j < list->count; ++j)
            list->entries[j - 1] = list->entries[j];
        --list->count;
        break;
    }
    if (list->count == 0)
        *list = TypeInterfaceList{};
}

const void* FindTypeInterface(const Type* type, const void* interfaceKey)
{
    const TypeInterfaceList* list = type ? FindList(type) : nullptr;
    if (!list)
        return nullptr;
    for (int i = 0; i < list->count; ++i)
    {
        if (list->entries[i].interfaceKey == interfaceKey)
            return list->entries[i].implementation;
    }
    return nullptr;
}

void ResetTypeInterfacesForTests()
{
    for (TypeInterfaceList& list : gInterfaceLists)
        list = TypeInterfaceList{};
    for (HostRecordSlot& slot : gHostRecords)
        slot = HostRecordSlot{};
}

void IManagedObjectHost::RegisterInterface(const Type* type, Getter getter)
{
    if (!type)
        return;
    HostRecordSlot* free = nullptr;
    HostRecordSlot* slot = nullptr;
    for (HostRecordSlot& candidate : gHostRecords)
    {
        if (candidate.type == type)
            slot = &candidate;
        else if (!candidate.type && !free)
            free = &candidate;
    }
    if (!slot)
        slot = free;
    if (!slot)
        return;
    *slot = HostRecordSlot{type, ManagedObjectHostRecord{getter}};
    if (!AddTypeInterface(type, &kManagedObjectHostInterfaceKey, &slot->record))
        *slot = HostRecordSlot{};
}

void IManagedObjectHost::UnregisterInterface(const Type* type)
{
    if (!type)
        return;
    RemoveTypeInterface(type, &kManagedObjectHostInterfaceKey);
    for (HostRecordSlot& slot : gHostRecords)
    {
        if (slot.type == type)
            slot = HostRecordSlot{};
    }
}

IManagedObjectHost* IManagedObjectHost::GetManagedObjectHost(Object* object)
{
    if (!object)
        return nullptr;
    const Type* type = object->GetType();
    const void* found = FindTypeInterface(type, &kManagedObjectHostInterfaceKey);
    if (!found)
        return nullptr;
    const ManagedObjectHostRecord* record = static_cast<const ManagedObjectHostRecord*>(found);
    return record->getter ? record->getter(*object) : nullptr;
}
