#include "Runtime/Scripting/ScriptComponentQueries.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
ScriptComponentQueries gNoScripts;
ScriptComponentQueries* gQueries = &gNoScripts;
}

ScriptComponentQueries& GetScriptComponentQueries()
{
    return *gQueries;
}

void SetScriptComponentQueries(ScriptComponentQueries* queries)
{
    gQueries = queries ? queries : &gNoScripts;
}

void ResetScriptComponentQueriesForTests()
{
    SetScriptComponentQueries(nullptr);
}

bool IsScriptComponentType(const Type* type)
{
    const Type* scriptType = gQueries->GetScriptComponentType();
    return type && scriptType && type->IsDerivedFrom(scriptType);
}

bool IsScriptComponent(const Object& object)
{
    const Type* scriptType = gQueries->GetScriptComponentType();
    return scriptType && object.IsDerivedFrom(scriptType);
}
