// Transfer kind 3: script fields written in the binary form. A write never
// changes the fields it writes, except that null class-typed nested fields
// and null class elements of nested arrays receive new constructed objects.
// Without a target object the values written are the defaults.
#include <cstring>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryScriptFieldRoutines.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryScriptFieldTypes.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedWrapperConversions.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SharedCommandRoutines.h"
#include "Runtime/Scripting/ManagedReference/ManagedReferencesRegistry.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"

namespace
{
// Stands in for any single value when there is no object, so it must be at least as large as the
// largest type passed through FieldOrZero. A larger value type added to the rows needs a larger
// array here.
const uint8_t kZeroValue[sizeof(SphericalHarmonicsL2)] = {};

BinaryWriteTransfer& Writer(const CommandRunContext& context)
{
    // Valid only while these routines are installed for the kind whose transfer is a
    // BinaryWriteTransfer.
    return *static_cast<BinaryWriteTransfer*>(context.transfer);
}

// The field's bytes, or zeros when there is no object.
const void* FieldOrZero(const CommandRunContext& context, const SerializationCommandPayload& command)
{
    // Zeros keep the written size the same with and without an object, so the reader needs no mark
    // to tell the two cases apart.
    return context.target.object ? GetFieldAddress(context.target, command.fieldOffset) : kZeroValue;
}

ScriptingObjectPtr FieldReference(const CommandRunContext& context, const SerializationCommandPayload& command)
{
    // A missing object gives null, the same as an empty field, so callers handle both with one
    // default.
    return context.target.object ? LoadManagedReference(GetFieldAddress(context.target, command.fieldOffset)) : nullptr;
}

// The index must lie within the slot's count; callers loop from 0 up to ManagedArraySlotCount.
ScriptingObjectPtr ElementReference(const ArraySlot& slot, int32_t index)
{
    return LoadManagedReference(GetManagedArrayElement(slot, index, kReferenceSize));
}

void WriteCount(BinaryWriteTransfer& writer, int32_t count)
{
    // The four raw bytes are what ReadCount and, for reference ids, TransferInt32 take back on the
    // reading side.
    writer.WriteDirect(&count, sizeof(count));
}

template <class T>
void WriteValueFrom(BinaryWriteTransfer& writer, const void* address)
{
    if constexpr (kIsBlockCopiedScriptValue<T>)
        writer.WriteDirect(address, sizeof(T));
    else
    {
        // Transfer takes a changeable reference, while the source is read-only memory of the field
        // or array. The local copy keeps the write from touching it.
        T copy;
        memcpy(&copy, address, sizeof(T));
        writer.Transfer(copy, "data");
    }
}

template <class T>
struct WriteScalar
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        BinaryWriteTransfer& writer = Writer(context);
        writer.WriteDirect(FieldOrZero(context, command), sizeof(T));
        // Matches the condition in ReadScalar. A one-byte boolean is followed by padding, while an
        // int32 is not.
        if constexpr (sizeof(T) < 4)
            writer.Align();
    }
};

template <class T>
struct WriteValue
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        BinaryWriteTransfer& writer = Writer(context);
        WriteValueFrom<T>(writer, FieldOrZero(context, command));
        // Must stay paired with the same test in ReadValue, or every field after a PropertyName
        // would be read from the wrong position.
        if constexpr (std::is_same_v<T, PropertyName>)
            writer.Align();
    }
};

// Straight from the array's element storage, no copy made.
template <class T>
struct WriteArray
{
    static void Run(const SerializationCommandPayload&, CommandRunContext& context)
    {
        BinaryWriteTransfer& writer = Writer(context);
        const ArraySlot& slot = *context.arraySlot;
        const int32_t count = ManagedArraySlotCount(slot);
        WriteCount(writer, count);
        // For an empty array the count 0 is the whole content, and there is no first element to
        // point at.
        if (count > 0)
        {
            const char* elements = static_cast<const char*>(GetManagedArrayElement(slot, 0, sizeof(T)));
            if constexpr (kIsBlockCopiedScriptValue<T>)
                writer.WriteDirect(elements, static_cast<uint64_t>(count) * sizeof(T));
            else
            {
                for (int32_t i = 0; i < count; ++i)
                    WriteValueFrom<T>(writer, elements + static_cast<size_t>(i) * sizeof(T));
            }
        }
        // Three one-byte elements end three bytes past a four-byte boundary, and this closes the
        // gap once for the whole array.
        writer.Align();
    }
};

