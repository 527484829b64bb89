/*
 * An event keeps a list of listeners and calls each with its arguments. AddListener wraps an
 * action in a DelegateListenerOf and hands it to the shared event code; Invoke asks that code for
 * the current list and picks a way of calling by each listener's class, falling back to boxed
 * arguments in an array kept on the event. Behaviour lives in Members structs that derive from the
 * runtime types without adding data, so an object allocated as the base type can be cast to them.
 * The Describe functions tie these members to the names scripts see.
 */
#pragma once
// The members and class descriptions of the event, action and listener
// classes, for the units that close them over an argument type: the core
// module's table of types and the packages with argument types of their own.
#include <tuple>
#include "managed/CoreModule/CoreEventListenerCalls.h"
#include "managed/corlib/CorlibReflection.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace QuarnEngine::Events
{
using System::Collections::Generic::GenericParameter;
using System::Reflection::MethodInfo;
using ListenerArgumentArray = KavexArrayOf<KavexObject*>;

const char kEventNullReference[] = "Object reference not set to an instance of an object";

template <class T>
void StoreValue(T* slot, const T& value)
{
    if constexpr (kKavexIsReference<T>)
        KavexGCWriteBarrier(slot, value);
    else
        *slot = value;
}

// One element of an Invoke (object[]) call as the parameter's type.
template <class T>
T ConvertElement(KavexObject* element)
{
    if constexpr (kKavexIsReference<T>)
    {
        using Class = std::remove_pointer_t<T>;
        // Null is a valid reference and passes unchecked; an object of a derived class is accepted
        // as well.
        if (element && !KavexClassIsSubclassOf(KavexObjectGetClass(element), gKavexClassSlot<Class>, true))
            CorlibRaise("InvalidCastException", "Specified cast is not valid.");
        return static_cast<T>(element);
    }
    else
    {
        if (!element)
            CorlibRaise("NullReferenceException", kEventNullReference);
        // The class must be the same, with no numeric conversion: a boxed int32 given for a float
        // parameter raises instead of becoming a float. The unboxing below reads the stored bytes
        // as T, so a looser test would misread them.
        if (KavexObjectGetClass(element) != gKavexClassSlot<T>)
            CorlibRaise("InvalidCastException", "Specified cast is not valid.");
        return *static_cast<T*>(KavexObjectUnbox(element));
    }
}

template <class... A>
struct QuarnActionMembers : QuarnActionOf<A...>
{
    void Invoke(A... arguments)
    {
        // Standard C++ has no zero-length arrays, so an action without arguments passes null in
        // place of the values array.
        if constexpr (sizeof...(A) == 0)
            CorlibDelegateInvoke(this, nullptr);
        else
        {
            void* values[] = {EventArgumentSlot(arguments)...};
            CorlibDelegateInvoke(this, values);
        }
    }
};

struct BoundListenerMembers : BoundListener
{
    void ctor() {}
    // Only checks its arguments and stores neither; the listener types that call it bind the
    // delegate themselves.
    void ctorTargetMethod(KavexObject* target, MethodInfo* method)
    {
        if (!target)
            KavexRaiseException(KavexGetArgumentNullException("target"));
        if (!method)
            KavexRaiseException(KavexGetArgumentNullException("method"));
    }
    static bool TargetAlive(System::Delegate* delegate) { return EventsTargetAlive(delegate); }
};

template <class... A>
struct DelegateListenerMembers : DelegateListenerOf<A...>
{
    void ctorTargetMethod(KavexObject* target, MethodInfo* method)
    {
        // Called for its null checks, which must come before the delegate is created. It uses only
        // its parameters and touches no field of the object.
        reinterpret_cast<BoundListenerMembers*>(this)->ctorTargetMethod(target, method);
        EventsAddDelegate(&this->m_Delegate, EventsCreateDelegate(gKavexClassSlot<QuarnActionOf<A...>>, target,
                                                                  CorlibMethodInfoGetMethod(method)));
    }
    void ctorDelegate(QuarnActionOf<A...>* action) { EventsAddDelegate(&this->m_Delegate, action); }
    void AddDelegate(QuarnActionOf<A...>* action) { EventsAddDelegate(&this->m_Delegate, action); }
    void RemoveDelegate(QuarnActionOf<A...>* action)
    {
        CorlibEventRemove(&this->m_Delegate, action);
    }
    void Invoke(A... arguments) { EventCallDelegateListener<A...>(this, arguments...); }
    void InvokeArray(ListenerArgumentArray* arguments)
    {
        if constexpr (sizeof...(A) == 0)
            EventCallDelegateListener<>(this);
        else
        {
            // The array must fit exactly: a listener with two parameters raises for null and for 1
            // or 3 elements. A listener without parameters never looks at the array.
            if (!arguments || arguments->Length() != sizeof...(A))
                CorlibRaise("ArgumentException", "Passed argument 'args' is invalid size.");
            InvokeConverted(arguments, std::index_sequence_for<A...>());
        }
    }
    // True when the delegate has this very target object and the same method. A listener without a
    // delegate, or a null method, matches nothing.
    bool Matches(KavexObject* target, MethodInfo* method)
    {
        const System::Delegate* delegate = this->m_Delegate;
        return delegate && delegate->m_Target == target && method &&
               CorlibDelegateGetMethod(delegate) == CorlibMethodInfoGetMethod(method);
    }

private:
    // The braced initializer converts from left to right, so if several elements are wrong the
    // first one decides the exception.
    template <size_t... I>
    void InvokeConverted(ListenerArgumentArray* arguments, std::index_sequence<I...>)
    {
        // Every element is converted (and may raise) before the delegate runs.
        std::tuple<A...> converted{ConvertElement<A>((*arguments)[I])...};
        EventCallDelegateListener<A...>(this, std::get<I>(converted)...);
    }
};

template <class T>
struct FixedArgumentListenerMembers : FixedArgumentListenerOf<T>
{
    void ctor(KavexObject* target, MethodInfo* method, T argument)
    {
        // Runs first so that a null target or method raises before the argument is stored.
        reinterpret_cast<DelegateListenerMembers<T>*>(this)->ctorTargetMethod(target, method);
        StoreValue(&this->m_Argument, argument);
    }
    // Both forms pass the kept argument, whatever they are given.
    void InvokeArray(ListenerArgumentArray*) { EventCallDelegate<T>(this->m_Delegate, this->m_Argument); }
    void Invoke(T) { EventCallDelegate<T>(this->m_Delegate, this->m_Argument); }
};

template <class... A>
void DescribeAction(KavexClassBuilder<QuarnActionOf<A...>>& kx)
{
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.template Method<&QuarnActionMembers<A...>::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
}

template <class... A>
void DescribeDelegateListener(KavexClassBuilder<DelegateListenerOf<A...>>& kx)
{
    using Self = DelegateListenerOf<A...>;
    using Members = DelegateListenerMembers<A...>;
    kx.Field("m_Delegate", &Self::m_Delegate, kKavexFieldPrivate);
    kx.template Method<&Members::ctorTargetMethod>(".ctor");
    kx.template Method<&Members::ctorDelegate>(".ctor");
    kx.template Method<&Members::AddDelegate>("AddDelegate");
    kx.template Method<&Members::RemoveDelegate>("RemoveDelegate");
    kx.template Method<&Members::InvokeArray>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
    // Without argument types the typed form is left out, and the array form is the only Invoke
    // described.
    if constexpr (sizeof...(A) > 0)
        kx.template Method<&Members::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&Members::Matches>("Matches", kKavexMethodPublic | kKavexMethodVirtual);
}

template <class T>
void DescribeFixedListener(KavexClassBuilder<FixedArgumentListenerOf<T>>& kx)
{
    kx.Field("m_Argument", &FixedArgumentListenerOf<T>::m_Argument, kKavexFieldPrivate);
    kx.template Method<&FixedArgumentListenerMembers<T>::ctor>(".ctor");
    kx.template Method<&FixedArgumentListenerMembers<T>::InvokeArray>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&FixedArgumentListenerMembers<T>::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
}

template <class T>
KavexClass* ParameterClassOf()
{
    if constexpr (kKavexIsReference<T>)
        return gKavexClassSlot<std::remove_pointer_t<T>>;
    else
        return gKavexClassSlot<T>;
}

// Takes its argument by reference because boxing copies from the address of the value. A reference
// type is already an object and is returned as it is.
template <class T>
KavexObject* Boxed(T& value)
{
    if constexpr (kKavexIsReference<T>)
        return value;
    else
        return KavexValueBox(gKavexClassSlot<T>, &value);
}

template <class... A>
struct QuarnEventMembers : QuarnEventOf<A...>
{
    void ctor()
    {
        this->m_ArgumentArray = nullptr;
        // The base constructor is run through the runtime. Its lookup is done once for each
        // argument list, since the static belongs to this instantiation of the template.
        static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<QuarnEventBase>, ".ctor", 0);
        CoreInvokeOrRaise(base, this, nullptr);
    }
    void AddListener(QuarnActionOf<A...>* call) { EventsAddRuntime(this, MakeBoundListenerFor(call)); }
    void RemoveListener(QuarnActionOf<A...>* call)
    {
        if (!call)
            CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
        // The wrapping listener was made inside AddListener and the caller never saw it, so
        // removal goes by target and method. A new action over the same pair therefore serves as
        // well as the one that was added.
        EventsRemoveRuntime(this, call->m_Target, CorlibDelegateGetMethod(call));
    }
    void Invoke(A... arguments)
    {
        ListenerList* list = EventsPrepareInvocation(this);
        KavexClass* const exact = gKavexClassSlot<DelegateListenerOf<A...>>;
        // The count is read on each pass: a nested invoke may rebuild the list.
        for (int32_t i = 0; i < list->m_Size; ++i)
        {
            auto* listener = static_cast<BoundListener*>((*list->m_Items)[i]);
            const KavexClass* klass = listener->m_Class;
            // A pointer comparison settles the plain listener; classes derived from it go on to
            // the branches below.
            if (klass == exact)
            {
                EventCallDelegate<A...>(static_cast<DelegateListenerOf<A...>*>(listener)->m_Delegate, arguments...);
                continue;
            }
            if constexpr (sizeof...(A) > 0)
            {
                if (EventListenerIs<DelegateListenerOf<A...>>(klass))
                {
                    EventCallDelegateListener<A...>(static_cast<DelegateListenerOf<A...>*>(listener), arguments...);
                    continue;
                }
            }
            // A listener without parameters also runs for an event with arguments; they are simply
            // not passed.
            if (EventListenerIs<DelegateListenerOf<>>(klass))
            {
                EventCallDelegateListener<>(static_cast<DelegateListenerOf<>*>(listener));
                continue;
            }
            // Made only when a listener of some other class turns up, and then kept on the event
            // for reuse. For an event without arguments it is an empty array, not null.
            if (!this->m_ArgumentArray)
                KavexGCWriteBarrier(&this->m_ArgumentArray, static_cast<KavexArrayOf<KavexObject*>*>(
                                                                KavexArrayNew(gKavexClassSlot<KavexObject>, sizeof...(A))));
            if constexpr (sizeof...(A) > 0)
            {
                // The slots are filled again for each such listener because the array is shared: a
                // listener that invokes this event again, or writes to the array, may have changed
                // them.
                KavexObject* boxed[] = {Boxed(arguments)...};
                for (size_t slot = 0; slot < sizeof...(A); ++slot)
                    KavexGCWriteBarrier(&(*this->m_ArgumentArray)[slot], boxed[slot]);
            }
            EventsInvokeWithArray(listener, this->m_ArgumentArray);
        }
    }
    MethodInfo* ResolveEventMethod(KavexString* name, KavexObject* target)
    {
        if (!name)
            KavexRaiseException(KavexGetArgumentNullException("name"));
        // The trailing nullptr keeps the array from being empty when there are no argument types,
        // and it is not counted: with two types there are three entries and the count passed is 2.
        KavexClass* parameters[] = {ParameterClassOf<A>()..., nullptr};
        const core::string text = Scripting::ScriptingStringToCoreString(name);
        const KavexMethod* method = EventsFindMatchingMethod(target, text.c_str(), parameters, int32_t(sizeof...(A)));
        return method ? CorlibMethodInfoNew(method) : nullptr;
    }
    BoundListener* MakeBoundListener(KavexObject* target, MethodInfo* method)
    {
        if (!target)
            KavexRaiseException(KavexGetArgumentNullException("target"));
        if (!method)
            KavexRaiseException(KavexGetArgumentNullException("method"));
        // The listener is allocated without a constructor call, so the null checks above and the
        // delegate set-up here do the work of ctorTargetMethod.
        auto* listener = static_cast<DelegateListenerOf<A...>*>(KavexObjectNew(gKavexClassSlot<DelegateListenerOf<A...>>));
        EventsAddDelegate(&listener->m_Delegate, EventsCreateDelegate(gKavexClassSlot<QuarnActionOf<A...>>, target,
                                                                      CorlibMethodInfoGetMethod(method)));
        return listener;
    }
    static BoundListener* MakeBoundListenerFor(QuarnActionOf<A...>* action)
    {
        auto* listener = static_cast<DelegateListenerOf<A...>*>(KavexObjectNew(gKavexClassSlot<DelegateListenerOf<A...>>));
        EventsAddDelegate(&listener->m_Delegate, action);
        return listener;
    }
};

