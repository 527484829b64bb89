#pragma once
// Calling an extern method from managed code written in C++, as compiled
// managed code does: the extern's method is found once per call site; its
// native function is bound by the runtime on the first call and kept in the
// method's own slot, which every caller of that extern shares. A bound slot
// never changes again, so the call site keeps what it read: after the first
// call a call costs one load of that pointer and one indirect call.
//
//     Vector3 get_position(Transform* self)
//     {
//         static const KavexInternalCallSite<void(Transform*, Vector3&)> site(&gKavexClassSlot<Transform>,
//                                                                            "get_position_Injected", 1);
//         Vector3 result;
//         site(self, result);
//         return result;
//     }
//
// The signature is the native function's: instance externs take the object
// first. An extern whose internal call is not registered raises
// System.MissingMethodException naming its signature, on every call; one
// whose native function could not have the managed memory it asked for
// raises System.OutOfMemoryException as it returns.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexNativeCall.h"

template <class Signature>
class KavexInternalCallSite;

template <class R, class... A>
class KavexInternalCallSite<R(A...)>
{
public:
    using Function = R (*)(A...);

    // The extern `name` of the class with that many managed parameters
    // (`this` not counted).
    constexpr KavexInternalCallSite(KavexClass* const* classSlot, const char* name, int32_t parameterCount)
        : m_ClassSlot(classSlot), m_Name(name), m_ParameterCount(parameterCount)
    {
    }

    // Bound by name: the native function is written against the engine's own
    // types, so the function-type check of indirect calls does not apply.
#if defined(__clang__)
    __attribute__((no_sanitize("function")))
#endif
    R operator()(A... arguments) const
    {
        Function function = m_Function.load(std::memory_order_acquire);
        if (!function) [[unlikely]]
            function = Bind();
        KavexNativeCall native;
        if constexpr (std::is_void_v<R>)
        {
            function(arguments...);
            native.Returned();
        }
        else
        {
            R result = function(arguments...);
            native.Returned();
            return result;
        }
    }

private:
    // Raises MissingMethodException while the call is not registered, so an
    // unbound site tries again on its next call.
    __attribute__((noinline)) Function Bind() const
    {
        const Function function = reinterpret_cast<Function>(const_cast<void*>(KavexMethodResolveInternalCall(Method())));
        m_Function.store(function, std::memory_order_release);
        return function;
    }

    const KavexMethod* Method() const
    {
        if (const KavexMethod* method = m_Method.load(std::memory_order_acquire))
            return method;
        const KavexMethod* found = Find();
        m_Method.store(found, std::memory_order_release);
        return found;
    }

    const KavexMethod* Find() const
    {
        KavexClass* klass = *m_ClassSlot;
        void* iterator = nullptr;
        while (KavexMethod* method = klass ? KavexClassGetMethods(klass, &iterator) : nullptr)
        {
            if (strcmp(KavexMethodGetName(method), m_Name) == 0 && KavexMethodGetParamCount(method) == m_ParameterCount)
                return method;
        }
        KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "MissingMethodException", m_Name));
    }

    KavexClass* const* m_ClassSlot;
    const char* m_Name;
    int32_t m_ParameterCount;
    mutable std::atomic<const KavexMethod*> m_Method{nullptr};
    mutable std::atomic<Function> m_Function{nullptr};
};
