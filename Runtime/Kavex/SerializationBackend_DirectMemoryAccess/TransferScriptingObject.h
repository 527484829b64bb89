#pragma once
// Moving a managed object's serialized fields with a transfer: the command
// list of the object's class for the transfer's kind runs over the object's
// memory. The object may be null: values are then moved from defaults and
// nothing is stored.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferKindId.h"
#include "Runtime/Scripting/ManagedReference/ManagedReferencesRegistry.h"
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class KavexScriptCache;

// What every run does once the transfer points at the run's registry: the
// class's record comes from the script cache when it holds one, else from the
// serialization cache (and is kept in the script cache); a kind the record
// lacks gets a list built for this run alone.
void RunScriptingObjectCommands(TransferKindId kind, void* transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                KavexScriptCache* scriptCache);

// A registry of a run's own, the transfer's current one while it lives.
template <class Transfer>
class ScopedManagedReferencesRegistry
{
public:
    explicit ScopedManagedReferencesRegistry(Transfer& transfer)
        : m_Transfer(transfer), m_Outer(transfer.GetManagedReferencesRegistry())
    {
        transfer.SetManagedReferencesRegistry(&m_Registry);
    }
    ~ScopedManagedReferencesRegistry() { m_Transfer.SetManagedReferencesRegistry(m_Outer); }
    ScopedManagedReferencesRegistry(const ScopedManagedReferencesRegistry&) = delete;
    ScopedManagedReferencesRegistry& operator=(const ScopedManagedReferencesRegistry&) = delete;

    ManagedReferencesRegistry& Get() { return m_Registry; }

private:
    ManagedReferencesRegistry m_Registry;
    Transfer& m_Transfer;
    ManagedReferencesRegistry* m_Outer;
};

// A run of a given kind's list with a registry of its own; modules run their
// kinds through it (and their own forms of the references block after it).
template <class Transfer>
void TransferScriptingObjectWithKind(Transfer& transfer, TransferKindId kind, ScriptingObjectPtr object,
                                     ScriptingClassPtr klass, KavexScriptCache* scriptCache)
{
    ScopedManagedReferencesRegistry scope(transfer);
    RunScriptingObjectCommands(kind, &transfer, object, klass, scriptCache);
}

// The engine's transfers: BinaryWriteTransfer runs kind 3, BinaryReadTransfer
// kind 1, TypeTreeBuildTransfer kind 6, SafeBinaryRead kind 5, and
// PPtrRemapTransfer the full list (0x007) when it serves a serialized file
// (option bit 0), else the references-only list (0x107). The references
// block follows the fields when any field holds an object by reference.
template <class Transfer>
void TransferScriptingObject(Transfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                             KavexScriptCache* scriptCache);
