#pragma once
// What a command routine works on while a list runs over a managed object:
// where the fields lie, which commands are left, the transfer, and for array
// routines the array being moved. And the interpreter that runs a range of
// commands.
#include <cstdint>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCommand.h"
#include "Runtime/Core/ScriptingTypes.h"

// Where fields are read and written: a managed object, or a struct stored
// inside one (embeddedOffset is then the struct's own runtime offset in the
// object, counted like every field offset from the object start).
struct CommandTarget
{
    bool isObject = true;
    ScriptingObjectPtr object = nullptr;
    ScriptingClassPtr klass = nullptr;
    int32_t embeddedOffset = -1;
};

// A field's address: object + offset, or for an embedded struct object +
// embeddedOffset + offset - 16 (the struct's offsets count an object header
// that the embedded struct does not have).
void* GetFieldAddress(const CommandTarget& target, int32_t fieldOffset);

struct CommandCursor
{
    const SerializationCommand* begin = nullptr;
    const SerializationCommand* current = nullptr;
    const SerializationCommand* end = nullptr;
    // Commands after the one being run, and commands in the range.
    int32_t remaining = 0;
    int32_t count = 0;
};

CommandCursor MakeCommandCursor(const SerializationCommand* begin, int32_t count);

// The managed array an array routine moves; length -1 stands for no array.
// The reference stored at an address in managed memory.
ScriptingObjectPtr LoadManagedReference(const void* address);

struct ArraySlot
{
    ScriptingArrayPtr array = nullptr;
    int32_t length = -1;
};

// The element count of the slot's array: 0 without an array.
int32_t ManagedArraySlotCount(const ArraySlot& slot);

struct CommandRunContext
{
    CommandTarget target;
    CommandCursor* cursor = nullptr;
    void* transfer = nullptr;
    // Set only while the array-or-list routine calls an element routine.
    ArraySlot* arraySlot = nullptr;
};

// Runs every command from the cursor's current one to its end over the
// target. A routine may take further commands from the cursor itself (a nested
// object's range), so each command runs once.
void RunNestedCommands(CommandCursor& cursor, void* transfer, const CommandTarget& target);

// Takes the count commands after the running one out of the context's cursor
// (the cursor moves past them) as a range of their own.
CommandCursor TakeNestedCommands(CommandRunContext& context, int32_t count);

// The object held in a reference-type field. A null field gets a new instance
// of the field's class with its parameterless constructor run (an exception
// there is logged and the instance kept), stored into the field when store is
// set. Without a target object: no object.
CommandTarget GetOrCreateFieldObject(ScriptingFieldPtr field, const CommandTarget& target, bool store);
// Stores the reference into the field through the collector's write barrier.
void SetFieldObject(const CommandTarget& target, ScriptingFieldPtr field, ScriptingObjectPtr object);

// Where a nested object's commands run: a struct field in place (or in a new
// boxed struct when the context has no object), a class field through
// GetOrCreateFieldObject with store set.
CommandTarget GetOrCreateNestedTarget(const SerializationCommandPayload& command, const CommandRunContext& context);

// The element array behind an array field or a list field. A null list is
// replaced by a new list that only SetArray stores.
class ArrayFieldAccessor
{
public:
    ArrayFieldAccessor(const CommandTarget& target, ScriptingFieldPtr field);

    // {null, -1} when no array is held; a list's length is its element count
    // ({null, 0} for a list without backing array).
    ArraySlot GetArray() const;
    // Stores the array; a list also takes the length as its count and is
    // stored into its field. Nothing without a holder object.
    void SetArray(const ArraySlot& slot) const;
    // The class of the elements (a list's: of its backing array's elements).
    ScriptingClassPtr GetElementClass() const;

private:
    // The array or list field.
    ScriptingFieldPtr m_Field = nullptr;
    // What holds the array (the target, or the list object) and where.
    CommandTarget m_Holder;
    int32_t m_ArrayOffset = 0;
    bool m_IsList = false;
    // A list's field lies in the target.
    CommandTarget m_Owner;
};