// Always whole: the capacity as the count, then every element.
template <class T>
struct WriteFixedBuffer
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        BinaryWriteTransfer& writer = Writer(context);
        // A 32-byte struct of doubles gives 4, which is written as the count. The reader compares
        // that count with its own capacity, so data written with another buffer size can still be
        // read.
        const int32_t capacity = Scripting::GetClassArrayElementSize(command.typeClass) / static_cast<int32_t>(sizeof(T));
        WriteCount(writer, capacity);
        // Goes one element at a time because the zero block has room for a single value. Without
        // an object the same zeros are written again for each element.
        for (int32_t i = 0; i < capacity; ++i)
        {
            const void* element = context.target.object
                                      ? static_cast<const char*>(GetFieldAddress(context.target, command.fieldOffset)) + i * sizeof(T)
                                      : static_cast<const void*>(kZeroValue);
            writer.WriteDirect(element, sizeof(T));
        }
        writer.Align();
    }
};

// Null is the empty text; text after a U+0000 is dropped.
void WriteString(BinaryWriteTransfer& writer, ScriptingObjectPtr value)
{
    const core::string text = Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(value));
    // Measures the converted text in bytes, not managed characters, and stops at the first zero
    // byte: for A, B, U+0000, C the length is 2. The same number is used for the count and the
    // write, so they cannot disagree.
    const int32_t length = static_cast<int32_t>(strlen(text.c_str()));
    WriteCount(writer, length);
    writer.WriteDirect(text.c_str(), static_cast<uint64_t>(length));
    // Aligning after each text lets the length of the next one in an array start on a boundary.
    writer.Align();
}

void WriteStringField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    WriteString(Writer(context), FieldReference(context, command));
}

void WriteStringArray(const SerializationCommandPayload&, CommandRunContext& context)
{
    BinaryWriteTransfer& writer = Writer(context);
    const ArraySlot& slot = *context.arraySlot;
    const int32_t count = ManagedArraySlotCount(slot);
    WriteCount(writer, count);
    // Null elements are written as a zero length, so they come back as empty strings and not as
    // null.
    for (int32_t i = 0; i < count; ++i)
        WriteString(writer, ElementReference(slot, i));
    writer.Align();
}

// ---- Class-backed values -----------------------------------------------------------------

// A null field is written as what a new object of its class holds; the new
// object is not stored.
template <const WrappedValueType& Type>
void WriteWrappedField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const ScopedWrappedValue value(Type);
    if (!value.Get())
        return;
    ScriptingObjectPtr wrapper = FieldReference(context, command);
    // The conversion gets the address of the local variable, not of the field. An object made for
    // a null reference therefore lands in the local and the host stays unchanged.
    ManagedWrapperToNative(Type, command.typeClass, &wrapper, value.Get());
    Type.write(Writer(context), value.Get());
}

// Null elements are written as the type's default value; no object is made for them.
template <const WrappedValueType& Type>
void WriteWrappedArray(const SerializationCommandPayload&, CommandRunContext& context)
{
    BinaryWriteTransfer& writer = Writer(context);
    const ArraySlot& slot = *context.arraySlot;
    const int32_t count = ManagedArraySlotCount(slot);
    WriteCount(writer, count);
    for (int32_t i = 0; i < count; ++i)
    {
        // A new native value for every element: with a shared one, a null element would be written
        // with the contents of the element before it. The reader can share one because it
        // overwrites the value each time.
        const ScopedWrappedValue value(Type);
        if (!value.Get())
            continue;
        // Copying is skipped when there is no native value behind the element, which leaves the
        // defaults to be written.
        if (const void* native = GetWrappedNativeValue(ElementReference(slot, i)))
            Type.copy(value.Get(), native);
        Type.write(writer, value.Get());
    }
    writer.Align();
}

// ---- Nested arrays -----------------------------------------------------------------------

void WriteNestedArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    // Happens even for an empty array, so that the outer run continues after the nested commands.
    const CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    BinaryWriteTransfer& writer = Writer(context);
    const ArraySlot& slot = *context.arraySlot;
    const int32_t count = ManagedArraySlotCount(slot);
    WriteCount(writer, count);
    for (int32_t i = 0; i < count; ++i)
    {
        // The range itself stays unchanged, so every element is written with the same commands
        // from the first one on.
        CommandCursor run = range;
        RunNestedCommands(run, context.transfer, ManagedArrayElementTarget(slot, command.elementClass, i));
    }
}

