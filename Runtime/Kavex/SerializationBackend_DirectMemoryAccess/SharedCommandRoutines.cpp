/*
 * Holds the command routines for nested objects, for arrays and lists, and for serialization
 * callbacks. Each gets its field's payload and the running context, works out the object or array
 * concerned, and passes the actual transfer or call on to other routines.
 */
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SharedCommandRoutines.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
// Elements of an array of objects held by reference are references.
constexpr int32_t kReferenceElementSize = 8;
} // namespace

void TransferNestedObjectField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const CommandTarget nested = GetOrCreateNestedTarget(command, context);
    // The count includes deeper levels: with no callback commands, an object of two fields, one of
    // them an object with three fields, has 2 + 3 = 5.
    CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    RunNestedCommands(range, context.transfer, nested);
}

void TransferArrayOrListWith(const SerializationCommandPayload& command, CommandRunContext& context,
                             ArrayOrListBehaviour behaviour)
{
    const ArrayFieldAccessor accessor(context.target, command.field);
    ArraySlot slot;
    if (context.target.object)
        slot = accessor.GetArray();
    // Length -1 stands for a null array. Changing it to 0 lets the element routine see an empty
    // array and lets the store below go ahead.
    if (behaviour.replaceNullByEmpty && slot.length == -1)
    {
        const int32_t elementSize =
            command.isManagedReference ? kReferenceElementSize : Scripting::GetClassArrayElementSize(command.elementClass);
        slot.array = Scripting::NewScriptingArray(command.elementClass, elementSize, 0);
        slot.length = 0;
    }
    // The slot is local to this call, so its address goes into a copy and the caller's context
    // never points at it.
    CommandRunContext elementContext = context;
    elementContext.arraySlot = &slot;
    command.elementRoutine(command, elementContext);
    // The element routine may have put another array into the slot, so the field is written again.
    // A slot still null leaves the field as it was.
    if (behaviour.storeBack && slot.length != -1)
        accessor.SetArray(slot);
}

void InvokeSerializationCallbackOnTarget(const SerializationCommandPayload& command, const CommandRunContext& context)
{
    const CommandTarget& target = context.target;
    if (!target.object || !command.callbackMethod)
        return;
    // An embedded struct's data begins at its embedded offset.
    ScriptingObjectPtr self = target.isObject ? target.object
                                              : ScriptingValueTypeInvocationTarget(reinterpret_cast<char*>(target.object) +
                                                                                   target.embeddedOffset);
    const ScriptingInvocation invocation(self, command.callbackMethod);
    invocation.InvokeChecked();
}
