// Transfer kind 5: script fields read tolerantly. Arrays are read into a
// temporary array first (its elements start at zero) and copied into the
// managed array in one block; the managed array is replaced only when the
// stored count differs. Every stored count goes through the reader's own
// check against the bytes left, so a corrupt count reads as an empty array.
// Without a target object values are read and dropped.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SafeBinaryReadScriptFields.h"
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryScriptFieldTypes.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedWrapperConversions.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SharedCommandRoutines.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Modules/IMGUIModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Scripting/ManagedReference/ManagedReferencesRegistry.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

namespace
{
constexpr const char kGenericElementTypeName[] = "Generic Kavex";
// Object references are looked up whatever their stored class.
constexpr const char kAnyObjectReferenceTypeName[] = "PPtr<$>";

SafeBinaryRead& SafeReader(const CommandRunContext& context)
{
    return *static_cast<SafeBinaryRead*>(context.transfer);
}

bool Found(int32_t answer) { return answer != SafeBinaryRead::kNotFound; }

// Looks up the open field's "Array" and its stored count (the starting
// count stays when "size" is not stored); false when there is no "Array" or
// when its count cannot be stored in the bytes left (the reader then stands
// out of bounds). On true the caller ends the array.
bool BeginStoredArray(SafeBinaryRead& reader, int32_t& count, int32_t startingCount = 0)
{
    count = startingCount;
    if (!reader.BeginArrayTransfer("Array", "Array", count))
        return false;
    if (reader.OpenArrayCountFits(count))
        return true;
    count = 0;
    reader.EndArrayTransfer();
    return false;
}

// ---- Built-in values ---------------------------------------------------------------------

template <class T>
struct SafeReadScalar
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        T scratch{};
        T* value = context.target.object ? static_cast<T*>(GetFieldAddress(context.target, command.fieldOffset)) : &scratch;
        SafeReader(context).TransferBasicValue(*value, command.fieldName, BasicTypeString<T>());
    }
};

// Members are looked up by name in the stored value, whatever its type name;
// a member the stored value lacks keeps its value.
template <class T>
void ReadValueMembers(SafeBinaryRead& reader, void* address)
{
    T value;
    memcpy(static_cast<void*>(&value), address, sizeof(T));
    SerializeTraits<T>::Transfer(value, reader);
    memcpy(address, &value, sizeof(T));
}

template <class T>
struct SafeReadValue
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        SafeBinaryRead& reader = SafeReader(context);
        if (!Found(reader.BeginTransfer(command.fieldName, SerializeTraits<T>::GetTypeString(), nullptr, true)))
            return;
        alignas(16) unsigned char scratch[sizeof(T)] = {};
        ReadValueMembers<T>(reader, context.target.object ? GetFieldAddress(context.target, command.fieldOffset) : scratch);
        reader.EndTransfer();
    }
};

// The open field's stored array into `elements`: primitive elements through
// the reader's basic-array rule, value-type elements member by member.
template <class T>
void ReadStoredElements(SafeBinaryRead& reader, dynamic_array<T>& elements)
{
    if constexpr (std::is_arithmetic_v<T>)
    {
        reader.TransferBasicArray(elements, BasicTypeString<T>());
    }
    else
    {
        int32_t count = 0;
        if (!BeginStoredArray(reader, count))
            return;
        elements.resize_zeroed(static_cast<size_t>(count));
        for (int32_t i = 0; i < count && !reader.IsOutOfBounds(); ++i)
        {
            if (!Found(reader.BeginTransfer("data", SerializeTraits<T>::GetTypeString(), nullptr, true)))
                continue;
            ReadValueMembers<T>(reader, &elements[static_cast<size_t>(i)]);
            reader.EndTransfer();
        }
        reader.EndArrayTransfer();
    }
    if (reader.IsOutOfBounds())
        elements.clear();
}

