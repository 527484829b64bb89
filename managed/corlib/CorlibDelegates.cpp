// Delegates, Interlocked.CompareExchange for references, and the current
// domain with its unhandled-exception event.
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using System::Delegate;
using System::MulticastDelegate;

namespace
{
// Filled by get_CurrentDomain on first use, and registered below as the storage of AppDomain's
// static field.
System::AppDomain* gCurrentDomain = nullptr;

// The element type is the base Delegate whatever class the list's delegates have. Length 0 is a
// normal request: CorlibDelegateRemove makes it when nothing is left.
KavexArrayOf<Delegate*>* NewDelegateArray(uintptr_t length)
{
    return static_cast<KavexArrayOf<Delegate*>*>(KavexArrayNew(gKavexClassSlot<Delegate>, length));
}

// The delegates a (possibly combined) delegate calls, oldest first.
uintptr_t ListLength(const Delegate* delegate)
{
    // Null is the empty list, which lets the callers count without a null test of their own.
    if (!delegate)
        return 0;
    // The cast assumes that each delegate object has MulticastDelegate's layout, even one that
    // makes a single call, because m_Invocations is read from it either way.
    const auto* multicast = static_cast<const MulticastDelegate*>(delegate);
    return multicast->m_Invocations ? multicast->m_Invocations->Length() : 1;
}

// Lets callers walk single and combined delegates alike. The index must be below ListLength and
// the delegate not null; for a single delegate the index is ignored.
Delegate* ListItem(Delegate* delegate, uintptr_t index)
{
    auto* multicast = static_cast<MulticastDelegate*>(delegate);
    return multicast->m_Invocations ? (*multicast->m_Invocations)[index] : delegate;
}

// Compares target and method, not the delegate objects, so a handler can be removed with a second
// delegate made anew for the same target and method.
bool SameCall(const Delegate* a, const Delegate* b)
{
    return a->m_Target == b->m_Target && a->m_Method == b->m_Method;
}

// A combined delegate of the first one's class over the list; a single one for length 1.
Delegate* FromList(Delegate* model, KavexArrayOf<Delegate*>* items)
{
    // Keeps the list's shape uniform: no items become null and one item becomes that item itself,
    // so an invocation array built here has at least two entries.
    if (items->Length() == 0)
        return nullptr;
    if (items->Length() == 1)
        return (*items)[0];
    // Takes the model's class, so that combining two handlers of one delegate type gives that type
    // again and passes the class check of the next combine.
    auto* combined = static_cast<MulticastDelegate*>(KavexObjectNew(KavexObjectGetClass(model)));
    // A combined delegate shows the target and method of its last entry: over A, B, C it reports
    // C's. The barrier tells the collector about a reference stored in a heap object; m_Method
    // points to runtime method data, so a plain store does.
    KavexGCWriteBarrier(&combined->m_Target, (*items)[items->Length() - 1]->m_Target);
    combined->m_Method = (*items)[items->Length() - 1]->m_Method;
    KavexGCWriteBarrier(&combined->m_Invocations, items);
    return combined;
}

struct DelegateMembers : Delegate
{
    KavexObject* get_Target() { return m_Target; }
    static Delegate* Combine(Delegate* a, Delegate* b) { return CorlibDelegateCombine(a, b); }
    static Delegate* Remove(Delegate* source, Delegate* value) { return CorlibDelegateRemove(source, value); }
};

struct InterlockedMembers : KavexObject
{
    // Returns what the location held before, compared by reference. With A in it, comparand A and
    // value B, it ends up holding B and A is returned; with C in it, C stays and is returned.
    static KavexObject* CompareExchange(KavexOut<KavexObject*> location, KavexObject* value, KavexObject* comparand)
    {
        KavexObject* expected = comparand;
        // On failure the builtin writes the value it found into expected; on success expected
        // still equals the old value. The false asks for the strong form, which does not fail
        // without cause, as there is no loop here to try again.
        __atomic_compare_exchange_n(location.m_Target, &expected, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
        return expected;
    }
};

struct AppDomainMembers : System::AppDomain
{
    static System::AppDomain* get_CurrentDomain()
    {
        if (!gCurrentDomain)
            gCurrentDomain = static_cast<System::AppDomain*>(KavexObjectNew(gKavexClassSlot<System::AppDomain>));
        return gCurrentDomain;
    }
    // The cast lets the typed field go through the shared Delegate** helpers, which swap in a new
    // list and leave the old one as it was.
    void add_UnhandledException(System::UnhandledExceptionEventHandler* handler)
    {
        CorlibEventAdd(reinterpret_cast<Delegate**>(&m_UnhandledException), handler);
    }
    void remove_UnhandledException(System::UnhandledExceptionEventHandler* handler)
    {
        CorlibEventRemove(reinterpret_cast<Delegate**>(&m_UnhandledException), handler);
    }
};

struct UnhandledExceptionEventArgsMembers : System::UnhandledExceptionEventArgs
{
    KavexObject* get_ExceptionObject() { return m_Exception; }
    bool get_IsTerminating() { return m_IsTerminating; }
};

struct UnhandledExceptionEventHandlerMembers : System::UnhandledExceptionEventHandler
{
    void Invoke(KavexObject* sender, System::UnhandledExceptionEventArgs* arguments)
    {
        // Reference arguments go in as the object pointers themselves, in parameter order, whereas
        // ActionOf passes the addresses of its integers.
        void* values[] = {sender, arguments};
        CorlibDelegateInvoke(this, values);
    }
};
} // namespace

// Leaves m_Invocations as the allocation gives it, counting on null there, which ListLength reads
// as a single call.
System::Delegate* CorlibDelegateCreate(KavexClass* delegateClass, KavexObject* target, const KavexMethod* method)
{
    auto* delegate = static_cast<Delegate*>(KavexObjectNew(delegateClass));
    KavexGCWriteBarrier(&delegate->m_Target, target);
    delegate->m_Method = const_cast<KavexMethod*>(method);
    return delegate;
}

System::Delegate* CorlibDelegateCombine(System::Delegate* a, System::Delegate* b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    // The classes must match exactly: the result takes a's class, and every entry is later called
    // with the same argument array.
    if (KavexObjectGetClass(a) != KavexObjectGetClass(b))
        CorlibRaise("ArgumentException", "Delegates must be of the same type.");
    const uintptr_t lengthA = ListLength(a);
    const uintptr_t lengthB = ListLength(b);
    // The new list is flat: [A, B] with [C] gives three slots, A and B at 0 and 1, C at lengthA +
    // 0 = 2. Neither input is changed, so a walk over an old list goes on undisturbed.
    KavexArrayOf<Delegate*>* items = NewDelegateArray(lengthA + lengthB);
    for (uintptr_t i = 0; i < lengthA; ++i)
        KavexGCWriteBarrier(&(*items)[i], ListItem(a, i));
    for (uintptr_t i = 0; i < lengthB; ++i)
        KavexGCWriteBarrier(&(*items)[lengthA + i], ListItem(b, i));
    return FromList(a, items);
}

System::Delegate* CorlibDelegateRemove(System::Delegate* source, System::Delegate* value)
{
    if (!source || !value)
        return source;
    const uintptr_t length = ListLength(source);
    const uintptr_t count = ListLength(value);
    // A longer list cannot occur in a shorter one, and leaving here keeps the unsigned length -
    // count below from wrapping.
    if (count > length)
        return source;
    // Tries the last possible place first. With length 4 and count 2 the body sees start 2, 1, 0;
    // the test comes before the decrement takes effect, since an unsigned start would never be
    // below zero.
    for (uintptr_t start = length - count + 1; start-- > 0;)
    {
        bool matches = true;
        for (uintptr_t i = 0; i < count && matches; ++i)
            matches = SameCall(ListItem(source, start + i), ListItem(value, i));
        if (!matches)
            continue;
        // Taking [A, B] out of [A, B, A, B] matches at start 2 and leaves the first two entries.
        // The source stays as it is.
        KavexArrayOf<Delegate*>* items = NewDelegateArray(length - count);
        uintptr_t out = 0;
        for (uintptr_t i = 0; i < length; ++i)
            if (i < start || i >= start + count)
                KavexGCWriteBarrier(&(*items)[out++], ListItem(source, i));
        return FromList(source, items);
    }
    // Without a match the caller gets the same object back, not a copy.
    return source;
}

KavexObject* CorlibDelegateInvoke(System::Delegate* delegate, void** arguments)
{
    KavexObject* result = nullptr;
    // The length can be read once because lists are replaced, not edited: a handler that adds or
    // removes handlers during the walk affects only later calls.
    const uintptr_t length = ListLength(delegate);
    for (uintptr_t i = 0; i < length; ++i)
    {
        Delegate* item = ListItem(delegate, i);
        // The invoke reports a managed exception through this pointer, so it is cleared for each
        // call and tested before the next one.
        KavexObject* exception = nullptr;
        result = KavexRuntimeInvoke(static_cast<const KavexMethod*>(item->m_Method), item->m_Target, arguments, &exception);
        if (exception)
            KavexRaiseException(exception);
    }
    return result;
}

// For a combined delegate this is the last entry's method, as FromList copies it.
const KavexMethod* CorlibDelegateGetMethod(const System::Delegate* delegate)
{
    return delegate ? static_cast<const KavexMethod*>(delegate->m_Method) : nullptr;
}

int32_t CorlibDelegateCount(const System::Delegate* delegate)
{
    return static_cast<int32_t>(ListLength(delegate));
}

// The index must lie in 0 to CorlibDelegateCount - 1; a negative one turns into a huge unsigned
// index.
System::Delegate* CorlibDelegateAt(System::Delegate* delegate, int32_t index)
{
    return ListItem(delegate, static_cast<uintptr_t>(index));
}

void CorlibEventAdd(System::Delegate** field, System::Delegate* handler)
{
    // Loaded only once: a failed exchange below puts the field's current value into seen.
    Delegate* seen = __atomic_load_n(field, __ATOMIC_ACQUIRE);
    for (;;)
    {
        // Combined again on each try, because the list may have grown. If the field held [A] and
        // another thread has just added B, adding C fails once, then builds [A, B, C] from the
        // fresh value.
        Delegate* wanted = CorlibDelegateCombine(seen, handler);
        if (__atomic_compare_exchange_n(field, &seen, wanted, false, __ATOMIC_SEQ_CST, __ATOMIC_ACQUIRE))
            return;
    }
}

void CorlibEventRemove(System::Delegate** field, System::Delegate* handler)
{
    Delegate* seen = __atomic_load_n(field, __ATOMIC_ACQUIRE);
    for (;;)
    {
        // Removing the last handler gives null, which CorlibEventRaise takes as nothing to call;
        // an unknown handler gives seen back, and the exchange stores the same value.
        Delegate* wanted = CorlibDelegateRemove(seen, handler);
        if (__atomic_compare_exchange_n(field, &seen, wanted, false, __ATOMIC_SEQ_CST, __ATOMIC_ACQUIRE))
            return;
    }
}

void CorlibEventRaise(System::Delegate** field, void** arguments)
{
    // The local copy matters: another thread may empty the field between the test and the call.
    if (Delegate* handlers = __atomic_load_n(field, __ATOMIC_ACQUIRE))
        CorlibDelegateInvoke(handlers, arguments);
}

void CorlibRaiseUnhandledException(KavexObject* exception, bool isTerminating)
{
    System::AppDomain* domain = AppDomainMembers::get_CurrentDomain();
    // Without handlers it returns before the event arguments are allocated.
    if (!domain->m_UnhandledException)
        return;
    auto* arguments = static_cast<System::UnhandledExceptionEventArgs*>(
        KavexObjectNew(gKavexClassSlot<System::UnhandledExceptionEventArgs>));
    KavexGCWriteBarrier(&arguments->m_Exception, exception);
    arguments->m_IsTerminating = isTerminating;
    void* values[] = {domain, arguments};
    // The domain is the sender. An exception thrown by a handler is raised again from this call
    // and reaches the caller.
    CorlibDelegateInvoke(domain->m_UnhandledException, values);
}

KX_CLASS(kCorlibImage, "System.Threading", "Interlocked", InterlockedMembers, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    KX_STATIC(CompareExchange)
KX_END()

KX_CLASS(kCorlibImage, "System", "UnhandledExceptionEventArgs", System::UnhandledExceptionEventArgs, KavexObject)
    kx.Field("m_Exception", &Self::m_Exception, kKavexFieldPrivate);
    kx.Field("m_IsTerminating", &Self::m_IsTerminating, kKavexFieldPrivate);
    kx.Method<&UnhandledExceptionEventArgsMembers::get_ExceptionObject>("get_ExceptionObject");
    kx.Method<&UnhandledExceptionEventArgsMembers::get_IsTerminating>("get_IsTerminating");
KX_END()

KX_CLASS(kCorlibImage, "System", "UnhandledExceptionEventHandler", System::UnhandledExceptionEventHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&UnhandledExceptionEventHandlerMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCorlibImage, "System", "AppDomain", System::AppDomain, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_UnhandledException", &Self::m_UnhandledException, kKavexFieldPrivate);
    kx.StaticField("s_CurrentDomain", &gCurrentDomain, kKavexFieldPrivate);
    kx.StaticMethod<&AppDomainMembers::get_CurrentDomain>("get_CurrentDomain");
    kx.Method<&AppDomainMembers::add_UnhandledException>("add_UnhandledException");
    kx.Method<&AppDomainMembers::remove_UnhandledException>("remove_UnhandledException");
KX_END()
