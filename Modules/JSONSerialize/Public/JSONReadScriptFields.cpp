// Transfer kind 9: script fields filled from a JSONRead. Every routine looks
// its field up by name in the current JSON object; an absent member leaves
// the field, its array or its wrapper untouched. Arrays are read into one
// native array and copied into the managed array as a block, which is
// replaced only when the count changes.
#include <cstring>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONScriptFieldSupport.h"
#include "Modules/JSONSerialize/Public/JSONScriptFields.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryScriptFieldTypes.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedWrapperConversions.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SharedCommandRoutines.h"
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"

namespace
{
// Fills the fields of a managed object from the JSON object a JSONRead stands on.
// BuildJSONReadTraits puts the routines into a table; each then gets a command with the field's
// name, offset and classes, and a run context that carries the reader, the target object and, for
// arrays, the array slot. Nested classes run their own range of commands through the same reader,
// so each routine has to leave the reader on the node where it found it. BeginMember and EndMember
// form that bracket wherever a routine walks a member itself. Fields held by reference only queue
// their ids, which are turned into objects after the fields are read.
constexpr int32_t kReferenceSize = sizeof(void*);
const char kGenericNestedTypeName[] = "Generic Kavex";

// The cast is unchecked: these routines may run only from a context whose transfer is a JSONRead.
JSONRead& Reader(const CommandRunContext& context)
{
    return *static_cast<JSONRead*>(context.transfer);
}

// A command may carry no class; the reader still needs a type name for the level, so the constant
// stands in.
const char* NestedTypeName(ScriptingClassPtr klass)
{
    return klass ? Scripting::GetClassName(klass) : kGenericNestedTypeName;
}

// ---- Values ------------------------------------------------------------------------------

// Straight into the field's storage (a scratch value without an object).
template <class T>
struct JSONReadValueField
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        // The reader gets the field itself, not a copy, so an absent member or a refused 64-bit
        // conversion leaves the stored value as it was.
        T scratch{};
        T& value = context.target.object ? *static_cast<T*>(GetFieldAddress(context.target, command.fieldOffset)) : scratch;
        Reader(context).Transfer(value, command.fieldName, command.metaFlags);
    }
};

// The result tells an absent member from an empty one: JSON null is found and gives an empty
// array. WasFound describes the last member transfer, so it is asked before the reader is used
// again.
template <class T>
bool ReadNativeArray(JSONRead& reader, const SerializationCommandPayload& command, dynamic_array<T>& native)
{
    reader.TransferArray(native, command.fieldName, command.metaFlags);
    return reader.WasFound();
}

template <class T>
struct JSONReadValueArray
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        // The native array starts empty, so null and a node that is no array both end with count 0
        // and empty the managed array; only an absent member keeps it.
        dynamic_array<T> native(kMemTempAlloc);
        if (!ReadNativeArray(Reader(context), command, native))
            return;
        // The slot is dereferenced without a test, so the caller must have set it before an array
        // routine runs.
        ArraySlot& slot = *context.arraySlot;
        const int32_t count = static_cast<int32_t>(native.size());
        // The resize may replace the array, so the element address for the copy is taken only
        // afterwards. The block copy relies on managed elements having the size and layout of T.
        ResizeManagedArray(slot, command.elementClass, count);
        if (slot.array && count > 0)
            memcpy(GetManagedArrayElement(slot, 0, sizeof(T)), native.data(), static_cast<size_t>(count) * sizeof(T));
    }
};

// The buffer keeps its length: elements past the JSON array keep their values.
template <class T>
struct JSONReadFixedBuffer
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        dynamic_array<T> native(kMemTempAlloc);
        // The member is read even when there is no target object; only the store is skipped.
        if (!ReadNativeArray(Reader(context), command, native) || !context.target.object)
            return;
        // The buffer's size in bytes divided by the element size: 16 bytes of int32_t hold 4. Six
        // JSON elements then copy 4, and two copy 8 bytes and leave the last two elements alone.
        const uint64_t capacity = static_cast<uint64_t>(Scripting::GetClassArrayElementSize(command.typeClass)) / sizeof(T);
        const uint64_t kept = native.size() < capacity ? native.size() : capacity;
        if (kept > 0)
            memcpy(GetFieldAddress(context.target, command.fieldOffset), native.data(), kept * sizeof(T));
    }
};

// ---- Strings -----------------------------------------------------------------------------

ScriptingObjectPtr NewManagedString(const core::string& text)
{
    return reinterpret_cast<ScriptingObjectPtr>(Scripting::NewStringWithLength(text.c_str(), text.size()));
}

