// Transfer kind 8: script fields written into a JSONWrite, one member per
// field in command order. Nothing written changes the object, except that a
// null element of an array of a serializable class is replaced by a new
// instance, which is then written.
#include <cstring>
#include "Modules/JSONSerialize/Public/JSONScriptFieldSupport.h"
#include "Modules/JSONSerialize/Public/JSONScriptFields.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryScriptFieldTypes.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedWrapperConversions.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SharedCommandRoutines.h"
#include "Runtime/Scripting/ManagedReference/ManagedReferencesRegistry.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{

// The context holds its transfer untyped. These routines are reached through the table filled by
// BuildJSONWriteTraits, so a run that uses that table must carry a JSONWrite.
JSONWrite& Writer(const CommandRunContext& context)
{
    return *static_cast<JSONWrite*>(context.transfer);
}

// Without a target object the result is null, so callers treat a missing object and a null field
// alike.
ScriptingObjectPtr FieldReference(const CommandRunContext& context, const SerializationCommandPayload& command)
{
    return context.target.object ? LoadScriptingReference(GetFieldAddress(context.target, command.fieldOffset)) : nullptr;
}

ScriptingObjectPtr ElementReference(const ArraySlot& slot, int32_t index)
{
    return LoadScriptingReference(GetManagedArrayElement(slot, index, kReferenceSize));
}

// ---- Values ------------------------------------------------------------------------------

template <class T>
struct JSONWriteValueField
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        T zero{};
        // Without a target the member is still written, from a value-initialised T, so the set of
        // members does not depend on the object being there. With one, the reference goes straight
        // to the field's memory.
        T& value = context.target.object ? *static_cast<T*>(GetFieldAddress(context.target, command.fieldOffset)) : zero;
        Writer(context).Transfer(value, command.fieldName, command.metaFlags);
    }
};

// A view over the managed elements: nothing is copied.
template <class T>
void WriteElementView(JSONWrite& writer, const SerializationCommandPayload& command, T* elements, uint64_t count)
{
    dynamic_array<T> view(elements, count, count, kMemTempAlloc);
    writer.TransferArray(view, command.fieldName, command.metaFlags);
}

// Serves element types whose managed memory can be read as T directly. The array routines here
// read context.arraySlot untested, so it must be set before they run.
template <class T>
struct JSONWriteValueArray
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        const ArraySlot& slot = *context.arraySlot;
        const int32_t count = ArraySlotCount(slot);
        // An empty array has no element 0 to take the address of; the null view of length 0 is
        // written as [].
        T* elements = count > 0 ? static_cast<T*>(GetManagedArrayElement(slot, 0, sizeof(T))) : nullptr;
        WriteElementView(Writer(context), command, elements, static_cast<uint64_t>(count));
    }
};

// Always the whole buffer.
template <class T>
struct JSONWriteFixedBuffer
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        // The buffer's length comes from the size of its class and not from the target: 32 bytes
        // of a 4-byte T give 8 elements.
        const uint64_t capacity = static_cast<uint64_t>(Scripting::GetClassArrayElementSize(command.typeClass)) / sizeof(T);
        if (context.target.object)
        {
            WriteElementView(Writer(context), command, static_cast<T*>(GetFieldAddress(context.target, command.fieldOffset)), capacity);
            return;
        }
        // Without a target the same number of zeroed elements is written, so the array's length
        // stays the same.
        dynamic_array<T> zeros(kMemTempAlloc);
        zeros.resize_zeroed(capacity);
        Writer(context).TransferArray(zeros, command.fieldName, command.metaFlags);
    }
};

// ---- Strings -----------------------------------------------------------------------------

// Null and empty strings are the empty text.
core::string ToText(ScriptingObjectPtr value)
{
    return Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(value));
}

void JSONWriteStringField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    core::string text = ToText(FieldReference(context, command));
    Writer(context).TransferString(text, command.fieldName, command.metaFlags);
}

// Managed strings cannot be viewed in place like numbers, so every element is first converted into
// a temporary vector, which the writer then walks. Null elements become empty text and keep their
// position.
void JSONWriteStringArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const ArraySlot& slot = *context.arraySlot;
    const int32_t count = ArraySlotCount(slot);
    std::vector<core::string, LabelledAllocator<core::string>> texts{LabelledAllocator<core::string>(kMemTempAlloc)};
    texts.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        texts.push_back(ToText(ElementReference(slot, i)));
    Writer(context).TransferArray(texts, command.fieldName, command.metaFlags);
}

