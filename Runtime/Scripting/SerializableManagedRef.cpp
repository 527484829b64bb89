#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kHolderSourceFile[] = "Runtime/Scripting/SerializableManagedRef";

void LogHolderMessage(const core::string& text, int32_t mode, int32_t instanceID, int32_t line)
{
    LogEntry entry = MakeLogEntry(text.c_str(), mode, kHolderSourceFile, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

KavexScript* ResolveHeldScript(int32_t instanceID)
{
    return instanceID != 0 ? PPtr<KavexScript>::FromInstanceID(instanceID).Resolve() : nullptr;
}

core::string FullNameOfClass(ScriptingClassPtr klass)
{
    if (!klass)
        return core::string();
    const char* name = Scripting::GetClassName(klass);
    const char* space = Scripting::GetClassNamespace(klass);
    if (!space || !*space)
        return core::string(name ? name : "");
    return Format("%s.%s", space, name ? name : "");
}

// The live script the id names, looked up among the objects in memory under
// the object map's lock (nothing is loaded); the name is taken under the lock too.
template <class Name>
core::string NameOfLiveScript(int32_t instanceID, Name name, bool& found)
{
    found = false;
    if (instanceID == 0)
        return core::string();
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    core::string text;
    if (object && object->Is<KavexScript>())
    {
        found = true;
        text = name(*static_cast<KavexScript*>(object));
    }
    UnlockObjectCreation();
    return text;
}
} // namespace

bool SerializableManagedRef::HasInstance(const Object& host) const { return GetInstance(host) != nullptr; }

ScriptingObjectPtr SerializableManagedRef::GetInstance(const Object& host) const
{
    return host.GetScriptingHandle().Resolve();
}

void SerializableManagedRef::SetInstance(Object& host, ScriptingObjectPtr instance) { host.SetCachedScriptingObject(instance); }

core::string SerializableManagedRef::GetHostName(const Object* host) const
{
    const char* name = host ? host->GetName() : nullptr;
    return core::string(name ? name : "(null)");
}

bool SerializableManagedRef::WillUnload(Object& host) { return HasInstance(host); }

void SerializableManagedRef::Release(Object& host)
{
    if (HasInstance(host))
        SetInstance(host, nullptr);
    SetScriptCache(nullptr);
}

void SerializableManagedRef::RebuildInstance(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    Rebuild(host, klass, existing, ResolveHeldScript(m_Script));
}

void SerializableManagedRef::ReportMissingScript(const Object&) const {}

core::string SerializableManagedRef::GetScriptErrorText(const Object&) const { return core::string(); }

bool SerializableManagedRef::IsCompatibleScript(const Object&, int32_t) const { return true; }

bool SerializableManagedRef::CanCreateInstanceFromScript(const KavexScript* script, ScriptingClassPtr klass) const
{
    const KavexScriptCache* cache = script ? script->GetScriptCache() : nullptr;
    const int32_t type = cache ? cache->scriptType : kScriptTypeNotInitialized;
    const char* name = klass ? Scripting::GetClassName(klass) : "";
    if (type == kScriptTypeAbstract)
    {
        LogHolderMessage(Format("Can not create instance of abstract class '%s'.", name), kLogModeError, 0, __LINE__);
        return false;
    }
    if (IsValidScriptType(type))
        return true;
    LogHolderMessage(Format("Incompatible class %s : can't be instantiated.", name), kLogModeError, 0, __LINE__);
    return false;
}

bool SerializableManagedRef::IsValidScriptType(int32_t scriptType) const { return scriptType == -2 || scriptType >= 0; }

void SerializableManagedRef::SetScriptCache(KavexScriptCache* cache)
{
    if (cache)
        cache->Retain();
    KavexScriptCache* const old = m_Cache;
    m_Cache = cache;
    if (old)
        old->Release();
}

void SerializableManagedRef::Rebuild(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing, KavexScript* script)
{
    Release(host);
    EnsureScriptCache(host, klass, script);
    if (!IsValidScriptType(GetScriptType()))
    {
        if (IsWorldPlaying())
            LogHolderMessage(GetScriptErrorText(host), kLogModeWarningWithFileLine, host.GetInstanceID(), __LINE__);
        return;
    }
    ScriptingClassPtr const instanceClass = GetClass();
    if (!instanceClass)
        return;
    if (existing)
    {
        // Its constructor has run already.
        Scripting::ConnectScriptingWrapperToObject(existing, &host);
        return;
    }
    if (ScriptingObjectPtr instance = Scripting::NewObjectConnected(instanceClass, &host))
    {
        if (ScriptingMethodPtr constructor = Scripting::GetMethodWithSearchFlags(
                instanceClass, ".ctor", 0, kScriptingSearchInstanceOnly | kScriptingSearchDontSearchBaseClasses))
        {
            ScriptingInvocation invocation(instance, constructor);
            invocation.objectInstanceIDContextForException = host.GetInstanceID();
            invocation.InvokeChecked();
        }
    }
    if (!HasInstance(host) && IsWorldPlaying())
        LogHolderMessage(Format("The script '%s' could not be instantiated!", GetScriptFullClassName().c_str()),
                         kLogModeWarningWithFileLine, host.GetInstanceID(), __LINE__);
}

void SerializableManagedRef::SetScript(Object& host, int32_t scriptInstanceID, ScriptingObjectPtr existing)
{
    if (scriptInstanceID == m_Script)
    {
        ReportMissingScript(host);
        return;
    }
    m_Script = IsCompatibleScript(host, scriptInstanceID) ? scriptInstanceID : 0;
    KavexScript* script = ResolveHeldScript(m_Script);
    RebuildInstance(host, script ? script->GetClass() : nullptr, existing);
}

void SerializableManagedRef::SetClass(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    if (!klass)
    {
        ReportMissingScript(host);
        return;
    }
    if (KavexScript* script = FindScriptForClass(klass))
        SetScript(host, script->GetInstanceID(), existing);
    else
        RebuildInstance(host, klass, existing);
}

void SerializableManagedRef::CopyScriptFrom(Object& host, const SerializableManagedRef& other)
{
    if (other.m_Script == 0)
        SetClass(host, other.GetClass(), nullptr);
    else
        SetScript(host, other.m_Script);
}

KavexScript* SerializableManagedRef::FindScriptForClass(ScriptingClassPtr klass) const
{
    if (!klass)
    {
        LogHolderMessage(core::string("Instance couldn't be created because type was null."), kLogModeError, 0, __LINE__);
        return nullptr;
    }
    KavexManager* manager = static_cast<KavexManager*>(GetScriptingManager());
    KavexScript* script = manager ? FindScriptByClass(manager->GetScriptList(), klass) : nullptr;
    if (!script || !CanCreateInstanceFromScript(script, klass))
        return nullptr;
    if (!script->GetClass())
    {
        LogHolderMessage(Format("Instance of %s couldn't be created. All script needs to successfully compile first!",
                                Scripting::GetClassName(klass)),
                         kLogModeError, 0, __LINE__);
        return nullptr;
    }
    return script;
}

void SerializableManagedRef::EnsureScriptCache(Object& host, ScriptingClassPtr klass, KavexScript* script)
{
    if (m_Cache)
        return;
    ScriptingClassPtr const cacheClass = script ? script->GetClass() : klass;
    const int32_t order = script ? script->GetExecutionOrder() : 0;
    SetScriptCache(GetOrCreateScriptCache(cacheClass, &host, order));
}

ScriptingClassPtr SerializableManagedRef::GetClass() const { return m_Cache ? m_Cache->klass : nullptr; }

int32_t SerializableManagedRef::GetScriptType() const { return m_Cache ? m_Cache->scriptType : kScriptTypeNotInitialized; }

int32_t SerializableManagedRef::GetExecutionOrder() const { return m_Cache ? m_Cache->executionOrder : 0; }

core::string SerializableManagedRef::GetScriptFullClassName() const
{
    bool found = false;
    core::string name = NameOfLiveScript(m_Script, [](const KavexScript& script) { return script.GetScriptFullClassName(); }, found);
    return found ? name : FullNameOfClass(GetClass());
}

core::string SerializableManagedRef::GetScriptClassName() const
{
    bool found = false;
    core::string name = NameOfLiveScript(m_Script, [](const KavexScript& script) { return script.GetScriptClassName(); }, found);
    if (found)
        return name;
    const char* className = GetClass() ? Scripting::GetClassName(GetClass()) : nullptr;
    return core::string(className ? className : "");
}

bool SerializableManagedRef::CanCacheTypeTree(const Object& host) const { return !GetClass() || HasInstance(host); }

ScriptingMethodPtr SerializableManagedRef::FindInstanceMethod(const Object& host, const char* name) const
{
    if (IsInstanceMissing(host) || !GetClass())
        return nullptr;
    return Scripting::FindMethodInHierarchy(GetClass(), name, kScriptingSearchInstanceOnly);
}

bool SerializableManagedRef::CallMethod(const Object& host, ScriptingMethodPtr method) const
{
    ScriptingObjectPtr instance = GetInstance(host);
    if (!instance || !method)
        return false;
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = host.GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    invocation.InvokeChecked(&exception);
    return exception == nullptr;
}

bool SerializableManagedRef::InvokeMethodByName(const Object& host, const char* name) const
{
    ScriptingMethodPtr method = GetClass() ? Scripting::FindMethodInHierarchy(GetClass(), name, kScriptingSearchNoArguments) : nullptr;
    if (!method)
        return false;
    CallMethod(host, method);
    return true;
}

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
