/*
 * Walks a range of serialization commands over a managed object and works out where in memory each
 * one reads and writes. The run loop and its routines share one cursor, so a routine that takes a
 * nested range also moves the loop past it. A target names either an object or a struct inside one
 * by its owner and offset, and nested targets are derived from outer ones. Array and list fields
 * share one accessor, which settles at construction which object holds the element array.
 */
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandRunContext.h"
#include <cstring>
#include "Runtime/Scripting/ScriptingCollections.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
// The runtime's object header, which every field offset counts.
constexpr int32_t kObjectHeaderSize = 16;
// A list object holds its backing array right after the header, then its count.
constexpr int32_t kListItemsOffset = 16;
constexpr int32_t kListCountOffset = 24;

// The array test comes first, so a T[] field never reaches the generic list test.
bool IsListField(ScriptingFieldPtr field)
{
    ScriptingTypePtr type = Scripting::GetFieldType(field);
    return Scripting::GetTypeKind(type) != kScriptingTypeKindSZArray && Scripting::IsGenericListClass(Scripting::ClassFromType(type));
}
} // namespace

void* GetFieldAddress(const CommandTarget& target, int32_t fieldOffset)
{
    char* base = reinterpret_cast<char*>(target.object);
    if (target.isObject)
        return base + fieldOffset;
    // A struct at offset 32 whose second int has offset 20 gives 32 + 20 - 16 = 36, four bytes
    // into the struct.
    return base + target.embeddedOffset + fieldOffset - kObjectHeaderSize;
}

// The count must not be negative, as the run loop stops only when current equals end.
CommandCursor MakeCommandCursor(const SerializationCommand* begin, int32_t count)
{
    CommandCursor cursor;
    cursor.begin = begin;
    cursor.current = begin;
    cursor.end = begin + count;
    cursor.remaining = count;
    cursor.count = count;
    return cursor;
}

void RunNestedCommands(CommandCursor& cursor, void* transfer, const CommandTarget& target)
{
    CommandRunContext context;
    context.target = target;
    context.cursor = &cursor;
    context.transfer = transfer;
    while (cursor.current != cursor.end)
    {
        // Advanced before the call, so a routine that takes nested commands starts at the one
        // after itself.
        const SerializationCommand& command = *cursor.current++;
        cursor.remaining = static_cast<int32_t>(cursor.end - cursor.current);
        command.routine(command.payload, context);
    }
}

CommandCursor TakeNestedCommands(CommandRunContext& context, int32_t count)
{
    CommandCursor& outer = *context.cursor;
    const int32_t left = static_cast<int32_t>(outer.end - outer.current);
    // With 3 commands left, a count of 5 takes 3 and a count of -1 takes none, so neither cursor
    // passes the outer end.
    const int32_t taken = count < 0 ? 0 : (count < left ? count : left);
    const CommandCursor range = MakeCommandCursor(outer.current, taken);
    outer.current += taken;
    outer.remaining = static_cast<int32_t>(outer.end - outer.current);
    return range;
}

CommandTarget GetOrCreateFieldObject(ScriptingFieldPtr field, const CommandTarget& target, bool store)
{
    if (!target.object)
        return CommandTarget{true, nullptr, nullptr, -1};
    ScriptingClassPtr klass = Scripting::ClassFromType(Scripting::GetFieldType(field));
    ScriptingObjectPtr object = LoadManagedReference(GetFieldAddress(target, Scripting::GetFieldOffset(field)));
    if (!object)
    {
        object = Scripting::NewObjectConstructedLogged(klass);
        // Without store the field stays null and only the returned target holds the new object.
        if (store)
            SetFieldObject(target, field, object);
    }
    // The class is the field's declared one, even when the held object is of a derived class.
    return CommandTarget{true, object, klass, -1};
}

void SetFieldObject(const CommandTarget& target, ScriptingFieldPtr field, ScriptingObjectPtr object)
{
    if (target.object)
        Scripting::GCWriteBarrier(GetFieldAddress(target, Scripting::GetFieldOffset(field)), object);
}

CommandTarget GetOrCreateNestedTarget(const SerializationCommandPayload& command, const CommandRunContext& context)
{
    const CommandTarget& outer = context.target;
    if (!outer.object)
    {
        // A boxed struct has an object header, so its target counts as an object and field offsets
        // apply unchanged.
        ScriptingObjectPtr boxed = command.isValueType ? Scripting::NewObject(command.typeClass) : nullptr;
        return CommandTarget{true, boxed, command.typeClass, -1};
    }
    if (!command.isValueType)
        return GetOrCreateFieldObject(command.field, outer, true);
    int32_t offset = command.fieldOffset;
    // A struct at 24 within a struct embedded at 32 lies at 24 + 32 - 16 = 40 from the start of
    // the same owner.
    if (!outer.isObject)
        offset += outer.embeddedOffset - kObjectHeaderSize;
    return CommandTarget{false, outer.object, command.typeClass, offset};
}

ArrayFieldAccessor::ArrayFieldAccessor(const CommandTarget& target, ScriptingFieldPtr field) : m_Field(field)
{
    if (IsListField(field))
    {
        m_IsList = true;
        m_Owner = target;
        m_Holder = GetOrCreateFieldObject(field, target, false);
        m_ArrayOffset = kListItemsOffset;
    }
    else
    {
        m_Holder = target;
        m_ArrayOffset = Scripting::GetFieldOffset(field);
    }
}

ScriptingClassPtr ArrayFieldAccessor::GetElementClass() const
{
    // This needs only the field, so it also works on an accessor built over an empty target.
    ScriptingFieldPtr arrayField =
        m_IsList ? Scripting::GetListItemsField(Scripting::ClassFromType(Scripting::GetFieldType(m_Field))) : m_Field;
    return arrayField ? Scripting::ClassFromTypeOrElement(Scripting::GetFieldType(arrayField)) : nullptr;
}

ArraySlot ArrayFieldAccessor::GetArray() const
{
    if (!m_Holder.object)
        return ArraySlot{};
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(LoadManagedReference(GetFieldAddress(m_Holder, m_ArrayOffset)));
    // A list without backing array is an empty list.
    if (!array)
        return m_IsList ? ArraySlot{nullptr, 0} : ArraySlot{};
    int32_t length = static_cast<int32_t>(Scripting::GetScriptingArrayLength(array));
    // The backing array may have spare room: 5 elements in an array of 8 give length 5.
    if (m_IsList)
        memcpy(&length, reinterpret_cast<const char*>(m_Holder.object) + kListCountOffset, sizeof(length));
    return ArraySlot{array, length};
}

void ArrayFieldAccessor::SetArray(const ArraySlot& slot) const
{
    if (!m_Holder.object)
        return;
    Scripting::GCWriteBarrier(GetFieldAddress(m_Holder, m_ArrayOffset), reinterpret_cast<ScriptingObjectPtr>(slot.array));
    if (!m_IsList)
        return;
    // The count is no reference, so it needs no write barrier. The list is filled before its field
    // is set.
    memcpy(reinterpret_cast<char*>(m_Holder.object) + kListCountOffset, &slot.length, sizeof(slot.length));
    SetFieldObject(m_Owner, m_Field, m_Holder.object);
}

ScriptingObjectPtr LoadManagedReference(const void* address)
{
    ScriptingObjectPtr value;
    memcpy(&value, address, sizeof(value));
    return value;
}

int32_t ManagedArraySlotCount(const ArraySlot& slot)
{
    return slot.array && slot.length > 0 ? slot.length : 0;
}
