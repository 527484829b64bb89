#pragma once
// Class and method lookups by assembly file, namespace and name, as the
// generated class tables and the managed class proxies make them. Both are
// quiet: absence is null. A class name holding '/' is a path of nested
// classes: the first part is looked up in the namespace, each later part among
// the nested classes of the one found so far, by exact name.
#include "Runtime/ScriptingBackend/Kavex/ScriptingTypes.h"

ScriptingClassPtr LookupScriptingClass(const char* assembly, const char* nameSpace, const char* className);
// The class as above, then the method by name with any argument count,
// searched in the class and its base classes.
ScriptingMethodPtr LookupScriptingMethod(const char* assembly, const char* nameSpace, const char* className,
                                         const char* methodName);
