/*
 * Copies values between managed wrapper objects and the native values behind them, and gives field
 * routines their helpers for arrays, object references and fields held by reference. Each
 * WrappedValueType bundles the functions of one native type, so the two conversion functions can
 * work through it without knowing the type. Array helpers share an ArraySlot, which has to be
 * sized by ResizeManagedArray before its elements are addressed. References by id are not stored
 * at once: the AddPending functions note the place in the registry, and the object is stored there
 * after the referenced objects have been read.
 */
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedWrapperConversions.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Modules/IMGUIModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Scripting/ManagedReference/ManagedReferencesRegistry.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Scripting/ScriptingRecordMemory.h"

namespace
{
const char kConversionsSourceFile[] = "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedWrapperConversions";
// A wrapper's native value is its first field, right after the object header.
constexpr size_t kNativePointerOffset = 16;

// The result must be released with DestroyTemporary of the same T, which uses the same memory
// label.
template <class T>
void* CreateTemporary()
{
    void* memory = AllocateScriptingRecord(sizeof(T), alignof(T), kMemTempAlloc, kConversionsSourceFile, __LINE__);
    // A curve takes an allocator label, so its own storage is temporary as well. The other types
    // are default constructed.
    if constexpr (std::is_same_v<T, AnimationCurve>)
        return new (memory) T(kMemTempAlloc);
    else
        return new (memory) T();
}

template <class T>
void DestroyTemporary(void* value)
{
    if (!value)
        return;
    // The value was built by placement new, so its destructor has to be called by hand before the
    // memory is freed.
    static_cast<T*>(value)->~T();
    FreeMemory(value, kMemTempAlloc);
}

// Uses T's assignment, so destination must already be a constructed T and not raw memory.
template <class T>
void CopyValue(void* destination, const void* source)
{
    *static_cast<T*>(destination) = *static_cast<const T*>(source);
}

template <class T>
void ReadWrappedValue(BinaryReadTransfer& transfer, void* value)
{
    transfer.Transfer(*static_cast<T*>(value), "data");
}

template <class T>
void WriteWrappedValue(BinaryWriteTransfer& transfer, void* value)
{
    transfer.Transfer(*static_cast<T*>(value), "data");
}

void* CreateStyle()
{
    // The style type belongs to the IMGUI module and is reached only through its interface.
    // Without the module there is no style, and callers get null.
    IMGUIModule* module = GetIMGUIModule();
    return module ? module->CreateGUIStyle() : nullptr;
}

void DestroyStyle(void* style)
{
    if (IMGUIModule* module = GetIMGUIModule(); module && style)
        module->DestroyGUIStyle(style);
}

void CopyStyle(void* destination, const void* source)
{
    if (IMGUIModule* module = GetIMGUIModule())
        module->CopyGUIStyle(destination, source);
}

void ReadStyle(BinaryReadTransfer& transfer, void* style)
{
    if (IMGUIModule* module = GetIMGUIModule())
        module->TransferGUIStyle(transfer, style);
}

void WriteStyle(BinaryWriteTransfer& transfer, void* style)
{
    if (IMGUIModule* module = GetIMGUIModule())
        module->TransferGUIStyle(transfer, style);
}

} // namespace

// The stored sizes: a curve's count and three modes; a gradient's 168 bytes;
// a style's empty name, eight states, four offsets, the font and its settings.
const WrappedValueType kWrappedAnimationCurve{&CreateTemporary<AnimationCurve>, &DestroyTemporary<AnimationCurve>,
                                              &CopyValue<AnimationCurve>,       &ReadWrappedValue<AnimationCurve>,
                                              &WriteWrappedValue<AnimationCurve>,      16,
                                              false};
const WrappedValueType kWrappedGradient{&CreateTemporary<Gradient>, &DestroyTemporary<Gradient>, &CopyValue<Gradient>,
                                        &ReadWrappedValue<Gradient>,       &WriteWrappedValue<Gradient>,       168,
                                        false};
const WrappedValueType kWrappedRectOffset{&CreateTemporary<RectOffset>, &DestroyTemporary<RectOffset>, &CopyValue<RectOffset>,
                                          &ReadWrappedValue<RectOffset>,       &WriteWrappedValue<RectOffset>,       16,
                                          false};
// The style has no templates like the types above, because its native type is not known here.
// Every function goes through the module.
const WrappedValueType kWrappedGUIStyle{&CreateStyle, &DestroyStyle, &CopyStyle, &ReadStyle, &WriteStyle, 348, true};

ScriptingObjectPtr CreateManagedWrapper(ScriptingClassPtr klass)
{
    return klass ? Scripting::NewObjectConstructedLogged(klass) : nullptr;
}

void* GetWrappedNativeValue(ScriptingObjectPtr wrapper)
{
    // A missing wrapper gives null, which the callers treat as nothing to copy.
    if (!wrapper)
        return nullptr;
    void* value;
    // Reads the pointer stored 16 bytes into the object. The result is the wrapper's own value and
    // not a copy, so writing to it changes the wrapper.
    memcpy(&value, reinterpret_cast<const char*>(wrapper) + kNativePointerOffset, sizeof(value));
    return value;
}

void ManagedWrapperToNative(const WrappedValueType& type, ScriptingClassPtr klass, ScriptingObjectPtr* slot, void* out)
{
    // An empty slot is given a new wrapper first, so out receives the value of a freshly
    // constructed one and is not left unset.
    if (!*slot)
        *slot = CreateManagedWrapper(klass);
    if (const void* native = GetWrappedNativeValue(*slot); native && out)
        type.copy(out, native);
}

