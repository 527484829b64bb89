// Transfer kind 7: the reference remapper over script fields. Plain values
// hold no references and hand nothing over. Engine object references are
// handed over as instance ids and resolved anew afterwards, so a field whose
// object is gone becomes null even without write-back. Class-backed values
// go through their native form and back, so null ones end up holding
// default objects. Objects held by reference only get their ids here: their
// fields are visited once, inside the references block.
#include <cstring>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedWrapperConversions.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/RemapScriptFieldRoutines.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SharedCommandRoutines.h"
#include "Runtime/Modules/IMGUIModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Scripting/ManagedReference/ManagedReferencesRegistry.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"

namespace
{

PPtrRemapTransfer& Remapper(const CommandRunContext& context)
{
    return *static_cast<PPtrRemapTransfer*>(context.transfer);
}

// The command's meta flags on the remapper's stack while it lives; none pushed for 0.
class CommandMetaFlagScope
{
public:
    CommandMetaFlagScope(PPtrRemapTransfer& remapper, uint32_t flags) : m_Remapper(remapper), m_Pushed(flags != 0)
    {
        if (m_Pushed)
            m_Remapper.PushMetaFlag(flags);
    }
    ~CommandMetaFlagScope()
    {
        if (m_Pushed)
            m_Remapper.PopMetaFlag();
    }
    CommandMetaFlagScope(const CommandMetaFlagScope&) = delete;
    CommandMetaFlagScope& operator=(const CommandMetaFlagScope&) = delete;

private:
    PPtrRemapTransfer& m_Remapper;
    bool m_Pushed;
};

void* ElementAddress(const ArraySlot& slot, int32_t index)
{
    return GetManagedArrayElement(slot, index, kReferenceSize);
}

void NoReferences(const SerializationCommandPayload&, CommandRunContext&)
{
}

// ---- Class-backed values -----------------------------------------------------------------

// The wrapper at the address, a new default one stored there when it holds null.
void EnsureWrapper(const WrappedValueType& type, ScriptingClassPtr klass, void* address)
{
    if (LoadManagedReference(address))
        return;
    const ScopedWrappedValue defaults(type);
    if (defaults.Get())
        NativeToManagedWrapper(type, klass, defaults.Get(), address);
}

// Curves, gradients and rect offsets: the values come back unchanged, so the
// round trip through the native form only leaves default objects in null
// places. Rect offsets push their flags around it.
template <const WrappedValueType& Type, bool PushesMetaFlags>
void RemapWrappedField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const CommandMetaFlagScope scope(Remapper(context), PushesMetaFlags ? command.metaFlags : 0);
    if (context.target.object)
        EnsureWrapper(Type, command.typeClass, GetFieldAddress(context.target, command.fieldOffset));
}

template <const WrappedValueType& Type, bool PushesMetaFlags>
void RemapWrappedArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const CommandMetaFlagScope scope(Remapper(context), PushesMetaFlags ? command.metaFlags : 0);
    const ArraySlot& slot = *context.arraySlot;
    for (int32_t i = 0; i < ManagedArraySlotCount(slot); ++i)
        EnsureWrapper(Type, command.elementClass, ElementAddress(slot, i));
}

// A style's nine references go through the remapper on a native copy, which
// is then copied back into the managed style (a default one in a null place).
void RemapStyleAt(PPtrRemapTransfer& remapper, IMGUIModule& module, ScriptingClassPtr klass, void* address)
{
    const ScopedWrappedValue value(kWrappedGUIStyle);
    if (!value.Get())
        return;
    ScriptingObjectPtr wrapper = address ? LoadManagedReference(address) : nullptr;
    if (const void* native = GetWrappedNativeValue(wrapper))
        kWrappedGUIStyle.copy(value.Get(), native);
    module.RemapGUIStyleReferences(remapper, value.Get());
    if (address)
        NativeToManagedWrapper(kWrappedGUIStyle, klass, value.Get(), address);
}

void RemapStyleField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    IMGUIModule* module = GetIMGUIModule();
    if (!module)
        return;
    PPtrRemapTransfer& remapper = Remapper(context);
    const CommandMetaFlagScope scope(remapper, command.metaFlags);
    void* address = context.target.object ? GetFieldAddress(context.target, command.fieldOffset) : nullptr;
    RemapStyleAt(remapper, *module, command.typeClass, address);
}

void RemapStyleArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    IMGUIModule* module = GetIMGUIModule();
    if (!module)
        return;
    PPtrRemapTransfer& remapper = Remapper(context);
    const CommandMetaFlagScope scope(remapper, command.metaFlags);
    const ArraySlot& slot = *context.arraySlot;
    for (int32_t i = 0; i < ManagedArraySlotCount(slot); ++i)
        RemapStyleAt(remapper, *module, command.elementClass, ElementAddress(slot, i));
}

// ---- Engine object references ------------------------------------------------------------

void RemapObjectReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    PPtrRemapTransfer& remapper = Remapper(context);
    void* address = context.target.object ? GetFieldAddress(context.target, command.fieldOffset) : nullptr;
    int32_t instanceID = address ? Scripting::GetInstanceIDFromScriptingWrapper(LoadManagedReference(address)) : 0;
    {
        const CommandMetaFlagScope scope(remapper, command.metaFlags);
        remapper.RemapInstanceID(instanceID);
    }
    if (address)
        Scripting::GCWriteBarrier(address, ResolveObjectReferenceForField(instanceID, command.typeClass, remapper.GetOptions()));
}

// Every id is handed over before any is resolved: resolving may load objects.
void RemapObjectReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    PPtrRemapTransfer& remapper = Remapper(context);
    const ArraySlot& slot = *context.arraySlot;
    const int32_t count = ManagedArraySlotCount(slot);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        ids[static_cast<size_t>(i)] = Scripting::GetInstanceIDFromScriptingWrapper(LoadManagedReference(ElementAddress(slot, i)));
    {
        const CommandMetaFlagScope scope(remapper, command.metaFlags);
        for (int32_t& id : ids)
            remapper.RemapInstanceID(id);
    }
    for (int32_t i = 0; i < count; ++i)
        Scripting::GCWriteBarrier(ElementAddress(slot, i), ResolveObjectReferenceForField(ids[static_cast<size_t>(i)], command.elementClass,
                                                                                          remapper.GetOptions()));
}

// ---- Nested objects ----------------------------------------------------------------------

void RemapNestedField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const CommandMetaFlagScope scope(Remapper(context), command.metaFlags);
    TransferNestedObjectField(command, context);
}

// Null class elements are constructed and stored first.
void RemapNestedArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    const CommandMetaFlagScope scope(Remapper(context), command.metaFlags);
    const ArraySlot& slot = *context.arraySlot;
    for (int32_t i = 0; i < ManagedArraySlotCount(slot); ++i)
    {
        CommandCursor run = range;
        RunNestedCommands(run, context.transfer, ManagedArrayElementTarget(slot, command.elementClass, i));
    }
}

// ---- Fields held by reference ------------------------------------------------------------

// Only an id here (null included); the object's fields are visited in the block.
void RemapManagedReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    PPtrRemapTransfer& remapper = Remapper(context);
    const CommandMetaFlagScope scope(remapper, command.metaFlags);
    if (ManagedReferencesRegistry* registry = remapper.GetManagedReferencesRegistry())
        registry->GetOrAddId(context.target.object ? LoadManagedReference(GetFieldAddress(context.target, command.fieldOffset)) : nullptr);
}

void RemapManagedReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    PPtrRemapTransfer& remapper = Remapper(context);
    const CommandMetaFlagScope scope(remapper, command.metaFlags);
    ManagedReferencesRegistry* registry = remapper.GetManagedReferencesRegistry();
    const ArraySlot& slot = *context.arraySlot;
    for (int32_t i = 0; registry && i < ManagedArraySlotCount(slot); ++i)
        registry->GetOrAddId(LoadManagedReference(ElementAddress(slot, i)));
}
} // namespace

void BuildRemapTraits(TransferKindRoutines& routines)
{
    for (BuiltinTypeRoutines& row : routines.rows)
        row = BuiltinTypeRoutines{&NoReferences, &NoReferences, &NoReferences};
    routines.rows[kBuiltinRowAnimationCurve] = BuiltinTypeRoutines{
        &RemapWrappedField<kWrappedAnimationCurve, false>, &RemapWrappedArray<kWrappedAnimationCurve, false>, nullptr};
    routines.rows[kBuiltinRowGradient] =
        BuiltinTypeRoutines{&RemapWrappedField<kWrappedGradient, false>, &RemapWrappedArray<kWrappedGradient, false>, nullptr};
    routines.rows[kBuiltinRowRectOffset] =
        BuiltinTypeRoutines{&RemapWrappedField<kWrappedRectOffset, true>, &RemapWrappedArray<kWrappedRectOffset, true>, nullptr};
    routines.rows[kBuiltinRowGUIStyle] = BuiltinTypeRoutines{&RemapStyleField, &RemapStyleArray, nullptr};
    routines.invokeCallback = &InvokeSerializationCallback<PPtrRemapTransfer>;
    routines.transferArrayOrList = &TransferArrayOrList<PPtrRemapTransfer>;
    routines.nestedObject = BuiltinTypeRoutines{&RemapNestedField, &RemapNestedArray, nullptr};
    routines.objectReference = BuiltinTypeRoutines{&RemapObjectReferenceField, &RemapObjectReferenceArray, nullptr};
    routines.managedReference = BuiltinTypeRoutines{&RemapManagedReferenceField, &RemapManagedReferenceArray, nullptr};
}
