// Transfer kind 1: script fields read from the binary form. Every count goes
// through BinaryReadTransfer::ReadCount, so a negative count or one whose
// elements cannot fit in the bytes left sizes nothing, reads as 0 and leaves
// the reader in its out-of-bounds state. Without a target object values are
// read and dropped.
#include <cstring>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryScriptFieldRoutines.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryScriptFieldTypes.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedWrapperConversions.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SharedCommandRoutines.h"
#include "Runtime/Scripting/ManagedReference/ManagedReferencesRegistry.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"

namespace
{
// An engine object reference: file id and path id.
constexpr uint64_t kStoredObjectReferenceSize = 12;

// The cast does no check, so these routines may run only with a BinaryReadTransfer as the
// context's transfer.
BinaryReadTransfer& Reader(const CommandRunContext& context)
{
    return *static_cast<BinaryReadTransfer*>(context.transfer);
}

// The field's address, or the scratch space when there is no object to fill.
void* FieldOrScratch(const CommandRunContext& context, const SerializationCommandPayload& command, void* scratch)
{
    // Reading into scratch still moves the reader past the value, so the next command finds its
    // own bytes whether or not there is an object.
    return context.target.object ? GetFieldAddress(context.target, command.fieldOffset) : scratch;
}

// Reads one value of T into place, member by member where the memory order
// is not the stored one.
template <class T>
void ReadValueInPlace(BinaryReadTransfer& reader, void* address)
{
    // The matrix takes the second branch: a block copy would put its stored rows where memory
    // expects columns.
    if constexpr (kIsBlockCopiedScriptValue<T>)
        reader.ReadDirect(address, sizeof(T));
    else
        reader.Transfer(*static_cast<T*>(address), "data");
}

template <class T>
struct ReadScalar
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        alignas(8) unsigned char scratch[sizeof(T)];
        BinaryReadTransfer& reader = Reader(context);
        reader.ReadDirect(FieldOrScratch(context, command, scratch), sizeof(T));
        // Starting from a four-byte boundary, an int16 leaves the position two bytes past it, so
        // Align skips the padding. Scalars of four or eight bytes keep the boundary by themselves.
        // WriteScalar uses the same condition, and the two must agree.
        if constexpr (sizeof(T) < 4)
            reader.Align();
    }
};

template <class T>
struct ReadValue
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        alignas(16) unsigned char scratch[sizeof(T)];
        BinaryReadTransfer& reader = Reader(context);
        ReadValueInPlace<T>(reader, FieldOrScratch(context, command, scratch));
        // PropertyName is the one value type followed by alignment here. WriteValue does the same;
        // inside arrays neither side aligns between elements.
        if constexpr (std::is_same_v<T, PropertyName>)
            reader.Align();
    }
};

// Equal counts overwrite the array in place (a list keeps its backing
// array, whatever its capacity); any other count gives a new array of
// exactly that count.
template <class T>
struct ReadArray
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        BinaryReadTransfer& reader = Reader(context);
        ArraySlot& slot = *context.arraySlot;
        int32_t count = 0;
        // The element size lets the count be checked before anything is allocated: 1000 int32
        // elements need 4000 bytes, so with 100 bytes left the count becomes 0.
        reader.ReadCount(count, sizeof(T));
        // Must come before any element address is taken, since it may put a different array in the
        // slot.
        ResizeManagedArray(slot, command.elementClass, count);
        // An empty array has no element 0 whose address could be taken.
        if (slot.array && count > 0)
        {
            char* elements = static_cast<char*>(GetManagedArrayElement(slot, 0, sizeof(T)));
            // Block-copied elements lie in the stream exactly as in the array, so one read fills
            // them all. The count is widened first so that the byte size is formed in 64 bits.
            if constexpr (kIsBlockCopiedScriptValue<T>)
                reader.GetCachedReader().Read(elements, static_cast<uint64_t>(count) * sizeof(T));
            else
            {
                for (int32_t i = 0; i < count; ++i)
                    ReadValueInPlace<T>(reader, elements + static_cast<size_t>(i) * sizeof(T));
            }
        }
        // Elements are packed and only the end is padded: five int16 values take 10 bytes in a
        // row, then comes the alignment. Padding each element would no longer match the written
        // form.
        reader.Align();
    }
};

// The capacity is the buffer struct's size in elements: elements stored
// past it are dropped, buffer elements past the stored count keep their values.
template <class T>
struct ReadFixedBuffer
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        BinaryReadTransfer& reader = Reader(context);
        int32_t count = 0;
        reader.ReadCount(count, sizeof(T));
        // The struct's size gives the capacity, not the stream: a 16-byte struct of 4-byte
        // elements holds 4. With 6 stored, 4 are kept and the last 8 bytes skipped; with 3 stored,
        // the fourth element is left alone.
        const int32_t capacity = Scripting::GetClassArrayElementSize(command.typeClass) / static_cast<int32_t>(sizeof(T));
        const int32_t kept = count < capacity ? count : capacity;
        // Without an object the kept part is skipped rather than read to scratch, because its size
        // is not known at compile time.
        if (kept > 0)
        {
            if (context.target.object)
                reader.GetCachedReader().Read(GetFieldAddress(context.target, command.fieldOffset), static_cast<uint64_t>(kept) * sizeof(T));
            else
                reader.GetCachedReader().Skip(static_cast<uint64_t>(kept) * sizeof(T));
        }
        // The surplus must be consumed too, or the next field would start reading in the middle of
        // this buffer.
        if (count > kept)
            reader.GetCachedReader().Skip(static_cast<uint64_t>(count - kept) * sizeof(T));
        reader.Align();
    }
};

