/*
 * Keeps two callback lists, build functions and free functions, which registration fills and the
 * free and rebuild calls each run in full.
 */
#include "artifacts/iOS/codegenerator/ScriptingClassesTableRegistry.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"

namespace
{
CallbackArray<> gScriptingClassesTableBuilds;
CallbackArray<> gScriptingClassesTableFrees;

void RegisterOnce(CallbackArray<>& list, ScriptingClassesTableFunction function)
{
    // A null function is skipped, so a table may register just one of the pair; the table count
    // follows the build list alone.
    if (function && !list.IsRegistered(function))
        list.Register(function);
}
} // namespace

void RegisterScriptingClassesTable(ScriptingClassesTableFunction build, ScriptingClassesTableFunction free)
{
    RegisterOnce(gScriptingClassesTableBuilds, build);
    RegisterOnce(gScriptingClassesTableFrees, free);
}

void FreeScriptingClassesTables()
{
    gScriptingClassesTableFrees.Invoke();
}

void BuildScriptingClassesTables()
{
    gScriptingClassesTableBuilds.Invoke();
}

uint32_t GetScriptingClassesTableCount()
{
    return gScriptingClassesTableBuilds.GetCount();
}

void ResetScriptingClassesTableRegistry()
{
    gScriptingClassesTableBuilds.Clear();
    gScriptingClassesTableFrees.Clear();
}