void NativeToManagedWrapper(const WrappedValueType& type, ScriptingClassPtr klass, const void* native, void* slot)
{
    // A wrapper already in the slot is kept and only its native value is overwritten, so other
    // references to that wrapper see the new value as well.
    ScriptingObjectPtr wrapper = LoadManagedReference(slot);
    if (!wrapper)
    {
        wrapper = CreateManagedWrapper(klass);
        Scripting::GCWriteBarrier(slot, wrapper);
    }
    if (void* value = GetWrappedNativeValue(wrapper); value && native)
        type.copy(value, native);
}

void ResizeManagedArray(ArraySlot& slot, ScriptingClassPtr elementClass, int32_t n)
{
    // An array of the right length is reused with its elements, so existing objects in it can be
    // filled again. Any other length gives a new array, and the old elements are not carried over.
    if (slot.array && slot.length == n)
        return;
    slot.array = Scripting::NewScriptingArray(elementClass, Scripting::GetClassArrayElementSize(elementClass),
                                              static_cast<uint32_t>(n < 0 ? 0 : n));
    // A length of -1 marks that no array could be made.
    slot.length = slot.array ? n : -1;
}

void* GetManagedArrayElement(const ArraySlot& slot, int32_t index, int32_t elementSize)
{
    // elementSize must be the real stride of the array: the class's element size for structs,
    // kReferenceSize for references.
    return Scripting::GetScriptingArrayElementPtr(slot.array, static_cast<size_t>(index), static_cast<size_t>(elementSize));
}

CommandTarget ManagedArrayElementTarget(const ArraySlot& slot, ScriptingClassPtr elementClass, int32_t index)
{
    // Struct elements lie inside the array, so the array itself is the target and the offset leads
    // to the element. With a size of 12, index 3 starts 36 bytes after kArrayDataOffset.
    if (Scripting::ClassIsValueType(elementClass))
    {
        const int32_t size = Scripting::GetClassArrayElementSize(elementClass);
        return CommandTarget{false, reinterpret_cast<ScriptingObjectPtr>(slot.array), elementClass,
                             static_cast<int32_t>(Scripting::kArrayDataOffset) + index * size};
    }
    void* address = GetManagedArrayElement(slot, index, kReferenceSize);
    ScriptingObjectPtr element = LoadManagedReference(address);
    // An empty element gets a new object, stored in the array at once, so that the commands have
    // something to fill.
    if (!element)
    {
        element = Scripting::NewObjectConstructedLogged(elementClass);
        Scripting::GCWriteBarrier(address, element);
    }
    return CommandTarget{true, element, elementClass, -1};
}

ScriptingObjectPtr ResolveObjectReferenceForField(int32_t instanceID, ScriptingClassPtr fieldClass, uint32_t transferOptions)
{
    if (instanceID == 0)
        return nullptr;
    ScriptingObjectPtr wrapper = Scripting::ScriptingWrapperForInstanceIDForTransfer(instanceID, fieldClass, transferOptions);
    if (!wrapper || !fieldClass)
        return nullptr;
    // The wrapper found for an id can be of a class the field cannot hold. Only the field's class
    // or one derived from it is returned, anything else becomes null.
    ScriptingClassPtr klass = Scripting::GetObjectClass(wrapper);
    return klass == fieldClass || Scripting::ClassHasParent(klass, fieldClass) ? wrapper : nullptr;
}

void InvokeInternalOnAfterDeserialize(ScriptingObjectPtr style)
{
    IMGUIModule* module = GetIMGUIModule();
    if (!style || !module)
        return;
    // Looked up by name with no parameters. If the class has no such method, nothing is called.
    ScriptingMethodPtr method = Scripting::FindMethodInHierarchy(module->GetGUIStyleClass(), "InternalOnAfterDeserialize", 0);
    if (!method)
        return;
    ScriptingInvocation invocation(style, method);
    invocation.raiseIntoCallingScript = true;
    invocation.InvokeChecked();
}

void AddPendingFieldReference(ManagedReferencesRegistry* registry, const CommandTarget& target,
                              const SerializationCommandPayload& command, int32_t id)
{
    if (!registry || !target.object)
        return;
    ManagedReferenceAssignment assignment;
    assignment.target = target.object;
    assignment.fieldOffset = command.fieldOffset;
    // -1 says that the field lies directly in the object. Otherwise the struct's offset is kept,
    // and ApplyPendingManagedReferences adds it without the header.
    assignment.structOffset = target.isObject ? -1 : target.embeddedOffset;
    // Kept with the assignment because the object's class is known only later, when it is checked
    // against this one.
    assignment.declaredClass = command.typeClass;
    registry->AddPendingReference(id, assignment);
}

void AddPendingElementReference(ManagedReferencesRegistry* registry, const ArraySlot& slot, ScriptingClassPtr elementClass,
                                int32_t index, int32_t id)
{
    if (!registry || !slot.array)
        return;
    ManagedReferenceAssignment assignment;
    assignment.target = reinterpret_cast<ScriptingObjectPtr>(slot.array);
    // The index also tells ApplyPendingManagedReferences that target is an array and not an object
    // with fields.
    assignment.elementIndex = index;
    assignment.declaredClass = elementClass;
    registry->AddPendingReference(id, assignment);
}

void StoreReference(const CommandRunContext& context, const SerializationCommandPayload& command, ScriptingObjectPtr value)
{
    // With no target object there is no address to write to, and the value is dropped.
    if (context.target.object)
        Scripting::GCWriteBarrier(GetFieldAddress(context.target, command.fieldOffset), value);
}

void StoreElement(const ArraySlot& slot, int32_t index, ScriptingObjectPtr value)
{
    // The array must hold references and the index must lie within it, as neither is checked here.
    Scripting::GCWriteBarrier(GetManagedArrayElement(slot, index, kReferenceSize), value);
}
