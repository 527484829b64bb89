/*
 * Looks up managed classes and methods by name and keeps two process-wide lists of callbacks that
 * free and build class tables. The assembly lookups come in pairs: a silent one, and an OrError
 * one that calls it and logs when the result is null. The corlib lookups log by themselves, and
 * ResolveCorlib uses them to fill the record that GetCommonScriptingClasses hands out. The lists
 * are filled through RegisterScriptingClassesTable and run as a whole, release before rebuild.
 */
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/CStringCopy.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Scripting/CommonScriptingClasses";

// The domain's rebuild and release lists of generated class tables.
constinit CallbackArray<> gScriptingClassesTableBuilds;
// constinit guarantees that both lists are initialized before any dynamic initializer runs, so a
// registration made from another file's static constructor finds them ready.
constinit CallbackArray<> gScriptingClassesTableFrees;

// The line comes from the caller, so the log entry points at the lookup that failed and not at
// this helper.
void LogLookupError(const core::string& message, int line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, line));
}

// Searches the nested classes of the class for the exact name.
ScriptingClassPtr FindNested(ScriptingClassPtr outer, const char* name)
{
    dynamic_array<ScriptingClassPtr> nested(kMemTempAlloc);
    Scripting::GetNestedClasses(outer, nested);
    for (ScriptingClassPtr klass : nested)
    {
        if (strcmp(Scripting::GetClassName(klass), name) == 0)
            return klass;
    }
    return nullptr;
}
} // namespace

void CommonScriptingClasses::Clear()
{
    // The record holds only pointer-sized handles, so zero bytes make every entry null. A member
    // with a constructor or a virtual function would rule out this memset.
    memset(static_cast<void*>(this), 0, sizeof(*this));
}

void CommonScriptingClasses::ResolveCorlib()
{
#define QUARN_RESOLVE_COMMON_CLASS(field, nameSpace, name) field = GetCorlibClass(nameSpace, name);
    // Each row becomes one assignment, such as enumClass = GetCorlibClass("System", "Enum"). The
    // rows must come before the array class below, which is derived from single and stays null
    // without it. coreModuleImage is not set here.
    QUARN_COMMON_CORLIB_CLASSES(QUARN_RESOLVE_COMMON_CLASS)
#undef QUARN_RESOLVE_COMMON_CLASS
    floatSingleArray = single ? Scripting::GetArrayClass(single, 1) : nullptr;
    doubleClass = GetCorlibClass("System", "Double");
    iEnumeratorMoveNext = GetCorlibMethod("System.Collections", "IEnumerator", "MoveNext");
    iEnumeratorGetCurrent = GetCorlibMethod("System.Collections", "IEnumerator", "get_Current");
    iDisposableDispose = GetCorlibMethod("System", "IDisposable", "Dispose");
}

ScriptingClassPtr CommonScriptingClasses::GetClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    if (!name)
        return nullptr;
    if (!strchr(name, '/'))
        return Scripting::GetClassFromImage(assemblyFileName, nameSpace, name);
    // The segments are cut out of a copy in temporary memory.
    char* path = DuplicateCString(name, kMemTempAlloc, kSourceFile, __LINE__);
    if (!path)
        return nullptr;
    // The early return above has ruled out a name without '/', so the first strchr finds one and
    // slash can be written through.
    char* segment = path;
    char* slash = strchr(segment, '/');
    *slash = '\0';
    ScriptingClassPtr klass = Scripting::GetClassFromImage(assemblyFileName, nameSpace, segment);
    // For "A/B/C", A has been looked up in the assembly. The first round cuts out B and searches
    // A's nested classes; the second finds no further '/', searches B's for C and leaves slash
    // null, which ends the loop. A missing segment ends it early with klass null.
    while (klass && slash)
    {
        segment = slash + 1;
        slash = strchr(segment, '/');
        if (slash)
            *slash = '\0';
        klass = FindNested(klass, segment);
    }
    // The segments point into this copy, so it is freed only after the loop, on the found and the
    // missing path alike.
    FreeMemory(path, kMemTempAlloc);
    return klass;
}