template <class... A>
void DescribeEvent(KavexClassBuilder<QuarnEventOf<A...>>& kx)
{
    using Members = QuarnEventMembers<A...>;
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_ArgumentArray", &QuarnEventOf<A...>::m_ArgumentArray, kKavexFieldPrivate);
    kx.template Method<&Members::ctor>(".ctor");
    kx.template Method<&Members::AddListener>("AddListener");
    kx.template Method<&Members::RemoveListener>("RemoveListener");
    kx.template Method<&Members::Invoke>("Invoke");
    kx.template Method<&Members::ResolveEventMethod>("ResolveEventMethod", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&Members::MakeBoundListener>("MakeBoundListener", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template StaticMethod<&Members::MakeBoundListenerFor>("MakeBoundListener");
}

template <class... A>
QuarnEventOf<A...>* QuarnEventOf<A...>::New()
{
    // Allocation alone leaves the event unconstructed, so ctor must follow before the event is
    // handed out; it also runs the constructor of QuarnEventBase.
    auto* event = static_cast<QuarnEventMembers<A...>*>(KavexObjectNew(gKavexClassSlot<QuarnEventOf<A...>>));
    event->ctor();
    return event;
}

template <class... A>
void QuarnEventOf<A...>::AddListener(QuarnActionOf<A...>* call)
{
    static_cast<QuarnEventMembers<A...>*>(this)->AddListener(call);
}

template <class... A>
void QuarnEventOf<A...>::RemoveListener(QuarnActionOf<A...>* call)
{
    static_cast<QuarnEventMembers<A...>*>(this)->RemoveListener(call);
}

template <class... A>
void QuarnEventOf<A...>::Invoke(A... arguments)
{
    // The cast is what selects QuarnEventMembers::Invoke; calling Invoke on this without it would
    // recurse without end. The same holds for AddListener and RemoveListener above.
    static_cast<QuarnEventMembers<A...>*>(this)->Invoke(arguments...);
}
} // namespace QuarnEngine::Events
