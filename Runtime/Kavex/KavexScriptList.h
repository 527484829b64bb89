#pragma once
// The scripting manager's list of script assets: instance ids ascending,
// without duplicates, stored as a "set" of references. Lookups resolve every
// id they pass (loading the script when needed) and skip ids that do not load.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

class KavexScript;

struct KavexScriptList : dynamic_array<PPtr<KavexScript>>
{
    KavexScriptList() : dynamic_array<PPtr<KavexScript>>(kMemScriptManager) {}
    // Data read from a file need not be ordered: sorts and drops duplicates.
    void SortAndRemoveDuplicates();
    bool Contains(int32_t instanceID) const;
};

// Inserts the script's id at its sorted place; nothing when it is there already.
void RegisterScript(KavexScriptList& list, const KavexScript* script);
KavexScript* FindScriptByClass(const KavexScriptList& list, ScriptingClassPtr klass);
// Split at the last ".": the namespace before it, the class name after it.
KavexScript* FindScriptByFullName(const KavexScriptList& list, const char* fullName);

// A "set" with no alignment after its elements.
template <>
struct SerializeTraits<KavexScriptList>
{
    using value_type = PPtr<KavexScript>;
    static constexpr bool kIsBasic = false;
    static constexpr bool kIsContainer = true;
    static const char* GetTypeString() { return "set"; }
    template <class TransferFunction>
    static void Transfer(KavexScriptList& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoFieldMetaFlags);
    }
};