// ---- Wrappers ----------------------------------------------------------------------------

// A null field is written as what a new wrapper holds; the new one is not stored.
template <class Native>
void JSONWriteWrapperField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const WrappedValueType& type = GetWrappedValueType<Native>();
    const ScopedWrappedValue value(type);
    if (!value.Get())
        return;
    ScriptingObjectPtr wrapper = FieldReference(context, command);
    // The conversion gets the address of the local variable and not of the field, so a wrapper put
    // there does not reach the object.
    ManagedWrapperToNative(type, command.typeClass, &wrapper, value.Get());
    Writer(context).Transfer(*static_cast<Native*>(value.Get()), command.fieldName, command.metaFlags);
}

// Null elements are written as the type's default value.
template <class Native>
void JSONWriteWrapperArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const WrappedValueType& type = GetWrappedValueType<Native>();
    JSONWrite& writer = Writer(context);
    const ArraySlot& slot = *context.arraySlot;
    const int32_t count = ArraySlotCount(slot);
    // The array is opened by hand, not through TransferArray, because each element has to be
    // converted before it is written; only one native value is alive at a time.
    JSONValue* parent = writer.BeginField(command.fieldName, command.metaFlags);
    writer.SetCurrentArray(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        // Made anew on each turn, so a null element shows the type's defaults and nothing left
        // from the element before it.
        const ScopedWrappedValue value(type);
        if (!value.Get())
            continue;
        if (const void* native = GetWrappedNativeValue(ElementReference(slot, i)))
            type.copy(value.Get(), native);
        writer.Transfer(*static_cast<Native*>(value.Get()), "data");
    }
    writer.EndField(parent);
}

// ---- Nested serializable classes and structs ---------------------------------------------

// A null class field is written as a fresh instance; the field stays null.
void JSONWriteNestedField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    // A struct lies inside its parent, while a class field holds a reference; the false goes with
    // not storing a fresh instance.
    const CommandTarget nested = command.isValueType ? GetOrCreateNestedTarget(command, context)
                                                     : GetOrCreateFieldObject(command.field, context.target, false);
    CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    JSONWrite& writer = Writer(context);
    // BeginField makes the member an empty object, so the nested commands add to it as they would
    // to the root. A class with x = 1 and y = 2 in field pos gives "pos":{"x":1,"y":2}, and one
    // with no commands gives {}.
    JSONValue* parent = writer.BeginField(command.fieldName, command.metaFlags);
    RunNestedCommands(range, context.transfer, nested);
    writer.EndField(parent);
}

void JSONWriteNestedArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    JSONWrite& writer = Writer(context);
    const ArraySlot& slot = *context.arraySlot;
    const int32_t count = ArraySlotCount(slot);
    JSONValue* parent = writer.BeginField(command.fieldName, command.metaFlags);
    writer.SetCurrentArray(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        JSONValue* array = writer.BeginField("data", 0);
        // Each element runs the same commands, so each starts from its own copy of the untouched
        // range.
        CommandCursor run = range;
        RunNestedCommands(run, context.transfer, ManagedArrayElementTarget(slot, command.elementClass, i));
        writer.EndField(array);
    }
    writer.EndField(parent);
}

// ---- Engine object references ------------------------------------------------------------

void JSONWriteObjectReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const int32_t instanceID = Scripting::GetInstanceIDFromScriptingWrapper(FieldReference(context, command));
    Writer(context).TransferObjectReference(instanceID, command.fieldName, command.metaFlags);
}

void JSONWriteObjectReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    JSONWrite& writer = Writer(context);
    const ArraySlot& slot = *context.arraySlot;
    const int32_t count = ArraySlotCount(slot);
    JSONValue* parent = writer.BeginField(command.fieldName, command.metaFlags);
    writer.SetCurrentArray(static_cast<size_t>(count));
    // The array gets one entry per slot, null references included, so positions are kept.
    for (int32_t i = 0; i < count; ++i)
        writer.TransferObjectReference(Scripting::GetInstanceIDFromScriptingWrapper(ElementReference(slot, i)), "data");
    writer.EndField(parent);
}

// ---- Fields held by reference ------------------------------------------------------------