// Opens the field as "vector" and reads its elements; false when the field is absent.
template <class T>
bool ReadStoredArrayField(SafeBinaryRead& reader, const char* name, dynamic_array<T>& elements)
{
    if (!Found(reader.BeginTransfer(name, "vector", nullptr, true)))
        return false;
    ReadStoredElements(reader, elements);
    reader.EndTransfer();
    return reader.DidReadLastField();
}

template <class T>
struct SafeReadArray
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        dynamic_array<T> elements(kMemTempAlloc);
        if (!ReadStoredArrayField(SafeReader(context), command.fieldName, elements) || !context.target.object)
            return;
        ArraySlot& slot = *context.arraySlot;
        const int32_t count = static_cast<int32_t>(elements.size());
        ResizeManagedArray(slot, command.elementClass, count);
        if (slot.array && count > 0)
            memcpy(GetManagedArrayElement(slot, 0, sizeof(T)), elements.data(), elements.size() * sizeof(T));
    }
};

// Buffer elements past the stored count keep their values; stored elements past the capacity are dropped.
template <class T>
struct SafeReadFixedBuffer
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        dynamic_array<T> elements(kMemTempAlloc);
        if (!ReadStoredArrayField(SafeReader(context), command.fieldName, elements) || !context.target.object)
            return;
        const size_t capacity = static_cast<size_t>(Scripting::GetClassArrayElementSize(command.typeClass)) / sizeof(T);
        const size_t kept = elements.size() < capacity ? elements.size() : capacity;
        if (kept > 0)
            memcpy(GetFieldAddress(context.target, command.fieldOffset), elements.data(), kept * sizeof(T));
    }
};

// A stored field of that name of any type replaces the field, with the empty
// text when it is no string.
void SafeReadStringField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    SafeBinaryRead& reader = SafeReader(context);
    core::string text(kMemTempAlloc);
    reader.TransferString(text, command.fieldName);
    if (reader.DidReadLastField())
        StoreReference(context, command, reinterpret_cast<ScriptingObjectPtr>(Scripting::NewString(text.c_str())));
}

void SafeReadStringArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    SafeBinaryRead& reader = SafeReader(context);
    if (!Found(reader.BeginTransfer(command.fieldName, "vector", nullptr, true)))
        return;
    dynamic_array<core::string> texts(kMemTempAlloc);
    int32_t count = 0;
    if (BeginStoredArray(reader, count))
    {
        texts.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count && !reader.IsOutOfBounds(); ++i)
            reader.TransferString(texts[static_cast<size_t>(i)], "data");
        reader.EndArrayTransfer();
    }
    reader.EndTransfer();
    if (reader.IsOutOfBounds())
        texts.clear();
    if (!context.target.object)
        return;
    ArraySlot& slot = *context.arraySlot;
    ResizeManagedArray(slot, command.elementClass, static_cast<int32_t>(texts.size()));
    for (size_t i = 0; i < texts.size() && slot.array; ++i)
        StoreElement(slot, static_cast<int32_t>(i), reinterpret_cast<ScriptingObjectPtr>(Scripting::NewString(texts[i].c_str())));
}

// ---- Class-backed values -----------------------------------------------------------------

// One row's native value: how it is made and read, and its stored type name.
template <class Native>
struct NativeRow
{
    static const WrappedValueType& Type()
    {
        if constexpr (std::is_same_v<Native, AnimationCurve>)
            return kWrappedAnimationCurve;
        else if constexpr (std::is_same_v<Native, Gradient>)
            return kWrappedGradient;
        else
            return kWrappedRectOffset;
    }
    static const char* TypeName() { return SerializeTraits<Native>::GetTypeString(); }
    static void Read(SafeBinaryRead& reader, void* value) { SerializeTraits<Native>::Transfer(*static_cast<Native*>(value), reader); }
};
struct StyleRow
{
    static const WrappedValueType& Type() { return kWrappedGUIStyle; }
    static const char* TypeName() { return "GUIStyle"; }
    static void Read(SafeBinaryRead& reader, void* value)
    {
        if (IMGUIModule* module = GetIMGUIModule())
            module->TransferGUIStyle(reader, value);
    }
};

