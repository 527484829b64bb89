#pragma once
// Methods found by name on a managed class or its bases, looked up once per
// class and name: callers that look the same names up on every firing (the
// animation events) pay a hash probe after the first time. Main thread.
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace Scripting
{
// The first method of that name on the class or a base class, any argument
// count; null when there is none (remembered as well). Null class or name: null.
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name);
// Forgets every lookup (a new scripting domain brings new classes).
void ClearMethodCache();
} // namespace Scripting
