#pragma once
// The three routines every transfer kind has in the same shape: the
// serialization callback, the array-or-list routine and the nested-object
// routine. The first two differ by what the kind's transfer does (read,
// write, remap, describe), so they are instantiated per transfer type.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandRunContext.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"

// Runs a nested object's commands (the count after the command) over the
// object or struct the field holds, creating it when the field is null.
void TransferNestedObjectField(const SerializationCommandPayload& command, CommandRunContext& context);

// What the array-or-list routine does around the element routine.
struct ArrayOrListBehaviour
{
    // A null array or list is handed over as a new empty array that is not stored.
    bool replaceNullByEmpty = false;
    // What the element routine leaves in the slot is stored back, unless no array.
    bool storeBack = false;
};
void TransferArrayOrListWith(const SerializationCommandPayload& command, CommandRunContext& context,
                             ArrayOrListBehaviour behaviour);

// Calls the command's callback method on the target's object, or on an
// embedded struct in place; an exception is logged and the run goes on.
void InvokeSerializationCallbackOnTarget(const SerializationCommandPayload& command, const CommandRunContext& context);

// Readers run after-deserialize callbacks, writers before-serialize ones,
// unless the transfer's options suppress callbacks; the remapper runs
// before-serialize ones unless suppressed and after-deserialize ones when it
// writes its results back; the type-tree builder runs none.
template <class Transfer>
bool RunsSerializationCallback(const Transfer& transfer, const SerializationCommandPayload& command)
{
    const bool suppressed = (transfer.GetOptions() & kTransferOptionNoSerializationCallbacks) != 0;
    if constexpr (Transfer::IsRemapping())
        return command.isBeforeSerialize ? !suppressed : command.isAfterDeserialize && transfer.IsWriteBack();
    else if constexpr (Transfer::IsWriting())
        return command.isBeforeSerialize && !suppressed;
    else if constexpr (Transfer::IsReading())
        return command.isAfterDeserialize && !suppressed;
    else
        return false;
}

template <class Transfer>
void InvokeSerializationCallback(const SerializationCommandPayload& command, CommandRunContext& context)
{
    if (RunsSerializationCallback(*static_cast<const Transfer*>(context.transfer), command))
        InvokeSerializationCallbackOnTarget(command, context);
}

// Writers and the remapper hand a null array over as an empty one; readers
// store back what they read, the remapper only when it writes results back;
// the type-tree builder stores nothing.
template <class Transfer>
void TransferArrayOrList(const SerializationCommandPayload& command, CommandRunContext& context)
{
    ArrayOrListBehaviour behaviour;
    behaviour.replaceNullByEmpty = Transfer::IsWriting() || Transfer::IsRemapping();
    if constexpr (Transfer::IsRemapping())
        behaviour.storeBack = static_cast<const Transfer*>(context.transfer)->IsWriteBack();
    else
        behaviour.storeBack = Transfer::IsReading();
    TransferArrayOrListWith(command, context, behaviour);
}