void JSONReadStringField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    // The text is read into native memory first, so a managed string is created only for a member
    // that exists. An empty text is also stored as a string made by NewManagedString, not as a
    // null reference.
    JSONRead& reader = Reader(context);
    core::string text(kMemTempAlloc);
    reader.TransferString(text, command.fieldName, command.metaFlags);
    if (reader.WasFound())
        StoreReference(context, command, NewManagedString(text));
}

using TemporaryStrings = std::vector<core::string, LabelledAllocator<core::string>>;

void JSONReadStringArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    JSONRead& reader = Reader(context);
    // The texts are collected natively because the array's length must be known before it is
    // resized.
    TemporaryStrings texts{LabelledAllocator<core::string>(kMemTempAlloc)};
    reader.TransferArray(texts, command.fieldName, command.metaFlags);
    if (!reader.WasFound())
        return;
    ArraySlot& slot = *context.arraySlot;
    const int32_t count = static_cast<int32_t>(texts.size());
    ResizeManagedArray(slot, command.elementClass, count);
    // Elements are references to managed strings, so they are stored one at a time through
    // StoreElement and not copied as a block.
    for (int32_t i = 0; i < count && slot.array; ++i)
        StoreElement(slot, i, NewManagedString(texts[static_cast<size_t>(i)]));
}

// ---- Wrappers ----------------------------------------------------------------------------

// Members the JSON lacks take the fresh value's, not the wrapper's old ones.
template <class Native>
void JSONReadWrapperField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const WrappedValueType& type = GetWrappedValueType<Native>();
    // A temporary native value that lives until the routine returns. If none could be made, the
    // field stays as it is.
    const ScopedWrappedValue value(type);
    if (!value.Get())
        return;
    JSONRead& reader = Reader(context);
    reader.Transfer(*static_cast<Native*>(value.Get()), command.fieldName, command.metaFlags);
    // The conversion waits for both answers: without the member the old wrapper must stay, and
    // without an object there is no field to write to.
    if (!reader.WasFound() || !context.target.object)
        return;
    void* slot = GetFieldAddress(context.target, command.fieldOffset);
    NativeToManagedWrapper(type, command.typeClass, value.Get(), slot);
    // The reference is loaded from the field after the conversion, so the callback gets the
    // wrapper the field now holds, with its values already in place.
    if (type.isStyle)
        InvokeInternalOnAfterDeserialize(LoadScriptingReference(slot));
}

template <class Native>
void JSONReadWrapperArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const WrappedValueType& type = GetWrappedValueType<Native>();
    JSONRead& reader = Reader(context);
    JSONRead::MemberScope scope;
    if (!reader.BeginMember(command.fieldName, command.metaFlags, "vector", false, scope))
        return;
    WrappedValueList values(type);
    size_t count = 0;
    // Null and nodes of other types skip the loop and leave the list empty, which later gives a
    // managed array of length 0.
    if (reader.GetArrayShape(count) == JSONRead::ArrayShape::kArray)
    {
        const JSONValue* array = reader.GetCurrentNode();
        for (size_t i = 0; i < count; ++i)
        {
            void* value = values.Add();
            if (!value)
                break;
            // EnterElement saves nothing, so the array node is kept in a local and passed in for
            // each element; EndMember later restores the parent from scope.
            reader.EnterElement(array, i, JSONTypeName<Native>());
            reader.ReadCurrent(*static_cast<Native*>(value));
        }
    }
    reader.EndMember(scope);
    ArraySlot& slot = *context.arraySlot;
    // The length comes from the list and not from count, because the loop stops early when a
    // native value cannot be made.
    const int32_t read = static_cast<int32_t>(values.size());
    ResizeManagedArray(slot, command.elementClass, read);
    for (int32_t i = 0; i < read && slot.array; ++i)
        NativeToManagedWrapper(type, command.elementClass, values[static_cast<uint64_t>(i)], GetManagedArrayElement(slot, i, kReferenceSize));
    if (!type.isStyle)
        return;
    // A second pass, so the callbacks start only after all the wrappers have been converted.
    for (int32_t i = 0; i < read && slot.array; ++i)
        InvokeInternalOnAfterDeserialize(LoadScriptingReference(GetManagedArrayElement(slot, i, kReferenceSize)));
}

// ---- Nested serializable classes and structs ---------------------------------------------

