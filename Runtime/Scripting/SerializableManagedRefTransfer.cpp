// The holder's part of its host's transfers: `m_Script` where the host puts
// it, the instance's fields after the host's own (only with an instance).
#include <type_traits>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

template <class TransferFunction>
void SerializableManagedRef::Transfer(Object& host, TransferFunction& transfer, bool scriptPart)
{
    if (!scriptPart)
    {
        if (!HasInstance(host))
            return;
        // Former names of the fields are registered under the script class.
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
            transfer.SetCurrentTypeName(Scripting::GetClassName(GetClass()));
        TransferScriptingObject(transfer, GetInstance(host), GetClass(), m_Cache);
        return;
    }
    PPtr<KavexScript> script = PPtr<KavexScript>::FromInstanceID(m_Script);
    transfer.Transfer(script, "m_Script");
    if constexpr (TransferFunction::IsRemapping())
    {
        // A changed reference rebinds the host; an unchanged one is left alone.
        if (transfer.IsWriteBack() && script.GetInstanceID() != m_Script)
            SetScript(host, script.GetInstanceID());
    }
    else if constexpr (TransferFunction::IsReading())
    {
        SetScript(host, script.GetInstanceID());
        // A host produced before its script was in memory holds the id without
        // an instance: it gets its instance now that its data is read.
        if (IsInstanceMissing(host) && (!m_Cache || !m_Cache->klass))
        {
            const KavexScript* held = m_Script != 0 ? PPtr<KavexScript>::FromInstanceID(m_Script).Resolve() : nullptr;
            if (held && held->GetClass())
                RebuildInstance(host, held->GetClass(), nullptr);
        }
    }
}

template void SerializableManagedRef::Transfer(Object&, BinaryWriteTransfer&, bool);
template void SerializableManagedRef::Transfer(Object&, BinaryReadTransfer&, bool);
template void SerializableManagedRef::Transfer(Object&, SafeBinaryRead&, bool);
template void SerializableManagedRef::Transfer(Object&, TypeTreeBuildTransfer&, bool);
template void SerializableManagedRef::Transfer(Object&, PPtrRemapTransfer&, bool);
