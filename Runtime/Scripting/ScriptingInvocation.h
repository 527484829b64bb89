#pragma once
// A prepared call of a managed method: static (from the method) or on a target
// object, with its arguments in order. Every call runs through the installed
// ScriptingInvoker (by default Scripting::InvokeMethod); an escaping managed
// exception is reported with the context instance id unless logException is
// cleared, and the call returns normally. While an exception is being
// reported on the thread, calls report nothing of their own.
#include <cstdint>
#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/Core/ScriptingTypes.h"

struct KavexClass;

// The target under which a method of a value type runs on a value held in
// place (a struct inside an object or an array): invokers read a value type's
// `this` right after an object header, so the target lies one header before
// the value. Every call on an unboxed value takes its target from here.
ScriptingObjectPtr ScriptingValueTypeInvocationTarget(void* value);

class ScriptingInvocation
{
public:
    explicit ScriptingInvocation(ScriptingMethodPtr method) : m_Method(method) {}
    ScriptingInvocation(ScriptingObjectPtr target, ScriptingMethodPtr method) : m_Method(method), m_Target(target) {}
    // The method of that name (any argument count) of the object's class, on the object.
    ScriptingInvocation(ScriptingObjectPtr target, const char* methodName);
    // The method of that name (any argument count) of the class; static.
    ScriptingInvocation(KavexClass* klass, const char* methodName);
    // The method found by assembly file, namespace, class and method name; static.
    ScriptingInvocation(const char* assemblyFileName, const char* nameSpace, const char* className, const char* methodName);

    ScriptingArguments& Arguments() { return m_Arguments; }
    const ScriptingArguments& Arguments() const { return m_Arguments; }
    ScriptingMethodPtr GetMethod() const { return m_Method; }
    ScriptingObjectPtr GetTarget() const { return m_Target; }

    // Drops the arguments beyond the method's parameter count.
    void AdjustArgumentCount();
    // Checks first: a null method logs "Failed to call function because it
    // was null", an argument count other than the parameter count fails
    // silently; either returns null without a call. Then InvokeChecked.
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception = nullptr) const;
    // The call's result, null after an exception. The exception is stored
    // through the pointer when one is given (cleared first otherwise).
    ScriptingObjectPtr InvokeChecked(ScriptingExceptionPtr* exception = nullptr, uint32_t flags = 0) const;
    // False after an exception, else whether the boxed result's first byte is set.
    bool InvokeBool(ScriptingExceptionPtr* exception = nullptr, uint32_t flags = 0) const;
    // 0 after an exception, else the boxed result's 32-bit payload.
    int32_t InvokeInt(ScriptingExceptionPtr* exception = nullptr, uint32_t flags = 0) const;

    ScriptingStringPtr InvokeString(ScriptingExceptionPtr* exception = nullptr, uint32_t flags = 0) const;
    // InvokeChecked of an invocation of (target, method) without arguments and
    // with the given context, built only when an invoker other than the
    // runtime's is installed: the per-frame calls of script messages.
    static ScriptingObjectPtr InvokeWithoutArguments(ScriptingObjectPtr target, ScriptingMethodPtr method,
                                                     int32_t objectInstanceIDContextForException);
    // The same for a non-null method known to take no parameters: the calls
    // of the update passes, which check the method once when they keep it.
    static ScriptingObjectPtr InvokeParameterless(ScriptingObjectPtr target, ScriptingMethodPtr method,
                                                  int32_t objectInstanceIDContextForException);

    // The engine object an escaping exception's log entry names; 0 none.
    int32_t objectInstanceIDContextForException = 0;
    // What coroutine calls record about the call; read by nothing here.
    KavexClass* classContextForProfiler = nullptr;
    ScriptingMethodPtr methodContextForProfiler = nullptr;
    // Whether an escaping exception is reported.
    bool logException = true;
    // After the report, an escaping exception is raised again into the script
    // code that runs further up this thread's stack (the call then does not
    // return); with no managed frame there the call returns as usual.
    bool raiseIntoCallingScript = false;

private:
    ScriptingMethodPtr m_Method;
    ScriptingObjectPtr m_Target = nullptr;
    ScriptingArguments m_Arguments;
};