// A null class field gets its new instance before the JSON is looked at.
void JSONReadNestedField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    // Because this comes before the lookup, a null class field ends up holding an instance even
    // when the JSON lacks the member.
    const CommandTarget nested = GetOrCreateNestedTarget(command, context);
    // Taken before the early return, so the nested commands are consumed whether or not the member
    // exists; otherwise the parent's run would go on with commands meant for the nested type.
    CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    JSONRead& reader = Reader(context);
    JSONRead::MemberScope scope;
    if (!reader.BeginMember(command.fieldName, command.metaFlags, NestedTypeName(command.typeClass), false, scope))
        return;
    // The nested commands look their names up in the member just made current. By GetChild's
    // rules, a member written as an array hands out its elements in turn, and a plain number
    // offers no children, so the nested fields keep their values.
    RunNestedCommands(range, context.transfer, nested);
    reader.EndMember(scope);
}

// A count that differs gives a new array of new elements; an equal count
// fills the elements in place.
void JSONReadNestedArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    // The range is taken once, ahead of any return, and then serves as the template for all
    // elements.
    const CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    JSONRead& reader = Reader(context);
    JSONRead::MemberScope scope;
    if (!reader.BeginMember(command.fieldName, command.metaFlags, "Array", false, scope))
        return;
    ArraySlot& slot = *context.arraySlot;
    size_t count = 0;
    const JSONRead::ArrayShape shape = reader.GetArrayShape(count);
    // Null empties the array, while a node of another type changes nothing here; the plain value
    // arrays are emptied in both cases.
    if (shape == JSONRead::ArrayShape::kNull)
        ResizeManagedArray(slot, command.elementClass, 0);
    if (shape == JSONRead::ArrayShape::kArray)
    {
        const JSONValue* array = reader.GetCurrentNode();
        // With an equal count the old elements stay, so members missing from an element's JSON
        // keep that element's earlier values.
        ResizeManagedArray(slot, command.elementClass, static_cast<int32_t>(count));
        for (size_t i = 0; i < count && slot.array; ++i)
        {
            reader.EnterElement(array, i, NestedTypeName(command.elementClass));
            // RunNestedCommands takes the cursor by reference and may move it, so each element
            // starts from a fresh copy. With 3 elements and 4 commands, the same 4 commands run
            // three times.
            CommandCursor run = range;
            RunNestedCommands(run, context.transfer, ManagedArrayElementTarget(slot, command.elementClass, static_cast<int32_t>(i)));
        }
    }
    reader.EndMember(scope);
}

// ---- Engine object references ------------------------------------------------------------

void JSONReadObjectReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    JSONRead& reader = Reader(context);
    // The reader expects the id to start at 0, and a found member it cannot use leaves it there.
    // That 0 is still resolved and stored, so only an absent member keeps the old reference.
    int32_t instanceID = 0;
    reader.TransferScriptPPtr(instanceID, command.fieldName, command.metaFlags);
    if (reader.WasFound())
        StoreReference(context, command, ResolveObjectReferenceForField(instanceID, command.typeClass, reader.GetOptions()));
}

// The ids are all read before any is resolved: resolving may load objects.
void JSONReadObjectReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    JSONRead& reader = Reader(context);
    JSONRead::MemberScope scope;
    if (!reader.BeginMember(command.fieldName, command.metaFlags, "vector", false, scope))
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    size_t count = 0;
    if (reader.GetArrayShape(count) == JSONRead::ArrayShape::kArray)
    {
        const JSONValue* array = reader.GetCurrentNode();
        // Zeroed because ReadScriptPPtr has the same need for an id that starts at 0; an element
        // it cannot read then resolves from 0 and not from leftover memory.
        ids.resize_zeroed(count);
        for (size_t i = 0; i < count; ++i)
        {
            reader.EnterElement(array, i, "PPtr<$>");
            reader.ReadScriptPPtr(ids[i]);
        }
    }
    // The reader is back on the parent before any object is resolved or stored.
    reader.EndMember(scope);
    ArraySlot& slot = *context.arraySlot;
    // Null or a node that is no array leaves no ids, so the managed array becomes empty.
    const int32_t read = static_cast<int32_t>(ids.size());
    ResizeManagedArray(slot, command.elementClass, read);
    for (int32_t i = 0; i < read && slot.array; ++i)
        StoreElement(slot, i, ResolveObjectReferenceForField(ids[static_cast<size_t>(i)], command.elementClass, reader.GetOptions()));
}

// ---- Fields held by reference ------------------------------------------------------------

