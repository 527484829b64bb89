// A script object to and from JSON: its class's kind-8 or kind-9 list over
// the object, then the member "references" holding, once each and in id
// order, the objects its fields hold by reference:
//
//     "references": {"00000000": {"type": {"class": ..., "ns": ..., "asm": ...}, "data": {...}}, ...,
//                    "EndOfObjectListMarker": {"type": {"class": "Terminus", ...}, "data": {}}}
#include <cstdio>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedReferencesBlock.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ScriptFieldFormerNames.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Scripting/ManagedReference/ManagedReferencesRegistry.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
// Reads the class's fields, accepting their former names meanwhile.
void RunJSONReadCommands(JSONRead& reader, ScriptingObjectPtr object, ScriptingClassPtr klass, KavexScriptCache* holder)
{
    const TransferNameConversions* outer = reader.GetNameConversions();
    if (const TransferNameConversions* formerNames = GetScriptFieldFormerNames(klass))
        reader.SetNameConversions(formerNames);
    RunScriptingObjectCommands(kTransferKindJSONRead, &reader, object, klass, holder);
    reader.SetNameConversions(outer);
}
const char kEndOfObjectListMarker[] = "EndOfObjectListMarker";
// The type object's meta flag: a simple vector-like value (no effect in JSON).
constexpr uint32_t kReferencedTypeMetaFlags = 0x200000;

// Eight upper-case hexadecimal digits.
struct ReferenceEntryName
{
    explicit ReferenceEntryName(int32_t id) { snprintf(text, sizeof(text), "%08X", static_cast<uint32_t>(id)); }
    char text[9];
};

void WriteReferencedObject(JSONWrite& writer, const char* name, ScriptingClassPtr klass, ScriptingObjectPtr object)
{
    JSONValue* entry = writer.BeginField(name, 0);
    ReferencedManagedType type = GetReferencedManagedType(klass);
    JSONValue* typeParent = writer.BeginField("type", kReferencedTypeMetaFlags);
    writer.TransferString(type.className, "class");
    writer.TransferString(type.nameSpace, "ns");
    writer.TransferString(type.assemblyName, "asm");
    writer.EndField(typeParent);
    JSONValue* data = writer.BeginField("data", 0);
    if (object)
        RunScriptingObjectCommands(kTransferKindJSONWrite, &writer, object, klass, nullptr);
    writer.EndField(data);
    writer.EndField(entry);
}

// The object an entry makes: of an accepted class, made without constructor
// and filled from "data"; null otherwise.
ScriptingObjectPtr ReadReferencedObject(JSONRead& reader)
{
    ReferencedManagedType type;
    JSONRead::MemberScope typeScope;
    if (reader.BeginMember("type", 0, "ReferencedManagedType", false, typeScope))
    {
        reader.TransferString(type.className, "class");
        reader.TransferString(type.nameSpace, "ns");
        reader.TransferString(type.assemblyName, "asm");
        reader.EndMember(typeScope);
    }
    // The text names the class: only classes that may be held by reference
    // and can be made are created.
    ScriptingClassPtr klass = ResolveReferencedManagedType(type);
    if (!IsAcceptedReferencedClass(klass))
        return nullptr;
    JSONRead::MemberScope dataScope;
    if (!reader.BeginMember("data", 0, "ReferencedObjectData", false, dataScope))
        return nullptr;
    ScriptingObjectPtr object = Scripting::NewObject(klass);
    RunJSONReadCommands(reader, object, klass, nullptr);
    reader.EndMember(dataScope);
    return object;
}

bool HasPendingReferences(const ManagedReferencesRegistry& registry)
{
    for (int32_t id = 0; id < registry.GetObjectCount(); ++id)
    {
        if (registry.FindPendingReferences(id))
            return true;
    }
    return false;
}
} // namespace

void JSONWrite::TransferManagedReferenceId(int32_t& id, const char* name, uint32_t metaFlags)
{
    JSONValue* parent = BeginField(name, metaFlags);
    TransferInt32(id, "id");
    EndField(parent);
}

void JSONWrite::TransferReferencedObjects(ManagedReferencesRegistry& registry, const char* name, uint32_t metaFlags)
{
    JSONValue* parent = BeginField(name, metaFlags);
    // The count is read on every turn: entries written add the objects they hold.
    for (int32_t id = 0; id < registry.GetObjectCount(); ++id)
    {
        ScriptingObjectPtr object = registry.GetObject(id);
        WriteReferencedObject(*this, ReferenceEntryName(id).text, object ? Scripting::GetObjectClass(object) : nullptr, object);
    }
    WriteReferencedObject(*this, kEndOfObjectListMarker, kReferenceTerminatorClass, nullptr);
    EndField(parent);
}

void JSONWrite::TransferManagedObject(ScriptingObjectPtr object, ScriptingClassPtr klass, KavexScriptCache* holder)
{
    ScopedManagedReferencesRegistry scope(*this);
    RunScriptingObjectCommands(kTransferKindJSONWrite, this, object, klass, holder);
    if (klass && !scope.Get().IsEmpty())
        TransferReferencedObjects(scope.Get(), "references", 1);
}

bool JSONRead::TransferManagedReferenceId(int32_t& id, const char* name, uint32_t metaFlags)
{
    MemberScope scope;
    if (!BeginMember(name, metaFlags, "managedReference", false, scope))
        return false;
    int32_t read = 0;
    Transfer(read, "id", 0);
    const bool hasId = WasFound();
    EndMember(scope);
    if (hasId)
        id = read;
    return hasId;
}

void JSONRead::TransferReferencedObjects(ManagedReferencesRegistry& registry, const char* name, uint32_t metaFlags)
{
    if (!HasPendingReferences(registry))
        return;
    MemberScope scope;
    if (!BeginMember(name, metaFlags, "ManagedReferencesRegistry", false, scope))
        return;
    // Objects read may hold references of their own: the count grows meanwhile.
    for (int32_t id = 0; id < registry.GetObjectCount(); ++id)
    {
        MemberScope entry;
        if (!BeginMember(ReferenceEntryName(id).text, 0, "ReferencedObject", false, entry))
            continue;
        if (ScriptingObjectPtr object = ReadReferencedObject(*this))
            registry.SetObject(id, object);
        EndMember(entry);
    }
    EndMember(scope);
    ApplyPendingManagedReferences(registry);
}

void JSONRead::TransferManagedObject(ScriptingObjectPtr object, ScriptingClassPtr klass, KavexScriptCache* holder)
{
    ScopedManagedReferencesRegistry scope(*this);
    RunJSONReadCommands(*this, object, klass, holder);
    if (klass && !scope.Get().IsEmpty())
        TransferReferencedObjects(scope.Get(), "references", 1);
}
