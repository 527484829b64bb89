/*
 * Reads a class's default execution order from its attribute object, copying the integer straight
 * out of the object's memory at the field's offset.
 */
#include "Runtime/Kavex/KavexScriptDefaultOrder.h"
#include <cstring>
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"

int32_t GetDefaultExecutionOrderOfClass(ScriptingClassPtr klass)
{
    if (!klass)
        return 0;
    ScriptingClassPtr attribute =
        Scripting::GetClassFromName(Scripting::OpenAssembly("QuarnEngine.CoreModule.dll"), "QuarnEngine", "DefaultExecutionOrder");
    ScriptingFieldPtr orderField = attribute ? Scripting::GetFieldFromName(attribute, "m_Order") : nullptr;
    // Also covers a missing attribute class, which leaves the field null.
    if (!orderField)
        return 0;
    ScriptingCustomAttrInfoPtr info = Scripting::GetCustomAttributesOfClass(klass);
    if (!info)
        return 0;
    int32_t order = 0;
    // Without the attribute the order stays 0.
    if (ScriptingObjectPtr value = Scripting::CustomAttributesGet(info, attribute))
        memcpy(&order, reinterpret_cast<const char*>(value) + Scripting::GetFieldOffset(orderField), sizeof(order));
    // Reached with or without a value, so the attribute info is released on both paths.
    Scripting::FreeCustomAttributes(info);
    return order;
}