// Ids in the order the objects are met, null included.
int32_t ManagedReferenceId(JSONWrite& writer, ScriptingObjectPtr object)
{
    ManagedReferencesRegistry* registry = writer.GetManagedReferencesRegistry();
    // Asking for the id also registers the object, which is how TransferReferencedObjects later
    // has it to write. Fields must therefore be visited before the registry is written. Without a
    // registry every reference gets 0.
    return registry ? registry->GetOrAddId(object) : 0;
}

// Only the id goes in the field, so an object reached from two fields, or from itself, is not
// written out again at each place.
void JSONWriteManagedReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    JSONWrite& writer = Writer(context);
    int32_t id = ManagedReferenceId(writer, FieldReference(context, command));
    writer.TransferManagedReferenceId(id, command.fieldName, command.metaFlags);
}

void JSONWriteManagedReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    JSONWrite& writer = Writer(context);
    const ArraySlot& slot = *context.arraySlot;
    const int32_t count = ArraySlotCount(slot);
    JSONValue* parent = writer.BeginField(command.fieldName, command.metaFlags);
    writer.SetCurrentArray(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        // Each element is an object around the reference, one level deeper than a single field: id
        // 3 gives {"reference":{"id":3}} here and {"id":3} for a field.
        JSONValue* array = writer.BeginField("data", 0);
        int32_t id = ManagedReferenceId(writer, ElementReference(slot, i));
        writer.TransferManagedReferenceId(id, "reference");
        writer.EndField(array);
    }
    writer.EndField(parent);
}
} // namespace

// Fills the routine table for this transfer kind. Each row set by name holds the field routine,
// then the array routine; the choice depends on how the managed side stores the type: in place, as
// a string, or behind a wrapper.
void BuildJSONWriteTraits(TransferKindRoutines& routines)
{
    FillPlainValueRows<JSONWriteValueField, JSONWriteValueField, JSONWriteValueArray, JSONWriteFixedBuffer>(routines);
    // Transfer picks JSONWrite's own WriteValue overload for ColorRGBA, so the colour gets its
    // JSON form although the field is viewed as plain memory.
    routines.rows[kBuiltinRowColor32] =
        BuiltinTypeRoutines{&JSONWriteValueField<ColorRGBA>::Run, &JSONWriteValueArray<ColorRGBA>::Run, nullptr};
    routines.rows[kBuiltinRowLayerMask] =
        BuiltinTypeRoutines{&JSONWriteValueField<BitField>::Run, &JSONWriteValueArray<BitField>::Run, nullptr};
    routines.rows[kBuiltinRowString] = BuiltinTypeRoutines{&JSONWriteStringField, &JSONWriteStringArray, nullptr};
    // These fields hold references to wrappers, so reading the field's memory as the native type
    // would read the reference instead; the wrapper routines fetch the native value first.
    routines.rows[kBuiltinRowAnimationCurve] =
        BuiltinTypeRoutines{&JSONWriteWrapperField<AnimationCurve>, &JSONWriteWrapperArray<AnimationCurve>, nullptr};
    routines.rows[kBuiltinRowGradient] = BuiltinTypeRoutines{&JSONWriteWrapperField<Gradient>, &JSONWriteWrapperArray<Gradient>, nullptr};
    routines.rows[kBuiltinRowRectOffset] =
        BuiltinTypeRoutines{&JSONWriteWrapperField<RectOffset>, &JSONWriteWrapperArray<RectOffset>, nullptr};
    routines.rows[kBuiltinRowGUIStyle] = BuiltinTypeRoutines{&JSONWriteWrapperField<GUIStyle>, &JSONWriteWrapperArray<GUIStyle>, nullptr};
    routines.invokeCallback = &InvokeSerializationCallback<JSONWrite>;
    routines.transferArrayOrList = &TransferArrayOrList<JSONWrite>;
    // Nested objects, engine references and references by id are not tied to one built-in type, so
    // they have entries outside rows.
    routines.nestedObject = BuiltinTypeRoutines{&JSONWriteNestedField, &JSONWriteNestedArray, nullptr};
    routines.objectReference = BuiltinTypeRoutines{&JSONWriteObjectReferenceField, &JSONWriteObjectReferenceArray, nullptr};
    routines.managedReference = BuiltinTypeRoutines{&JSONWriteManagedReferenceField, &JSONWriteManagedReferenceArray, nullptr};
}