// An int32 byte count, the bytes, then alignment; the text ends at its first zero byte.
ScriptingStringPtr ReadString(BinaryReadTransfer& reader)
{
    int32_t length = 0;
    // One byte is the smallest size of a text element, so the length can never exceed the bytes
    // left and the resize below stays within what the data can fill.
    reader.ReadCount(length, 1);
    core::string text(kMemTempAlloc);
    text.resize(static_cast<size_t>(length));
    // A zero length reads nothing and passes an empty text, not null, to NewString.
    if (length > 0)
        reader.ReadDirect(text.data(), length);
    reader.Align();
    return Scripting::NewString(text.c_str());
}

void ReadStringField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    // The text is read whether or not there is a target, so the reader always moves past it.
    ScriptingStringPtr value = ReadString(Reader(context));
    StoreReference(context, command, reinterpret_cast<ScriptingObjectPtr>(value));
}

void ReadStringArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    BinaryReadTransfer& reader = Reader(context);
    ArraySlot& slot = *context.arraySlot;
    int32_t count = 0;
    // Even an empty string stores its four-byte length, so 40 bytes left admit at most 10 strings.
    reader.ReadCount(count, sizeof(int32_t));
    ResizeManagedArray(slot, command.elementClass, count);
    // ReadString has made the new string before StoreElement locates the element, so no element
    // address is held across the allocation.
    for (int32_t i = 0; i < count && slot.array; ++i)
        StoreElement(slot, i, reinterpret_cast<ScriptingObjectPtr>(ReadString(reader)));
    reader.Align();
}

// ---- Class-backed values -----------------------------------------------------------------

template <const WrappedValueType& Type>
void ReadWrappedField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const ScopedWrappedValue value(Type);
    if (!value.Get())
        return;
    // Comes before the target test so that the stored value is consumed even when there is nowhere
    // to put it.
    Type.read(Reader(context), value.Get());
    if (!context.target.object)
        return;
    void* slot = GetFieldAddress(context.target, command.fieldOffset);
    NativeToManagedWrapper(Type, command.typeClass, value.Get(), slot);
    // Styles get their callback only after the native value is in place. The reference is loaded
    // from the field again because the conversion works on the slot and may have stored another
    // wrapper there.
    if (Type.isStyle)
    {
        ScriptingObjectPtr style;
        memcpy(&style, slot, sizeof(style));
        InvokeInternalOnAfterDeserialize(style);
    }
}

template <const WrappedValueType& Type>
void ReadWrappedArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    BinaryReadTransfer& reader = Reader(context);
    ArraySlot& slot = *context.arraySlot;
    int32_t count = 0;
    // These values vary in length, so the count can only be checked against the smallest size one
    // element may have.
    reader.ReadCount(count, Type.minimumStoredSize);
    ResizeManagedArray(slot, command.elementClass, count);
    // One native value serves all elements in turn, so each must be converted before the next read
    // replaces its contents.
    const ScopedWrappedValue value(Type);
    for (int32_t i = 0; i < count && value.Get() && slot.array; ++i)
    {
        Type.read(reader, value.Get());
        NativeToManagedWrapper(Type, command.elementClass, value.Get(), GetManagedArrayElement(slot, i, kReferenceSize));
    }
    reader.Align();
    // A separate pass, so that callbacks start only when the whole array is filled and the reader
    // stands after it.
    if (Type.isStyle)
    {
        for (int32_t i = 0; i < count && slot.array; ++i)
        {
            ScriptingObjectPtr style;
            memcpy(&style, GetManagedArrayElement(slot, i, kReferenceSize), sizeof(style));
            InvokeInternalOnAfterDeserialize(style);
        }
    }
}

// ---- Nested arrays -----------------------------------------------------------------------

// Every element, struct or class, runs the nested commands; null class
// elements are constructed and stored first.
void ReadNestedArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    // Taken once and before the count is known, so an empty array uses up its nested commands as
    // well and the outer run does not execute them as its own.
    const CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    BinaryReadTransfer& reader = Reader(context);
    ArraySlot& slot = *context.arraySlot;
    int32_t count = 0;
    // The stored size of an element depends on the nested commands, so the check assumes just one
    // byte for each.
    reader.ReadCount(count, 1);
    ResizeManagedArray(slot, command.elementClass, count);
    for (int32_t i = 0; i < count && slot.array; ++i)
    {
        // Each element runs a fresh copy of the cursor, because a run advances the one it is
        // given. Three elements with two nested commands run the same two commands three times.
        CommandCursor run = range;
        RunNestedCommands(run, context.transfer, ManagedArrayElementTarget(slot, command.elementClass, i));
    }
}