// ---- Engine object references ------------------------------------------------------------

void WriteObjectReference(BinaryWriteTransfer& writer, ScriptingObjectPtr wrapper)
{
    // An instance ID has meaning only in the running process, so it is converted to a file id and
    // path id before it reaches the stream.
    int32_t instanceID = Scripting::GetInstanceIDFromScriptingWrapper(wrapper);
    TransferInstanceIDAsReference(writer, instanceID);
}

void WriteObjectReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    WriteObjectReference(Writer(context), FieldReference(context, command));
}

void WriteObjectReferenceArray(const SerializationCommandPayload&, CommandRunContext& context)
{
    BinaryWriteTransfer& writer = Writer(context);
    const ArraySlot& slot = *context.arraySlot;
    const int32_t count = ManagedArraySlotCount(slot);
    WriteCount(writer, count);
    // References have a fixed stored size of 12 bytes, the figure ReadObjectReferenceArray uses to
    // check the count.
    for (int32_t i = 0; i < count; ++i)
        WriteObjectReference(writer, ElementReference(slot, i));
    writer.Align();
}

// ---- Fields held by reference ------------------------------------------------------------

// Ids in the order the objects are met, null included.
void WriteManagedReference(BinaryWriteTransfer& writer, ScriptingObjectPtr object)
{
    ManagedReferencesRegistry* registry = writer.GetManagedReferencesRegistry();
    // Asking for the id also registers an object not met before, and an object met twice gets the
    // same id, so shared references stay shared. Without a registry 0 is written, which keeps the
    // four bytes the reader expects.
    WriteCount(writer, registry ? registry->GetOrAddId(object) : 0);
}

void WriteManagedReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    WriteManagedReference(Writer(context), FieldReference(context, command));
}

void WriteManagedReferenceArray(const SerializationCommandPayload&, CommandRunContext& context)
{
    BinaryWriteTransfer& writer = Writer(context);
    const ArraySlot& slot = *context.arraySlot;
    const int32_t count = ManagedArraySlotCount(slot);
    WriteCount(writer, count);
    // No alignment follows: each id is four bytes, so the position stays on a boundary, and
    // ReadManagedReferenceArray expects none.
    for (int32_t i = 0; i < count; ++i)
        WriteManagedReference(writer, ElementReference(slot, i));
}
} // namespace

// Fills the same rows as BuildBinaryReadTraits. A type given a routine in only one of the two
// could be stored but not loaded, or the reverse.
void BuildBinaryWriteTraits(TransferKindRoutines& routines)
{
    FillPlainValueRows<WriteScalar, WriteValue, WriteArray, WriteFixedBuffer>(routines);
    routines.rows[kBuiltinRowString] = BuiltinTypeRoutines{&WriteStringField, &WriteStringArray, nullptr};
    routines.rows[kBuiltinRowAnimationCurve] =
        BuiltinTypeRoutines{&WriteWrappedField<kWrappedAnimationCurve>, &WriteWrappedArray<kWrappedAnimationCurve>, nullptr};
    routines.rows[kBuiltinRowGradient] =
        BuiltinTypeRoutines{&WriteWrappedField<kWrappedGradient>, &WriteWrappedArray<kWrappedGradient>, nullptr};
    routines.rows[kBuiltinRowRectOffset] =
        BuiltinTypeRoutines{&WriteWrappedField<kWrappedRectOffset>, &WriteWrappedArray<kWrappedRectOffset>, nullptr};
    routines.rows[kBuiltinRowGUIStyle] =
        BuiltinTypeRoutines{&WriteWrappedField<kWrappedGUIStyle>, &WriteWrappedArray<kWrappedGUIStyle>, nullptr};
    // These two shared templates are instantiated for the writer, so their transfer type must
    // match the one Writer casts to.
    routines.invokeCallback = &InvokeSerializationCallback<BinaryWriteTransfer>;
    routines.transferArrayOrList = &TransferArrayOrList<BinaryWriteTransfer>;
    routines.nestedObject = BuiltinTypeRoutines{&TransferNestedObjectField, &WriteNestedArray, nullptr};
    routines.objectReference = BuiltinTypeRoutines{&WriteObjectReferenceField, &WriteObjectReferenceArray, nullptr};
    routines.managedReference = BuiltinTypeRoutines{&WriteManagedReferenceField, &WriteManagedReferenceArray, nullptr};
}