// A found value replaces the field's native value whole: members the stored
// value lacks take the defaults, not the old values.
template <class Row>
void SafeReadWrappedField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    SafeBinaryRead& reader = SafeReader(context);
    const ScopedWrappedValue value(Row::Type());
    if (!value.Get() || !Found(reader.BeginTransfer(command.fieldName, Row::TypeName(), nullptr, true)))
        return;
    Row::Read(reader, value.Get());
    reader.EndTransfer();
    if (!context.target.object)
        return;
    void* slot = GetFieldAddress(context.target, command.fieldOffset);
    NativeToManagedWrapper(Row::Type(), command.typeClass, value.Get(), slot);
    if (Row::Type().isStyle)
    {
        ScriptingObjectPtr style;
        memcpy(&style, slot, sizeof(style));
        InvokeInternalOnAfterDeserialize(style);
    }
}

// Native values made for one read, freed on every way out.
class TemporaryNativeValues
{
public:
    explicit TemporaryNativeValues(const WrappedValueType& type) : m_Type(type), m_Values(kMemTempAlloc) {}
    ~TemporaryNativeValues()
    {
        for (void* value : m_Values)
            m_Type.destroy(value);
    }
    TemporaryNativeValues(const TemporaryNativeValues&) = delete;
    TemporaryNativeValues& operator=(const TemporaryNativeValues&) = delete;
    void* Add() { return m_Values.emplace_back(m_Type.create()); }
    void Clear()
    {
        for (void* value : m_Values)
            m_Type.destroy(value);
        m_Values.clear();
    }
    const dynamic_array<void*>& Values() const { return m_Values; }

private:
    const WrappedValueType& m_Type;
    dynamic_array<void*> m_Values;
};

template <class Row>
void SafeReadWrappedArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    SafeBinaryRead& reader = SafeReader(context);
    if (!Found(reader.BeginTransfer(command.fieldName, "vector", nullptr, true)))
        return;
    TemporaryNativeValues values(Row::Type());
    int32_t count = 0;
    if (BeginStoredArray(reader, count))
    {
        for (int32_t i = 0; i < count && !reader.IsOutOfBounds(); ++i)
        {
            void* value = values.Add();
            if (value && Found(reader.BeginTransfer("data", Row::TypeName(), nullptr, true)))
            {
                Row::Read(reader, value);
                reader.EndTransfer();
            }
        }
        reader.EndArrayTransfer();
    }
    reader.EndTransfer();
    if (reader.IsOutOfBounds())
        values.Clear();
    if (!context.target.object)
        return;
    ArraySlot& slot = *context.arraySlot;
    const int32_t stored = static_cast<int32_t>(values.Values().size());
    ResizeManagedArray(slot, command.elementClass, stored);
    for (int32_t i = 0; i < stored && slot.array; ++i)
    {
        if (const void* value = values.Values()[static_cast<size_t>(i)])
            NativeToManagedWrapper(Row::Type(), command.elementClass, value, GetManagedArrayElement(slot, i, kReferenceSize));
    }
    if (!Row::Type().isStyle)
        return;
    for (int32_t i = 0; i < stored && slot.array; ++i)
    {
        ScriptingObjectPtr style;
        memcpy(&style, GetManagedArrayElement(slot, i, kReferenceSize), sizeof(style));
        InvokeInternalOnAfterDeserialize(style);
    }
}

// ---- Nested objects ----------------------------------------------------------------------

// The nested target comes first: a null class field holds a new default
// object afterwards even when its data is absent.
void SafeReadNestedField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const CommandTarget nested = GetOrCreateNestedTarget(command, context);
    CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    SafeBinaryRead& reader = SafeReader(context);
    if (!Found(reader.BeginTransfer(command.fieldName, command.typeName, nullptr, true)))
        return;
    RunNestedCommands(range, context.transfer, nested);
    reader.EndTransfer();
}

void SafeReadNestedArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    SafeBinaryRead& reader = SafeReader(context);
    const char* elementName = command.elementClass && command.elementTypeName ? command.elementTypeName : kGenericElementTypeName;
    if (!Found(reader.BeginTransfer(command.fieldName, elementName, nullptr, true)))
        return;
    ArraySlot& slot = *context.arraySlot;
    int32_t count = 0;
    if (BeginStoredArray(reader, count, slot.length > 0 ? slot.length : 0))
    {
        if (context.target.object)
            ResizeManagedArray(slot, command.elementClass, count);
        for (int32_t i = 0; i < count && slot.array && !reader.IsOutOfBounds(); ++i)
        {
            const CommandTarget element = ManagedArrayElementTarget(slot, command.elementClass, i);
            if (!Found(reader.BeginTransfer("data", elementName, nullptr, true)))
                continue;
            CommandCursor run = range;
            RunNestedCommands(run, context.transfer, element);
            reader.EndTransfer();
        }
        reader.EndArrayTransfer();
    }
    reader.EndTransfer();
}

// ---- Engine object references ------------------------------------------------------------

// The instance id of the stored reference; 0 when its members are absent.
int32_t SafeReadObjectReference(SafeBinaryRead& reader, const char* name)
{
    int32_t instanceID = 0;
    if (!Found(reader.BeginTransfer(name, kAnyObjectReferenceTypeName, nullptr, true)))
        return 0;
    TransferInstanceIDAsReference(reader, instanceID);
    reader.EndTransfer();
    return instanceID;
}

void SafeReadObjectReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    SafeBinaryRead& reader = SafeReader(context);
    const int32_t instanceID = SafeReadObjectReference(reader, command.fieldName);
    if (!reader.DidReadLastField() || !context.target.object)
        return;
    StoreReference(context, command, ResolveObjectReferenceForField(instanceID, command.typeClass, reader.GetOptions()));
}

// The ids are all read before any is resolved: resolving may load objects.
void SafeReadObjectReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    SafeBinaryRead& reader = SafeReader(context);
    if (!Found(reader.BeginTransfer(command.fieldName, "vector", nullptr, true)))
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    int32_t count = 0;
    if (BeginStoredArray(reader, count))
    {
        ids.resize_zeroed(static_cast<size_t>(count));
        for (int32_t i = 0; i < count && !reader.IsOutOfBounds(); ++i)
            ids[static_cast<size_t>(i)] = SafeReadObjectReference(reader, "data");
        reader.EndArrayTransfer();
    }
    reader.EndTransfer();
    if (reader.IsOutOfBounds())
        ids.clear();
    if (!context.target.object)
        return;
    ArraySlot& slot = *context.arraySlot;
    const int32_t stored = static_cast<int32_t>(ids.size());
    ResizeManagedArray(slot, command.elementClass, stored);
    for (int32_t i = 0; i < stored && slot.array; ++i)
        StoreElement(slot, i, ResolveObjectReferenceForField(ids[static_cast<size_t>(i)], command.elementClass, reader.GetOptions()));
}

// ---- Fields held by reference ------------------------------------------------------------

// A "managedReference" node's "id" (converted from another integer type);
// false when the node or its id is absent or cannot be converted.
bool ReadManagedReferenceId(SafeBinaryRead& reader, const char* name, int32_t& id)
{
    if (!Found(reader.BeginTransfer(name, "managedReference", nullptr, true)))
        return false;
    bool hasId = false;
    ConversionFunction conversion = nullptr;
    const int32_t answer = reader.BeginTransfer("id", "int", &conversion, false);
    if (answer == SafeBinaryRead::kNeedConversion)
    {
        if (conversion)
            hasId = conversion(&id, reader);
    }
    else if (Found(answer))
    {
        reader.ReadStoredValue(&id, sizeof(id));
        hasId = true;
    }
    if (Found(answer))
        reader.EndTransfer();
    reader.EndTransfer();
    return hasId && !reader.IsOutOfBounds();
}

