#pragma once
// Calls of managed methods as scripts make them, through the runtime's
// invoke: the result (boxed for value types) and the exception raised.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <string>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

// The nth method of that name and parameter count that is not an extern.
inline KavexMethod* ManagedMethod(KavexClass* klass, const char* name, int32_t parameterCount, int32_t nth = 0)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) != 0 || KavexMethodGetParamCount(method) != parameterCount ||
            (KavexMethodGetFlags(method) & kKavexMethodInternalCall))
            continue;
        if (nth-- == 0)
            return method;
    }
    ADD_FAILURE() << "no managed " << name << " with " << parameterCount << " parameters";
    return nullptr;
}

// A call as a script makes it: the result (boxed for value types) and the
// class name of the exception it raised ("" for none).
struct ManagedCallResult
{
    KavexObject* value = nullptr;
    std::string exception;
    std::string message;
};

inline ManagedCallResult CallManaged(KavexMethod* method, void* target, std::initializer_list<void*> arguments = {})
{
    void* values[8] = {};
    size_t count = 0;
    for (void* argument : arguments)
        values[count++] = argument;
    ManagedCallResult result;
    KavexObject* exception = nullptr;
    result.value = KavexRuntimeInvoke(method, target, values, &exception);
    if (exception)
    {
        result.exception = KavexClassGetName(KavexObjectGetClass(exception));
        const KavexString* message = static_cast<const KavexException*>(exception)->m_Message;
        if (message)
            result.message = Scripting::ScriptingStringToCoreString(const_cast<KavexString*>(message)).c_str();
    }
    return result;
}

template <class T>
T Unboxed(const ManagedCallResult& result)
{
    return result.value ? *static_cast<const T*>(KavexObjectUnbox(result.value)) : T{};
}

inline std::string TextOfManaged(const ManagedCallResult& result)
{
    return result.value ? Scripting::ScriptingStringToCoreString(static_cast<KavexString*>(result.value)).c_str() : "(null)";
}
