// The internal-call rows of the scripting services name their native bodies.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingServicesBindings.h"
#include "tests/Support/InternalCallRows.h"

namespace
{
// Brings functions of different signatures to one pointer type, so that their addresses fit in a
// single table and can be compared.
template <class F>
const void* AsPointer(F* function)
{
    return reinterpret_cast<const void*>(function);
}

// Gives the function bound to an internal-call name, or null when the name has no row or its row
// is only a stub.
const void* FunctionOfRow(const char* name)
{
    const int32_t row = FindInternalCallRow(name);
    // The negative result for an unknown name is tested first, since row is used as an index right
    // after.
    if (row < 0 || IsInternalCallListStub(row))
        return nullptr;
    return GetInternalCallListFunction(row);
}

TEST(ScriptingServicesBindings, EachRowIsBoundToItsNativeBody)
{
    using namespace ScriptingServicesBindings;
    // Each entry pairs a managed name with the address of its native body. Such an address is
    // never null, so a missing row or a stub fails the comparison, just as a row bound to the
    // wrong function does.
    const struct
    {
        const char* name;
        const void* function;
    } rows[] = {
        {"QuarnEngine.GameObject::SendMessage", AsPointer(&GameObject_SendMessage)},
        {"QuarnEngine.Object::Destroy", AsPointer(&Object_Destroy)},
        {"QuarnEngine.Object::DestroyImmediate", AsPointer(&Object_DestroyImmediate)},
        {"QuarnEngine.Object::FindObjectsOfType", AsPointer(&Object_FindObjectsOfType)},
        {"QuarnEngine.Resources::FindObjectsOfTypeAll", AsPointer(&Resources_FindObjectsOfTypeAll)},
        {"QuarnEngine.ScriptableObject::CreateScriptableObject", AsPointer(&ScriptableObject_CreateScriptableObject)},
        {"QuarnEngine.ScriptableObject::CreateScriptableObjectInstanceFromType",
         AsPointer(&ScriptableObject_CreateScriptableObjectInstanceFromType)},
        {"QuarnEngine.KavexBehaviour::InvokeDelayed", AsPointer(&KavexBehaviour_InvokeDelayed)},
        {"QuarnEngine.KavexBehaviour::CancelInvoke", AsPointer(&KavexBehaviour_CancelInvoke)},
        {"QuarnEngine.KavexBehaviour::Internal_CancelInvokeAll", AsPointer(&KavexBehaviour_Internal_CancelInvokeAll)},
        {"QuarnEngine.KavexBehaviour::IsInvoking", AsPointer(&KavexBehaviour_IsInvoking)},
        {"QuarnEngine.KavexBehaviour::Internal_IsInvokingAll", AsPointer(&KavexBehaviour_Internal_IsInvokingAll)},
        {"QuarnEngine.NoAllocHelpers::ExtractArrayFromList", AsPointer(&NoAllocHelpers_ExtractArrayFromList)},
    };
    // An expectation, not an assertion, so one wrong row does not hide the others, and the name
    // printed with it tells which row failed.
    for (const auto& row : rows)
        EXPECT_EQ(FunctionOfRow(row.name), row.function) << row.name;
}
} // namespace