// The id now; the object once "references" is read after the fields.
void JSONReadManagedReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    JSONRead& reader = Reader(context);
    int32_t id = 0;
    // False covers an absent member, one that is not an object and one without an id. Nothing is
    // queued then, and the field keeps its reference.
    if (reader.TransferManagedReferenceId(id, command.fieldName, command.metaFlags))
        AddPendingFieldReference(reader.GetManagedReferencesRegistry(), context.target, command, id);
}

void JSONReadManagedReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    JSONRead& reader = Reader(context);
    JSONRead::MemberScope scope;
    if (!reader.BeginMember(command.fieldName, command.metaFlags, "Array", false, scope))
        return;
    ArraySlot& slot = *context.arraySlot;
    size_t count = 0;
    const JSONRead::ArrayShape shape = reader.GetArrayShape(count);
    if (shape == JSONRead::ArrayShape::kNull)
        ResizeManagedArray(slot, command.elementClass, 0);
    if (shape == JSONRead::ArrayShape::kArray)
    {
        const JSONValue* array = reader.GetCurrentNode();
        // The array gets its final length now, because the queued entries name their elements by
        // slot and index.
        ResizeManagedArray(slot, command.elementClass, static_cast<int32_t>(count));
        for (size_t i = 0; i < count; ++i)
        {
            reader.EnterElement(array, i, "ManagedRefArrayItem");
            // Declared inside the loop, so an id cannot carry over from one element to the next.
            int32_t id = 0;
            // Each item wraps its id in a member of its own: {"reference": {"id": 7}} at index 2
            // queues id 7 for element 2. An item without an id queues nothing.
            if (reader.TransferManagedReferenceId(id, "reference"))
                AddPendingElementReference(reader.GetManagedReferencesRegistry(), slot, command.elementClass, static_cast<int32_t>(i), id);
        }
    }
    reader.EndMember(scope);
}
} // namespace

// Sets up the table through which the command runner reaches this file's routines.
void BuildJSONReadTraits(TransferKindRoutines& routines)
{
    // Runs first, so that the assignments below win for any row it has also filled.
    FillPlainValueRows<JSONReadValueField, JSONReadValueField, JSONReadValueArray, JSONReadFixedBuffer>(routines);
    // In JSON these two are objects of members, not one word.
    routines.rows[kBuiltinRowColor32] = BuiltinTypeRoutines{&JSONReadValueField<ColorRGBA>::Run, &JSONReadValueArray<ColorRGBA>::Run, nullptr};
    routines.rows[kBuiltinRowLayerMask] = BuiltinTypeRoutines{&JSONReadValueField<BitField>::Run, &JSONReadValueArray<BitField>::Run, nullptr};
    // Strings and the wrapper types below are managed references, so they cannot use the plain
    // routines that write values straight into the field's memory.
    routines.rows[kBuiltinRowString] = BuiltinTypeRoutines{&JSONReadStringField, &JSONReadStringArray, nullptr};
    routines.rows[kBuiltinRowAnimationCurve] =
        BuiltinTypeRoutines{&JSONReadWrapperField<AnimationCurve>, &JSONReadWrapperArray<AnimationCurve>, nullptr};
    routines.rows[kBuiltinRowGradient] = BuiltinTypeRoutines{&JSONReadWrapperField<Gradient>, &JSONReadWrapperArray<Gradient>, nullptr};
    routines.rows[kBuiltinRowRectOffset] =
        BuiltinTypeRoutines{&JSONReadWrapperField<RectOffset>, &JSONReadWrapperArray<RectOffset>, nullptr};
    routines.rows[kBuiltinRowGUIStyle] = BuiltinTypeRoutines{&JSONReadWrapperField<GUIStyle>, &JSONReadWrapperArray<GUIStyle>, nullptr};
    // The shared templates are instantiated for JSONRead, the same type Reader casts the context's
    // transfer to; the two must stay in step.
    routines.invokeCallback = &InvokeSerializationCallback<JSONRead>;
    routines.transferArrayOrList = &TransferArrayOrList<JSONRead>;
    routines.nestedObject = BuiltinTypeRoutines{&JSONReadNestedField, &JSONReadNestedArray, nullptr};
    routines.objectReference = BuiltinTypeRoutines{&JSONReadObjectReferenceField, &JSONReadObjectReferenceArray, nullptr};
    // Both routines only queue ids, so the read is complete only after TransferReferencedObjects
    // has carried out the pending assignments.
    routines.managedReference = BuiltinTypeRoutines{&JSONReadManagedReferenceField, &JSONReadManagedReferenceArray, nullptr};
}
