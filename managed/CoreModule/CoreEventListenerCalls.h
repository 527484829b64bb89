#pragma once
// How the event sources call a bound listener with typed arguments (only
// they include this).
#include <tuple>
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/corlib/CorlibDelegates.h"

namespace QuarnEngine::Events
{
// The runtime's argument slot of one value: the object itself, or the value's address.
template <class T>
void* EventArgumentSlot(T& value)
{
    if constexpr (kKavexIsReference<T>)
        return value;
    else
        return &value;
}

template <class Listener>
bool EventListenerIs(const KavexClass* klass)
{
    KavexClass* const wanted = gKavexClassSlot<Listener>;
    return klass == wanted || KavexClassIsSubclassOf(klass, wanted, false);
}

// Calls the delegate with the arguments unless its engine-object target is gone.
template <class... A>
void EventCallDelegate(System::Delegate* delegate, A... arguments)
{
    if (!delegate)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    if (!EventsTargetAlive(delegate))
        return;
    if constexpr (sizeof...(A) == 0)
        CorlibDelegateInvoke(delegate, nullptr);
    else
    {
        void* values[] = {EventArgumentSlot(arguments)...};
        CorlibDelegateInvoke(delegate, values);
    }
}

// The listener's delegate with the arguments; a fixed-argument listener passes its own.
template <class... A>
void EventCallDelegateListener(DelegateListenerOf<A...>* listener, A... arguments)
{
    if constexpr (sizeof...(A) == 1)
    {
        using T = std::tuple_element_t<0, std::tuple<A...>>;
        const KavexClass* klass = listener->m_Class;
        if (klass != gKavexClassSlot<DelegateListenerOf<T>> && EventListenerIs<FixedArgumentListenerOf<T>>(klass))
        {
            EventCallDelegate<T>(listener->m_Delegate, static_cast<FixedArgumentListenerOf<T>*>(listener)->m_Argument);
            return;
        }
    }
    EventCallDelegate<A...>(listener->m_Delegate, arguments...);
}
} // namespace QuarnEngine::Events
