// The recording transfer kind's routines.
#include <cstring>
#include <utility>
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/FieldSerializationTestFixture.h"

namespace FieldSerializationTests
{
// These three globals outlive a test, so the fixture's SetUp resets them; the first stamp of a
// test is therefore 1.
std::vector<std::string> gRecordedRoutines;
RecordedArrayMode gRecordedArrayMode = RecordedArrayMode::kLeave;
int32_t gRecordedStamp = 0;

namespace
{
// Each row's routines write their row: no two rows' routines share code.
volatile int32_t gLastRecordedRow = -1;

void Record(const char* routine, const SerializationCommandPayload& command)
{
    gRecordedRoutines.push_back(std::string(routine) + " " + (command.fieldName ? command.fieldName : ""));
}

// One instance per row. Only the Int32 row writes to the object: two int fields met in a run
// receive 1 and then 2, which reveals the order and the address each command used.
template <int32_t Row>
void RecordRowValue(const SerializationCommandPayload& command, CommandRunContext& context)
{
    gLastRecordedRow = Row;
    Record("value", command);
    if constexpr (Row == kBuiltinRowInt32)
    {
        // RecordNestedArray runs commands over a null object. The call is still recorded then, but
        // no stamp is used up.
        if (context.target.object)
        {
            const int32_t stamp = ++gRecordedStamp;
            memcpy(GetFieldAddress(context.target, command.fieldOffset), &stamp, sizeof(stamp));
        }
    }
}

template <int32_t Row>
void RecordArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    gLastRecordedRow = Row;
    ArraySlot& slot = *context.arraySlot;
    // Logged before the slot is changed, so the entry holds the length handed in and not the one
    // left behind.
    gRecordedRoutines.push_back("array " + std::string(command.fieldName) + " " + std::to_string(slot.length));
    if (gRecordedArrayMode == RecordedArrayMode::kNoArray)
        slot = ArraySlot{};
    if (gRecordedArrayMode != RecordedArrayMode::kReadThree)
        return;
    // Elements are 4 bytes wide and there are 3 of them. The loop below writes int32_t values, so
    // this mode suits only arrays of four-byte elements.
    slot.array = Scripting::NewScriptingArray(command.elementClass, 4, 3);
    slot.length = 3;
    int32_t* elements = Scripting::GetScriptingArrayStart<int32_t>(slot.array);
    for (int32_t i = 0; i < 3; ++i)
        elements[i] = i + 1;
}

template <int32_t Row>
void RecordFixedBuffer(const SerializationCommandPayload& command, CommandRunContext&)
{
    gLastRecordedRow = Row;
    Record("fixed", command);
}

// Runs the element class's commands once, over no object, so that they are consumed.
void RecordNestedArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    Record("nested-array", command);
    // Takes the element class's commands out of the context's sequence; left there, they would run
    // next as if they belonged to the host.
    CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    RunNestedCommands(range, context.transfer, CommandTarget{true, nullptr, command.elementClass, -1});
}

void RecordManagedReference(const SerializationCommandPayload& command, CommandRunContext&)
{
    Record("reference", command);
}

void RecordManagedReferenceArray(const SerializationCommandPayload& command, CommandRunContext&)
{
    Record("reference-array", command);
}

void RecordObjectReference(const SerializationCommandPayload& command, CommandRunContext&)
{
    Record("object", command);
}

void RecordObjectReferenceArray(const SerializationCommandPayload& command, CommandRunContext&)
{
    Record("object-array", command);
}

// Expands to one assignment per index, 0 to kBuiltinRowCount - 1, each with its own template
// instances.
template <int32_t... Rows>
void FillRows(TransferKindRoutines& routines, std::integer_sequence<int32_t, Rows...>)
{
    ((routines.rows[Rows] = BuiltinTypeRoutines{&RecordRowValue<Rows>, &RecordArray<Rows>, &RecordFixedBuffer<Rows>}), ...);
}
} // namespace

// Sets only the routines that record. MakeRecordingRoutines adds the callback, the array-or-list
// and the nested value routines, which depend on the transfer type or are shared.
void FillRecordingRowRoutines(TransferKindRoutines& routines)
{
    FillRows(routines, std::make_integer_sequence<int32_t, kBuiltinRowCount>());
    routines.nestedObject.transferArray = &RecordNestedArray;
    // References have no fixed-buffer form, hence the null third routine.
    routines.managedReference = BuiltinTypeRoutines{&RecordManagedReference, &RecordManagedReferenceArray, nullptr};
    routines.objectReference = BuiltinTypeRoutines{&RecordObjectReference, &RecordObjectReferenceArray, nullptr};
}
} // namespace FieldSerializationTests
