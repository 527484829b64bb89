/*
 * Collects the earlier names of a class's fields by walking its flat command list, reading the
 * old-name string out of each matching attribute object and putting it into one rename set. The
 * set is created when the first usable name turns up, so null means there is nothing to rename.
 * The class's cached command record owns the finished set, readers borrow it from there, and
 * destroying the record destroys it.
 */
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ScriptFieldFormerNames.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexObject.h"

namespace
{
const char kFormerNamesSourceFile[] = "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ScriptFieldFormerNames";

// Adds the old names of one field's FormerlySerializedAs attributes.
void AddFormerNamesOfField(ScriptingFieldPtr field, const char* fieldName, KavexClass* attributeClass,
                           KavexField* oldNameField, TransferNameConversions*& names)
{
    KavexCustomAttrInfo* info = KavexCustomAttrsFromField(field);
    if (!info)
        return;
    if (KavexCustomAttrsHas(info, attributeClass))
    {
        auto* items = static_cast<KavexArrayOf<KavexObject*>*>(KavexCustomAttrsConstruct(info));
        const uintptr_t count = items ? items->Length() : 0;
        for (uintptr_t i = 0; i < count; ++i)
        {
            KavexObject* attribute = (*items)[i];
            // The array may hold the field's other attributes too, and the offset of oldNameField
            // fits only objects of exactly this class.
            if (!attribute || KavexObjectGetClass(attribute) != attributeClass)
                continue;
            auto* oldName = *reinterpret_cast<KavexString**>(reinterpret_cast<char*>(attribute) + KavexFieldGetOffset(oldNameField));
            const core::string text = Scripting::ScriptingStringToCoreString(oldName);
            if (text.empty())
                continue;
            // Created on the first non-empty name and shared by all later fields through the
            // reference parameter.
            if (!names)
            {
                void* memory = AllocateMemoryForLabel(sizeof(TransferNameConversions), kMemSerialization,
                                                      alignof(TransferNameConversions), kFormerNamesSourceFile, __LINE__);
                // Leaves the loop instead of returning, so that the attribute info below is still
                // freed.
                if (!memory)
                    break;
                names = new (memory) TransferNameConversions(kMemSerialization, true, true);
            }
            // A field "speed" once stored as "velocity" adds the pair "velocity", "speed" under
            // the wildcard type.
            names->Add("*", text.c_str(), fieldName);
        }
    }
    KavexCustomAttrsFree(info);
}
} // namespace

TransferNameConversions* BuildScriptFieldFormerNames(const SerializationCommandList& commands)
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    KavexClass* attributeClass = core ? core->FormerlySerializedAsAttribute : nullptr;
    KavexField* oldNameField = attributeClass ? KavexClassGetFieldFromName(attributeClass, "m_oldName") : nullptr;
    if (!oldNameField)
        return nullptr;
    TransferNameConversions* names = nullptr;
    for (const SerializationCommand& command : commands)
    {
        // Unset payload members are zero, so commands without a field or a name are skipped.
        if (command.payload.field && command.payload.fieldName)
            AddFormerNamesOfField(command.payload.field, command.payload.fieldName, attributeClass, oldNameField, names);
    }
    return names;
}

void DestroyScriptFieldFormerNames(TransferNameConversions* names)
{
    if (!names)
        return;
    // The set was placed into labelled memory by hand, so it needs an explicit destructor call and
    // a release under the same label.
    names->~TransferNameConversions();
    FreeMemory(names, kMemSerialization);
}

// May build and cache the class's whole record on first use. The set stays owned by that record
// and must not be kept beyond it.
const TransferNameConversions* GetScriptFieldFormerNames(ScriptingClassPtr klass)
{
    const ClassSerializationCommands* record = SerializationCache::GetCommandsForClass(klass);
    return record ? record->formerNames : nullptr;
}
