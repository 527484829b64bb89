#pragma once
// The conversions every transfer kind shares: managed wrappers of native
// values (curve, gradient, rect offset, GUI style) and their native values,
// engine object references and instance ids, array resizing, and the targets
// of array elements. A wrapper holds, as its first field, the address of the
// native value it owns.
#include <cstdint>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandRunContext.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class ManagedReferencesRegistry;

// How one kind of native value is made, copied and stored. Temporary values
// come from `create` and go back through `destroy`.
struct WrappedValueType
{
    void* (*create)();
    void (*destroy)(void* value);
    void (*copy)(void* destination, const void* source);
    void (*read)(BinaryReadTransfer& transfer, void* value);
    void (*write)(BinaryWriteTransfer& transfer, void* value);
    // The fewest bytes one stored value takes (counts of stored values are checked with it).
    uint64_t minimumStoredSize;
    // Styles call "InternalOnAfterDeserialize" after every read.
    bool isStyle;
};

extern const WrappedValueType kWrappedAnimationCurve;
extern const WrappedValueType kWrappedGradient;
extern const WrappedValueType kWrappedRectOffset;
// Forwards to the immediate-mode GUI module; without the module nothing is made.
extern const WrappedValueType kWrappedGUIStyle;

// A temporary native value, freed when it goes out of scope.
class ScopedWrappedValue
{
public:
    explicit ScopedWrappedValue(const WrappedValueType& type) : m_Type(type), m_Value(type.create()) {}
    ~ScopedWrappedValue() { m_Type.destroy(m_Value); }
    ScopedWrappedValue(const ScopedWrappedValue&) = delete;
    ScopedWrappedValue& operator=(const ScopedWrappedValue&) = delete;
    void* Get() const { return m_Value; }

private:
    const WrappedValueType& m_Type;
    void* m_Value;
};

// An instance of the class with its parameterless constructor run; an
// exception there is logged and the object used as constructed so far.
ScriptingObjectPtr CreateManagedWrapper(ScriptingClassPtr klass);
// The wrapper's native value; null for a null wrapper or one without value.
void* GetWrappedNativeValue(ScriptingObjectPtr wrapper);

// The wrapper in the slot, after a new one is stored there when it holds
// null; its native value is copied into `out`. A caller that must not change
// the field passes a copy of the field's value.
void ManagedWrapperToNative(const WrappedValueType& type, ScriptingClassPtr klass, ScriptingObjectPtr* slot, void* out);
// The native value copied, as a whole, into the wrapper at `slot` (an address
// in managed memory), which gets a new wrapper first when it holds null.
void NativeToManagedWrapper(const WrappedValueType& type, ScriptingClassPtr klass, const void* native, void* slot);

// Makes the slot's array hold n elements of the class: a new array (null or
// zero elements) when its length differs, else nothing changes.
void ResizeManagedArray(ArraySlot& slot, ScriptingClassPtr elementClass, int32_t n);
// A reference stored into the target's field (nothing without a target)
// and into element i of the slot's array, through the write barrier.
void StoreReference(const CommandRunContext& context, const SerializationCommandPayload& command, ScriptingObjectPtr value);
void StoreElement(const ArraySlot& slot, int32_t index, ScriptingObjectPtr value);
// An element of an array of references.
constexpr int32_t kReferenceSize = sizeof(void*);
// The address of element i of the slot's array (elements begin 32 bytes in).
void* GetManagedArrayElement(const ArraySlot& slot, int32_t index, int32_t elementSize);
// Where element i's fields lie: in place inside the array for a struct
// element, else the element object, constructed and stored when null.
CommandTarget ManagedArrayElementTarget(const ArraySlot& slot, ScriptingClassPtr elementClass, int32_t index);

// The managed object an instance id read into a field (or element) of the
// class stands for: null for 0, for an object that cannot be found and for
// one that is not an instance of the class. Option bit 23 resolves without
// loading through the object map first.
ScriptingObjectPtr ResolveObjectReferenceForField(int32_t instanceID, ScriptingClassPtr fieldClass, uint32_t transferOptions);

// Calls "InternalOnAfterDeserialize" (looked up in the module's style class
// and its bases) on the style; nothing for null or without such a method. An
// exception is logged and raised again into script code on the stack.
void InvokeInternalOnAfterDeserialize(ScriptingObjectPtr style);

// What the readers record for an id read from a field held by reference:
// the command's field of the target, or element `index` of the slot's array,
// receives the id's object once the references after the fields are read.
// Nothing without a registry, a target object or an array.
void AddPendingFieldReference(ManagedReferencesRegistry* registry, const CommandTarget& target,
                              const SerializationCommandPayload& command, int32_t id);
void AddPendingElementReference(ManagedReferencesRegistry* registry, const ArraySlot& slot, ScriptingClassPtr elementClass,
                                int32_t index, int32_t id);
