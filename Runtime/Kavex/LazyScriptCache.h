#pragma once
// Method lookup by name with memory, for send-message and animation events:
// one entry per (class, name hash), a failed lookup remembered as null. The
// entry keeps its name, so two names whose hashes collide never share a method.
#include <cstddef>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace LazyScriptCache
{
// The instance method of that name in the class or its bases; null when none.
ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* methodName);
// Drops every entry (the domain's methods are about to go).
void Clear();
size_t GetEntryCount();
} // namespace LazyScriptCache

namespace Scripting
{
// The cached lookup under the scripting layer's name.
inline ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name)
{
    return LazyScriptCache::FindMethod(klass, name);
}
} // namespace Scripting
