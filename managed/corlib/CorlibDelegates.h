#pragma once
// Delegates over the runtime's MulticastDelegate: one target and method per
// delegate, an invocation list (oldest first) for combined ones; static
// events changed by compare-and-exchange; the domain's unhandled-exception
// event.
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"

// A new delegate of the class calling the method on the target (null for a static method).
System::Delegate* CorlibDelegateCreate(KavexClass* delegateClass, KavexObject* target, const KavexMethod* method);
// Combine and remove as Delegate.Combine and Delegate.Remove: null stands for
// the empty list; removing takes the last run of the value's list out.
System::Delegate* CorlibDelegateCombine(System::Delegate* a, System::Delegate* b);
System::Delegate* CorlibDelegateRemove(System::Delegate* source, System::Delegate* value);
// Calls every delegate of the list in order with the arguments; an exception
// stops the walk and is raised. The result is the last call's.
KavexObject* CorlibDelegateInvoke(System::Delegate* delegate, void** arguments);
const KavexMethod* CorlibDelegateGetMethod(const System::Delegate* delegate);
// The number of delegates in the list (0 for null).
int32_t CorlibDelegateCount(const System::Delegate* delegate);
// The delegate at that place of the list (the delegate itself for a single one).
System::Delegate* CorlibDelegateAt(System::Delegate* delegate, int32_t index);

// Adds or removes a handler of a static event field without a lock: read,
// combine or remove, compare-and-exchange, again until it holds.
void CorlibEventAdd(System::Delegate** field, System::Delegate* handler);
void CorlibEventRemove(System::Delegate** field, System::Delegate* handler);
// Reads the field once and calls its handlers, when there are any.
void CorlibEventRaise(System::Delegate** field, void** arguments);

namespace System
{
struct UnhandledExceptionEventArgs : KavexObject
{
    KavexObject* m_Exception;
    bool m_IsTerminating;
};
struct UnhandledExceptionEventHandler : MulticastDelegate {};
struct AppDomain : KavexObject
{
    UnhandledExceptionEventHandler* m_UnhandledException;
};
} // namespace System

// Hands the exception to the current domain's unhandled-exception handlers.
void CorlibRaiseUnhandledException(KavexObject* exception, bool isTerminating);

namespace System
{
// System.Action: no arguments, no result.
struct Action : MulticastDelegate
{
    void Invoke() { CorlibDelegateInvoke(this, nullptr); }
};
// System.Action`1 and `2 closed over the types the engine's callbacks take.
template <class... A>
struct ActionOf : MulticastDelegate
{
    void Invoke(A... arguments)
    {
        void* values[] = {&arguments...};
        CorlibDelegateInvoke(this, values);
    }
};
using ActionInt32 = ActionOf<int32_t>;
using ActionInt32Int32 = ActionOf<int32_t, int32_t>;
} // namespace System
