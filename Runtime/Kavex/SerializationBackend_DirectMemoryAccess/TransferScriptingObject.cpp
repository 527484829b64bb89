/*
 * Runs the command list of a class over one managed object's memory for any of five transfers. The
 * templated entry point first gives the transfer a registry of its own, then maps the transfer's
 * type to a kind and passes the transfer on as an untyped pointer. The untyped runner finds the
 * list for that kind, or builds one, and runs it. The commands may add objects to the registry on
 * the way, so the registry is tested only afterwards, to decide whether a references block follows
 * the fields.
 */
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include <type_traits>
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandListBuilding.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandRunContext.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedReferencesBlock.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"

namespace
{
template <class Transfer>
TransferKindId GetScriptingObjectTransferKind(const Transfer& transfer)
{
    if constexpr (std::is_same_v<Transfer, BinaryWriteTransfer>)
        return kTransferKindBinaryWrite;
    else if constexpr (std::is_same_v<Transfer, BinaryReadTransfer>)
        return kTransferKindBinaryRead;
    else if constexpr (std::is_same_v<Transfer, TypeTreeBuildTransfer>)
        return kTransferKindTypeTreeBuild;
    else if constexpr (std::is_same_v<Transfer, SafeBinaryRead>)
        return kTransferKindSafeBinaryRead;
    else
    {
        // The assertion depends on the template argument, so a new transfer type without a branch
        // of its own stops the build here instead of being treated as a remap.
        static_assert(std::is_same_v<Transfer, PPtrRemapTransfer>);
        // This is the one kind chosen at run time: the same PPtrRemapTransfer type runs either
        // list, depending on its options.
        return (transfer.GetOptions() & kUseFileLocalIdentifiers) ? kTransferKindRemapAllFields
                                                                  : kTransferKindRemapReferencesOnly;
    }
}
} // namespace

void RunScriptingObjectCommands(TransferKindId kind, void* transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                KavexScriptCache* scriptCache)
{
    // Without a class there is no list to look up, so nothing is transferred.
    if (!klass)
        return;
    ClassSerializationCommands* record = scriptCache ? scriptCache->serializationCommands : nullptr;
    if (!record)
    {
        // The result is kept even when it is null; a null record then counts as absent, and the
        // next run asks the serialization cache again.
        record = SerializationCache::GetCommandsForClass(klass);
        if (scriptCache)
            scriptCache->serializationCommands = record;
    }
    const SerializationCommandList* list = record ? record->FindList(kind) : nullptr;
    // A kind registered after the record was built, or one the record had no
    // room for, is served by a list of this run's own.
    CommandListBuilder temporary;
    if (!list)
    {
        const TransferFunctionScriptingTraits* traits = TransferFunctionScriptingTraitsCache::Get(kind);
        // A kind without traits has no routines to build commands from, so the run ends with
        // nothing transferred.
        if (!traits)
            return;
        // The thread is attached only while the commands are emitted. The list itself outlives
        // this block because the builder is declared outside it.
        const ScriptingThreadAttachScope attach;
        EmitSerializationCommandsForClass(MakeCommandBuildContext(klass, kind, traits), temporary, nullptr, false);
        list = &temporary.commands;
    }
    CommandCursor cursor = MakeCommandCursor(list->data(), static_cast<int32_t>(list->size()));
    // The tolerant reader accepts the fields' former names while it reads this class's fields.
    if (kind == kTransferKindSafeBinaryRead && record && record->formerNames)
    {
        // The cast relies on the caller passing a kind that matches the real type of the transfer;
        // nothing checks it.
        SafeBinaryRead& reader = *static_cast<SafeBinaryRead*>(transfer);
        const TransferNameConversions* outer = reader.GetLocalConversions();
        reader.SetLocalConversions(record->formerNames);
        RunNestedCommands(cursor, transfer, CommandTarget{true, object, klass, -1});
        // Runs can nest inside the fields of another class, so the conversions that were active
        // before are put back rather than cleared.
        reader.SetLocalConversions(outer);
        return;
    }
    RunNestedCommands(cursor, transfer, CommandTarget{true, object, klass, -1});
}

template <class Transfer>
void TransferScriptingObject(Transfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                             KavexScriptCache* scriptCache)
{
    // This has to come before the run, since the commands reach the registry through the transfer.
    // The destructor restores the outer one after the references block is done.
    ScopedManagedReferencesRegistry scope(transfer);
    RunScriptingObjectCommands(GetScriptingObjectTransferKind(transfer), &transfer, object, klass, scriptCache);
    // The objects held by reference follow the host's fields.
    if (klass && !scope.Get().IsEmpty())
        TransferManagedReferencesBlock(transfer, scope.Get(), klass);
}

// The template's body is visible only here, so each transfer type that calls it needs an
// instantiation in this list.
template void TransferScriptingObject(BinaryWriteTransfer&, ScriptingObjectPtr, ScriptingClassPtr, KavexScriptCache*);
template void TransferScriptingObject(BinaryReadTransfer&, ScriptingObjectPtr, ScriptingClassPtr, KavexScriptCache*);
template void TransferScriptingObject(TypeTreeBuildTransfer&, ScriptingObjectPtr, ScriptingClassPtr, KavexScriptCache*);
template void TransferScriptingObject(SafeBinaryRead&, ScriptingObjectPtr, ScriptingClassPtr, KavexScriptCache*);
template void TransferScriptingObject(PPtrRemapTransfer&, ScriptingObjectPtr, ScriptingClassPtr, KavexScriptCache*);