// The field is not touched now: it receives its object once the references
// after the fields are read. A node without id leaves it alone for good.
void SafeReadManagedReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    SafeBinaryRead& reader = SafeReader(context);
    int32_t id = 0;
    if (ReadManagedReferenceId(reader, command.fieldName, id))
        AddPendingFieldReference(reader.GetManagedReferencesRegistry(), context.target, command, id);
}

void SafeReadManagedReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    SafeBinaryRead& reader = SafeReader(context);
    if (!Found(reader.BeginTransfer(command.fieldName, command.elementTypeName ? command.elementTypeName : "", nullptr, true)))
        return;
    ArraySlot& slot = *context.arraySlot;
    ManagedReferencesRegistry* registry = reader.GetManagedReferencesRegistry();
    int32_t count = 0;
    if (BeginStoredArray(reader, count, slot.length > 0 ? slot.length : 0))
    {
        if (context.target.object)
            ResizeManagedArray(slot, command.elementClass, count);
        for (int32_t i = 0; i < count && !reader.IsOutOfBounds(); ++i)
        {
            if (!Found(reader.BeginTransfer("data", "ManagedRefArrayItem", nullptr, true)))
                continue;
            int32_t id = 0;
            const bool hasId = ReadManagedReferenceId(reader, "reference", id);
            reader.EndTransfer();
            if (hasId)
                AddPendingElementReference(registry, slot, command.elementClass, i, id);
        }
        reader.EndArrayTransfer();
    }
    reader.EndTransfer();
}
} // namespace

void BuildSafeBinaryReadTraits(TransferKindRoutines& routines)
{
    FillPlainValueRows<SafeReadScalar, SafeReadValue, SafeReadArray, SafeReadFixedBuffer>(routines);
    routines.rows[kBuiltinRowColor32] = BuiltinTypeRoutines{&SafeReadValue<ColorRGBA>::Run, &SafeReadArray<ColorRGBA>::Run, nullptr};
    routines.rows[kBuiltinRowLayerMask] = BuiltinTypeRoutines{&SafeReadValue<BitField>::Run, &SafeReadArray<BitField>::Run, nullptr};
    routines.rows[kBuiltinRowString] = BuiltinTypeRoutines{&SafeReadStringField, &SafeReadStringArray, nullptr};
    routines.rows[kBuiltinRowAnimationCurve] =
        BuiltinTypeRoutines{&SafeReadWrappedField<NativeRow<AnimationCurve>>, &SafeReadWrappedArray<NativeRow<AnimationCurve>>, nullptr};
    routines.rows[kBuiltinRowGradient] =
        BuiltinTypeRoutines{&SafeReadWrappedField<NativeRow<Gradient>>, &SafeReadWrappedArray<NativeRow<Gradient>>, nullptr};
    routines.rows[kBuiltinRowRectOffset] =
        BuiltinTypeRoutines{&SafeReadWrappedField<NativeRow<RectOffset>>, &SafeReadWrappedArray<NativeRow<RectOffset>>, nullptr};
    routines.rows[kBuiltinRowGUIStyle] = BuiltinTypeRoutines{&SafeReadWrappedField<StyleRow>, &SafeReadWrappedArray<StyleRow>, nullptr};
    routines.invokeCallback = &InvokeSerializationCallback<SafeBinaryRead>;
    routines.transferArrayOrList = &TransferArrayOrList<SafeBinaryRead>;
    routines.nestedObject = BuiltinTypeRoutines{&SafeReadNestedField, &SafeReadNestedArray, nullptr};
    routines.objectReference = BuiltinTypeRoutines{&SafeReadObjectReferenceField, &SafeReadObjectReferenceArray, nullptr};
    routines.managedReference = BuiltinTypeRoutines{&SafeReadManagedReferenceField, &SafeReadManagedReferenceArray, nullptr};
}
