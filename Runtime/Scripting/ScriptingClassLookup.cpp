/*
 * Resolves managed classes and methods from plain names. A simple class name goes straight to the
 * image lookup, while a name with '/' is walked from the outer class inwards; the method lookup
 * builds on the class lookup and gives null as soon as that does.
 */
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"

namespace
{
const char* const kSourceFile = "Runtime/Scripting/ScriptingClassLookup";

ScriptingClassPtr FindNestedClass(ScriptingClassPtr outer, const char* name)
{
    dynamic_array<ScriptingClassPtr> nested(kMemTempAlloc);
    Scripting::GetNestedClasses(outer, nested);
    for (ScriptingClassPtr candidate : nested)
    {
        if (strcmp(Scripting::GetClassName(candidate), name) == 0)
            return candidate;
    }
    return nullptr;
}

// For "A/B/C", A is looked up in the namespace, then the loop finds B in A and C in B. A part that
// isn't found makes klass null and ends the walk early.
ScriptingClassPtr LookupNestedPath(const char* assembly, const char* nameSpace, const char* path)
{
    // The parts are cut in a copy of the path.
    const size_t length = strlen(path);
    char* const copy = static_cast<char*>(AllocateMemory(length + 1, 1, kMemTempAlloc, 0, kSourceFile, __LINE__));
    memcpy(copy, path, length + 1);

    char* part = copy;
    // Never null on this first cut: LookupScriptingClass sends only names that contain a '/'.
    char* slash = strchr(part, '/');
    *slash = '\0';
    ScriptingClassPtr klass = Scripting::GetClassFromImage(assembly, nameSpace, part);
    while (klass && slash)
    {
        part = slash + 1;
        slash = strchr(part, '/');
        if (slash)
            *slash = '\0';
        klass = FindNestedClass(klass, part);
    }
    // Both ways out of the loop arrive here, so the copy is freed on failure too.
    FreeMemory(copy, kMemTempAlloc);
    return klass;
}
} // namespace

ScriptingClassPtr LookupScriptingClass(const char* assembly, const char* nameSpace, const char* className)
{
    if (!assembly || !nameSpace || !className)
        return nullptr;
    if (!strchr(className, '/'))
        return Scripting::GetClassFromImage(assembly, nameSpace, className);
    return LookupNestedPath(assembly, nameSpace, className);
}

ScriptingMethodPtr LookupScriptingMethod(const char* assembly, const char* nameSpace, const char* className,
                                         const char* methodName)
{
    ScriptingClassPtr const klass = LookupScriptingClass(assembly, nameSpace, className);
    if (!klass || !methodName)
        return nullptr;
    return Scripting::GetMethod(klass, methodName);
}
