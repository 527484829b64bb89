#pragma once
// A prepared call of a managed method: static (from the method) or on a target
// object, with its arguments in order. InvokeChecked runs it through the
// installed ScriptingInvoker (by default Scripting::InvokeMethod); a thrown
// managed exception is handed to the invoker's exception logging and the call
// returns normally.
#include <cstdint>
#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class ScriptingInvocation
{
public:
    explicit ScriptingInvocation(ScriptingMethodPtr method) : m_Method(method) {}
    ScriptingInvocation(ScriptingObjectPtr target, ScriptingMethodPtr method) : m_Method(method), m_Target(target) {}

    ScriptingArguments& Arguments() { return m_Arguments; }
    const ScriptingArguments& Arguments() const { return m_Arguments; }
    ScriptingMethodPtr GetMethod() const { return m_Method; }
    ScriptingObjectPtr GetTarget() const { return m_Target; }

    // The call's result; the exception, when thrown, is logged and also
    // stored through the pointer when one is given.
    ScriptingObjectPtr InvokeChecked(ScriptingExceptionPtr* exception = nullptr, uint32_t flags = 0) const;

private:
    ScriptingMethodPtr m_Method;
    ScriptingObjectPtr m_Target = nullptr;
    ScriptingArguments m_Arguments;
};