// ---- Engine object references ------------------------------------------------------------

int32_t ReadObjectReference(BinaryReadTransfer& reader)
{
    // The stored file id and path id are turned into an instance ID, which is what the resolving
    // functions take.
    int32_t instanceID = 0;
    TransferInstanceIDAsReference(reader, instanceID);
    return instanceID;
}

void ReadObjectReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    BinaryReadTransfer& reader = Reader(context);
    // Reading precedes the target test to keep the stream in step; resolving, which may load an
    // object, is left out when there is no field to fill.
    const int32_t instanceID = ReadObjectReference(reader);
    if (!context.target.object)
        return;
    StoreReference(context, command, ResolveObjectReferenceForField(instanceID, command.typeClass, reader.GetOptions()));
}

// The ids are all read before any is resolved: resolving may load objects.
void ReadObjectReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    BinaryReadTransfer& reader = Reader(context);
    ArraySlot& slot = *context.arraySlot;
    int32_t count = 0;
    reader.ReadCount(count, kStoredObjectReferenceSize);
    // The ids wait in this temporary list. With three references, all 36 bytes and the alignment
    // are consumed before the first object is resolved, so loading never happens in the middle of
    // the array's data.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.resize(static_cast<size_t>(count));
    for (int32_t& id : ids)
        id = ReadObjectReference(reader);
    reader.Align();
    ResizeManagedArray(slot, command.elementClass, count);
    for (int32_t i = 0; i < count && slot.array; ++i)
        StoreElement(slot, i, ResolveObjectReferenceForField(ids[static_cast<size_t>(i)], command.elementClass, reader.GetOptions()));
}

// ---- Fields held by reference ------------------------------------------------------------

// The id read now; the object is stored once the references after the host's fields are read.
void ReadManagedReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    BinaryReadTransfer& reader = Reader(context);
    int32_t id = 0;
    reader.TransferInt32(id, "id");
    // The target and command are recorded with the id, so the field can be found again when its
    // object is available.
    AddPendingFieldReference(reader.GetManagedReferencesRegistry(), context.target, command, id);
}

void ReadManagedReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    BinaryReadTransfer& reader = Reader(context);
    ArraySlot& slot = *context.arraySlot;
    int32_t count = 0;
    reader.ReadCount(count, sizeof(int32_t));
    // The array gets its final size before any id is queued, because the pending entries name a
    // slot and an index in it.
    ResizeManagedArray(slot, command.elementClass, count);
    ManagedReferencesRegistry* registry = reader.GetManagedReferencesRegistry();
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t id = 0;
        reader.TransferInt32(id, "id");
        AddPendingElementReference(registry, slot, command.elementClass, i, id);
    }
}
} // namespace

// Each row must consume exactly what the matching row of BuildBinaryWriteTraits produces, so a
// routine changed here needs the same change there.
void BuildBinaryReadTraits(TransferKindRoutines& routines)
{
    FillPlainValueRows<ReadScalar, ReadValue, ReadArray, ReadFixedBuffer>(routines);
    // The rows from here on are not covered by the plain-value fill. Their third entry is null
    // because fixed buffers exist only for primitive elements.
    routines.rows[kBuiltinRowString] = BuiltinTypeRoutines{&ReadStringField, &ReadStringArray, nullptr};
    routines.rows[kBuiltinRowAnimationCurve] =
        BuiltinTypeRoutines{&ReadWrappedField<kWrappedAnimationCurve>, &ReadWrappedArray<kWrappedAnimationCurve>, nullptr};
    routines.rows[kBuiltinRowGradient] =
        BuiltinTypeRoutines{&ReadWrappedField<kWrappedGradient>, &ReadWrappedArray<kWrappedGradient>, nullptr};
    routines.rows[kBuiltinRowRectOffset] =
        BuiltinTypeRoutines{&ReadWrappedField<kWrappedRectOffset>, &ReadWrappedArray<kWrappedRectOffset>, nullptr};
    routines.rows[kBuiltinRowGUIStyle] =
        BuiltinTypeRoutines{&ReadWrappedField<kWrappedGUIStyle>, &ReadWrappedArray<kWrappedGUIStyle>, nullptr};
    routines.invokeCallback = &InvokeSerializationCallback<BinaryReadTransfer>;
    routines.transferArrayOrList = &TransferArrayOrList<BinaryReadTransfer>;
    // The nested field routine is the same one the writer installs, since it only runs other
    // commands; the array needs its own because it reads a count.
    routines.nestedObject = BuiltinTypeRoutines{&TransferNestedObjectField, &ReadNestedArray, nullptr};
    routines.objectReference = BuiltinTypeRoutines{&ReadObjectReferenceField, &ReadObjectReferenceArray, nullptr};
    routines.managedReference = BuiltinTypeRoutines{&ReadManagedReferenceField, &ReadManagedReferenceArray, nullptr};
}
