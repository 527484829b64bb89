#pragma once
// Expands a table's row list into its record's build, free and accessor, and
// an invoker list into invoker bodies. Included by the generated units (and
// by their tests, for the row lookups).
#include "Runtime/Scripting/ScriptingClassesTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace ScriptingClassesTable
{
// A zero-filled record of pointer slots under "ScriptManager", 8-aligned.
void* AllocateRecord(uint32_t slotCount, const char* file, int line);
void FreeRecord(void* record);

// The row lookups by kind; the class kinds ignore the method name. The
// reported kinds log the common lookup errors.
ScriptingClassPtr LookupClass(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
ScriptingClassPtr LookupQuietClass(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
ScriptingMethodPtr LookupMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
ScriptingMethodPtr LookupQuietMethod(const char* assembly, const char* nameSpace, const char* className,
                                     const char* methodName);

// One invoker's call: the arguments in order, then one Finish for its result
// kind. A null method makes no call and gives the kind's empty result.
class InvokerCall
{
public:
    InvokerCall(ScriptingMethodPtr method, ScriptingObjectPtr* target);

    template <class... A>
    void AddAll(A... arguments)
    {
        (Add(arguments), ...);
    }

    void FinishNone(ScriptingExceptionPtr* exception);
    ScriptingObjectPtr FinishObject(ScriptingExceptionPtr* exception);
    bool FinishBool(ScriptingExceptionPtr* exception);
    int32_t FinishInt(ScriptingExceptionPtr* exception);
    // The value the method wrote back, also stored in the caller's variable;
    // the caller's value unchanged when no call is made.
    bool FinishBoolRef(ScriptingExceptionPtr* exception);

private:
    void Add(bool value);
    void Add(int32_t value);
    void Add(int64_t value);
    void Add(float value);
    void Add(const char* utf8);
    void Add(ScriptingObjectPtr object);
    void Add(const void* structAddress);
    void Add(ScriptingArrayPtr array);
    void Add(ScriptingEnumValue value);
    void Add(ScriptingPointerValue value);
    void Add(bool* byReference);

    // Readies the call: a given exception variable is cleared and takes the
    // exception unlogged; without one the invocation logs it. False when
    // there is no method to call.
    bool Prepare(ScriptingExceptionPtr* exception);

    ScriptingInvocation m_Invocation;
    bool* m_ByReference = nullptr;
    int m_ByReferenceIndex = -1;
};
} // namespace ScriptingClassesTable

#define QUARN_SCRIPTING_CLASSES_ROW(slot, kind, nameSpace, className, methodName) \
    {ScriptingClassesTable::LookupKind::kind, nameSpace, className, methodName},

#define QUARN_SCRIPTING_CLASSES_LOOKUP(slot, kind, nameSpace, className, methodName) \
    record->slot = ScriptingClassesTable::Lookup##kind(kAssembly, nameSpace, className, methodName);

#define QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(Module, LIST)                                                           \
    static_assert(sizeof(Module##ScriptingClasses) == (0 LIST(QUARN_SCRIPTING_CLASSES_COUNT)) * sizeof(void*),       \
                  "one pointer slot per row");                                                                      \
    Module##ScriptingClasses* g##Module##ScriptingClasses = nullptr;                                                 \
    namespace                                                                                                        \
    {                                                                                                                \
    constexpr const char* k##Module##Assembly = "QuarnEngine." #Module "Module.dll";                                 \
    const ScriptingClassesTable::Row k##Module##Rows[] = {LIST(QUARN_SCRIPTING_CLASSES_ROW)};                        \
    }                                                                                                                \
    void Build##Module##ScriptingClasses()                                                                           \
    {                                                                                                                \
        const char* const kAssembly = k##Module##Assembly;                                                          \
        Module##ScriptingClasses* const record = static_cast<Module##ScriptingClasses*>(                            \
            ScriptingClassesTable::AllocateRecord(sizeof(Module##ScriptingClasses) / sizeof(void*),                 \
                                                  "artifacts/iOS/codegenerator/" #Module "ScriptingClasses", __LINE__)); \
        /* Published first: a lookup that comes back to the accessor sees this record. */                            \
        g##Module##ScriptingClasses = record;                                                                        \
        LIST(QUARN_SCRIPTING_CLASSES_LOOKUP)                                                                         \
    }                                                                                                                \
    void Free##Module##ScriptingClasses()                                                                            \
    {                                                                                                                \
        ScriptingClassesTable::FreeRecord(g##Module##ScriptingClasses);                                              \
        g##Module##ScriptingClasses = nullptr;                                                                       \
    }                                                                                                                \
    Module##ScriptingClasses* Get##Module##ScriptingClasses()                                                        \
    {                                                                                                                \
        if (!g##Module##ScriptingClasses)                                                                            \
        {                                                                                                            \
            Build##Module##ScriptingClasses();                                                                       \
            RegisterScriptingClassesTable(&Build##Module##ScriptingClasses, &Free##Module##ScriptingClasses);       \
        }                                                                                                            \
        return g##Module##ScriptingClasses;                                                                          \
    }                                                                                                                \
    const ScriptingClassesTable::Description& Get##Module##ScriptingClassesDescription()                             \
    {                                                                                                                \
        static const ScriptingClassesTable::Description description = {                                              \
            k##Module##Assembly, k##Module##Rows, sizeof(k##Module##Rows) / sizeof(k##Module##Rows[0])};             \
        return description;                                                                                          \
    }

#define QUARN_INVOKER_TARGET_Static nullptr
#define QUARN_INVOKER_TARGET_Instance target

#define QUARN_DEFINE_SCRIPTING_INVOKER(Module, slot, targetKind, result, parameters, arguments)                   \
    ScriptingClassesTable::Result##result Module##ScriptingInvokers::slot(QUARN_INVOKER_PARAMETERS parameters)   \
    {                                                                                                             \
        ScriptingClassesTable::InvokerCall call(Get##Module##ScriptingClasses()->slot,                            \
                                                QUARN_INVOKER_TARGET_##targetKind);                              \
        call.AddAll arguments;                                                                                    \
        return call.Finish##result(exception);                                                                    \
    }