ScriptingClassPtr CommonScriptingClasses::GetClassOrError(const char* assemblyFileName, const char* nameSpace,
                                                          const char* name)
{
    ScriptingClassPtr klass = GetClass(assemblyFileName, nameSpace, name);
    if (!klass)
        LogLookupError(Format("Unable to find type [%s]%s.%s", assemblyFileName, nameSpace, name), __LINE__);
    return klass;
}

ScriptingMethodPtr CommonScriptingClasses::GetMethod(const char* assemblyFileName, const char* nameSpace,
                                                     const char* className, const char* methodName)
{
    ScriptingClassPtr klass = GetClass(assemblyFileName, nameSpace, className);
    return klass ? Scripting::GetMethod(klass, methodName) : nullptr;
}

ScriptingMethodPtr CommonScriptingClasses::GetMethodOrError(const char* assemblyFileName, const char* nameSpace,
                                                            const char* className, const char* methodName)
{
    ScriptingMethodPtr method = GetMethod(assemblyFileName, nameSpace, className, methodName);
    // GetMethod is silent and gives null for a missing class as well as a missing method, so this
    // one message covers both cases.
    if (!method)
    {
        LogLookupError(Format("Unable to find method %s in [%s]%s.%s", methodName, assemblyFileName, nameSpace, className),
                       __LINE__);
    }
    return method;
}

ScriptingClassPtr CommonScriptingClasses::GetCorlibClass(const char* nameSpace, const char* name)
{
    ScriptingClassPtr klass = Scripting::GetClassFromName(Scripting::GetCorlibImage(), nameSpace, name);
    if (!klass)
        LogLookupError(Format("Unable to find corlib type %s.%s", nameSpace, name), __LINE__);
    return klass;
}

ScriptingMethodPtr CommonScriptingClasses::GetCorlibMethod(const char* nameSpace, const char* className,
                                                           const char* methodName)
{
    // Asks for the class directly instead of through GetCorlibClass, so a missing class logs one
    // error and not two.
    ScriptingClassPtr klass = Scripting::GetClassFromName(Scripting::GetCorlibImage(), nameSpace, className);
    ScriptingMethodPtr method = klass ? Scripting::GetMethod(klass, methodName) : nullptr;
    if (!method)
        LogLookupError(Format("Unable to find method %s in corlib %s.%s", methodName, nameSpace, className), __LINE__);
    return method;
}

const CommonScriptingClasses* GetCommonScriptingClasses()
{
    const ScriptingManager* manager = GetScriptingManager();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

void RegisterScriptingClassesTable(ScriptingClassesTableFunction build, ScriptingClassesTableFunction free)
{
    // The two functions are checked separately and null is skipped, so a table may register only
    // one side, and repeating a call adds nothing.
    if (build && !gScriptingClassesTableBuilds.IsRegistered(build))
        gScriptingClassesTableBuilds.Register(build);
    if (free && !gScriptingClassesTableFrees.IsRegistered(free))
        gScriptingClassesTableFrees.Register(free);
}

void FreeScriptingClassesTables()
{
    // Neither this nor the build step clears its list, so a table registered once takes part in
    // later rounds too.
    gScriptingClassesTableFrees.Invoke();
}

void BuildScriptingClassesTables()
{
    gScriptingClassesTableBuilds.Invoke();
}

void ResetScriptingClassesTablesForTests()
{
    gScriptingClassesTableBuilds.Clear();
    gScriptingClassesTableFrees.Clear();
}

// Lets the result of a failed lookup be passed straight in.
ScriptingObjectPtr Scripting::NewObjectOrNull(ScriptingClassPtr klass)
{
    return klass ? Scripting::NewObject(klass) : nullptr;
}
