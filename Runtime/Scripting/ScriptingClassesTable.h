#pragma once
// The shape shared by the generated class tables. Each module that calls into
// managed code declares one list of rows (slot, lookup kind, namespace, class,
// method) in <Module>ScriptingClasses.h; the macros here turn that list into
// the record of slots and its accessor, and an invoker list into functions.
//
// Life of a table: the accessor builds the record on first use and registers
// its (build, free) pair; the domain's common-classes reset frees every table
// used so far and rebuilds them in the order of first use. A record is never
// patched: a rebuild allocates a new one.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

// Argument kinds that have no C++ type of their own.
struct ScriptingEnumValue
{
    int32_t value;
};

struct ScriptingPointerValue
{
    intptr_t value;
};

namespace ScriptingClassesTable
{
// The four lookup kinds of a row: a class or a method, reported when missing
// or quiet. The slot type follows the kind.
enum class LookupKind : int32_t
{
    Class,
    QuietClass,
    Method,
    QuietMethod,
};

using ClassSlot = ScriptingClassPtr;
using QuietClassSlot = ScriptingClassPtr;
using MethodSlot = ScriptingMethodPtr;
using QuietMethodSlot = ScriptingMethodPtr;

// Result types of the invoker kinds; BoolRef is the by-reference boolean the
// managed method wrote back.
using ResultNone = void;
using ResultObject = ScriptingObjectPtr;
using ResultBool = bool;
using ResultInt = int32_t;
using ResultBoolRef = bool;

// One row as the build reads it; tests walk these.
struct Row
{
    LookupKind kind;
    const char* nameSpace;
    const char* className;
    const char* methodName; // "" for a class row
};

struct Description
{
    const char* assembly;
    const Row* rows;
    uint32_t count;
};
} // namespace ScriptingClassesTable

#define QUARN_SCRIPTING_CLASSES_SLOT(slot, kind, nameSpace, className, methodName) \
    ScriptingClassesTable::kind##Slot slot;

#define QUARN_SCRIPTING_CLASSES_COUNT(slot, kind, nameSpace, className, methodName) +1

// The accessor, build and free functions of one table, its current record
// (null before the first use and after a free) and its rows.
#define QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(Module)                            \
    extern Module##ScriptingClasses* g##Module##ScriptingClasses;                \
    Module##ScriptingClasses* Get##Module##ScriptingClasses();                   \
    void Build##Module##ScriptingClasses();                                      \
    void Free##Module##ScriptingClasses();                                       \
    const ScriptingClassesTable::Description& Get##Module##ScriptingClassesDescription();

#define QUARN_INVOKER_DECLARED_PARAMETERS(...) __VA_ARGS__ __VA_OPT__(, ) ScriptingExceptionPtr* exception = nullptr
#define QUARN_INVOKER_PARAMETERS(...) __VA_ARGS__ __VA_OPT__(, ) ScriptingExceptionPtr* exception

#define QUARN_DECLARE_SCRIPTING_INVOKER(slot, target, result, parameters, arguments) \
    ScriptingClassesTable::Result##result slot(QUARN_INVOKER_DECLARED_PARAMETERS parameters);
