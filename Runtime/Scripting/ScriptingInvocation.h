#pragma once
// A prepared call of a managed method: static (from the method) or on a target
// object, with its arguments in order. InvokeChecked runs it through the
// installed ScriptingInvoker; a thrown managed exception is handed to the
// invoker's exception logging and the call returns normally.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes.h"

class ScriptingArguments
{
public:
    static constexpr int kMaxArguments = 16;

    enum Kind : int32_t
    {
        kObject,
        kStruct,
        kPointer,
        kInt,
    };

    struct Argument
    {
        Kind kind;
        union
        {
            ScriptingObjectPtr object;
            const void* structPointer;
            intptr_t pointerValue;
            int32_t intValue;
        };
    };

    // Each returns false (the argument dropped) once kMaxArguments are in.
    bool AddObject(ScriptingObjectPtr object);
    bool AddStruct(const void* value);
    bool AddPointer(intptr_t value);
    bool AddPointer(const void* value) { return AddPointer(reinterpret_cast<intptr_t>(value)); }
    bool AddInt(int32_t value);

    int GetCount() const { return m_Count; }
    const Argument& Get(int index) const { return m_Arguments[index]; }

private:
    bool Add(const Argument& argument);

    Argument m_Arguments[kMaxArguments] = {};
    int m_Count = 0;
};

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
