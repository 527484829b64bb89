#pragma once
// The base class library's classes and methods that engine code uses, looked
// up once per domain set-up; class and method lookups by assembly, namespace
// and name; and the registry of the generated per-module class tables.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

// The corlib rows of the record, in order: (field, namespace, class name).
#define QUARN_COMMON_CORLIB_CLASSES(CLASS)                                                                          \
    CLASS(enumClass, "System", "Enum") CLASS(iEnumerator, "System.Collections", "IEnumerator")                     \
    CLASS(systemObject, "System", "Object") CLASS(systemType, "System", "Type")                                    \
    CLASS(valueType, "System", "ValueType") CLASS(attribute, "System", "Attribute")                                \
    CLASS(fixedBufferAttribute, "System.Runtime.CompilerServices", "FixedBufferAttribute")                         \
    CLASS(intPtr, "System", "IntPtr") CLASS(uInt16, "System", "UInt16") CLASS(uInt32, "System", "UInt32")         \
    CLASS(uInt64, "System", "UInt64") CLASS(int16, "System", "Int16") CLASS(int32, "System", "Int32")             \
    CLASS(int64, "System", "Int64") CLASS(boolean, "System", "Boolean")                                            \
    CLASS(multicastDelegate, "System", "MulticastDelegate")                                                        \
    CLASS(attributeUsageAttribute, "System", "AttributeUsageAttribute")                                            \
    CLASS(hashtable, "System.Collections", "Hashtable") CLASS(arrayList, "System.Collections", "ArrayList")        \
    CLASS(dateTime, "System", "DateTime") CLASS(iDictionary, "System.Collections", "IDictionary")                 \
    CLASS(iList, "System.Collections", "IList") CLASS(sByte, "System", "SByte") CLASS(byteClass, "System", "Byte") \
    CLASS(charClass, "System", "Char") CLASS(string, "System", "String") CLASS(single, "System", "Single")

struct CommonScriptingClasses
{
    ScriptingImagePtr coreModuleImage;
#define QUARN_COMMON_CLASS_FIELD(field, nameSpace, name) ScriptingClassPtr field;
    QUARN_COMMON_CORLIB_CLASSES(QUARN_COMMON_CLASS_FIELD)
#undef QUARN_COMMON_CLASS_FIELD
    ScriptingClassPtr floatSingleArray; // Single[], rank 1
    ScriptingClassPtr doubleClass;
    ScriptingMethodPtr iEnumeratorMoveNext;
    ScriptingMethodPtr iEnumeratorGetCurrent;
    ScriptingMethodPtr iDisposableDispose;

    // Zeroes every entry.
    void Clear();
    // Fills the corlib entries in record order; each missing one logs its error.
    void ResolveCorlib();

    // The class, no message. A name with '/' is a path of nested classes:
    // the first segment in the assembly, each further one among the nested
    // classes of the previous by exact name; a missing segment gives null.
    static ScriptingClassPtr GetClass(const char* assemblyFileName, const char* nameSpace, const char* name);
    // Logs "Unable to find type [%s]%s.%s" when null.
    static ScriptingClassPtr GetClassOrError(const char* assemblyFileName, const char* nameSpace, const char* name);
    // The class as above, then the method by name, any argument count, bases searched; no message.
    static ScriptingMethodPtr GetMethod(const char* assemblyFileName, const char* nameSpace, const char* className,
                                        const char* methodName);
    // Logs "Unable to find method %s in [%s]%s.%s" when null.
    static ScriptingMethodPtr GetMethodOrError(const char* assemblyFileName, const char* nameSpace,
                                               const char* className, const char* methodName);
    // In the base class library; "Unable to find corlib type %s.%s" when missing.
    static ScriptingClassPtr GetCorlibClass(const char* nameSpace, const char* name);
    // "Unable to find method %s in corlib %s.%s" when missing.
    static ScriptingMethodPtr GetCorlibMethod(const char* nameSpace, const char* className, const char* methodName);
};

static_assert(sizeof(CommonScriptingClasses) == 33 * sizeof(void*));

// The record of the scripting manager; null without one.
const CommonScriptingClasses* GetCommonScriptingClasses();

// ---- Generated class tables ----
using ScriptingClassesTableFunction = void (*)();
// Adds the build function to the rebuild list and the free function to the
// release list, each only when not present yet.
void RegisterScriptingClassesTable(ScriptingClassesTableFunction build, ScriptingClassesTableFunction free);
// Frees every table used so far (release list), then rebuilds them in order of first use.
void FreeScriptingClassesTables();
void BuildScriptingClassesTables();
// Empties both lists (tests).
void ResetScriptingClassesTablesForTests();

namespace Scripting
{
// Scripting::NewObject for a non-null class, else null.
ScriptingObjectPtr NewObjectOrNull(ScriptingClassPtr klass);
}
