/*
 * Walks the field's custom attributes and copies out each stored old name; a field without
 * attribute info gives an empty list.
 */
#pragma once
// The names a managed field was stored under before: the old names of its
// FormerlySerializedAs attributes, in declaration order.
#include <string>
#include <vector>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

inline std::vector<std::string> FormerFieldNames(KavexClass* klass, const char* field)
{
    std::vector<std::string> names;
    KavexCustomAttrInfo* info = KavexCustomAttrsFromField(KavexClassGetFieldFromName(klass, field));
    if (!info)
        return names;
    auto* items = static_cast<KavexArrayOf<KavexObject*>*>(KavexCustomAttrsConstruct(info));
    for (uintptr_t i = 0; i < items->Length(); ++i)
    {
        // The class must match exactly, so attributes of other classes are passed over.
        if (KavexObjectGetClass((*items)[i]) == gKavexClassSlot<QuarnEngine::FormerlySerializedAsAttribute>)
            names.push_back(Scripting::ScriptingStringToCoreString(
                                static_cast<QuarnEngine::FormerlySerializedAsAttribute*>((*items)[i])->m_oldName)
                                .c_str());
    }
    // Freed last, after the loop; the names are std::string copies by then and do not depend on
    // it.
    KavexCustomAttrsFree(info);
    return names;
}
