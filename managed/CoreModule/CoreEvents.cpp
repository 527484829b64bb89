// The event classes: QuarnEvent and QuarnEvent`1 closed over each argument
// type of the table. Invoking walks the invocation list once; it allocates
// nothing once the list is built (the argument array is made once).
#include "managed/CoreModule/CoreEventListenerCalls.h"
#include "managed/corlib/CorlibReflection.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace QuarnEngine::Events
{
namespace
{
using System::Reflection::MethodInfo;

template <class T>
KavexClass* ParameterClassOf()
{
    if constexpr (kKavexIsReference<T>)
        return gKavexClassSlot<std::remove_pointer_t<T>>;
    else
        return gKavexClassSlot<T>;
}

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
        static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<QuarnEventBase>, ".ctor", 0);
        CoreInvokeOrRaise(base, this, nullptr);
    }
    void AddListener(QuarnActionOf<A...>* call) { EventsAddRuntime(this, MakeBoundListenerFor(call)); }
    void RemoveListener(QuarnActionOf<A...>* call)
    {
        if (!call)
            CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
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
            if (EventListenerIs<DelegateListenerOf<>>(klass))
            {
                EventCallDelegateListener<>(static_cast<DelegateListenerOf<>*>(listener));
                continue;
            }
            if (!this->m_ArgumentArray)
                KavexGCWriteBarrier(&this->m_ArgumentArray, static_cast<KavexArrayOf<KavexObject*>*>(
                                                                KavexArrayNew(gKavexClassSlot<KavexObject>, sizeof...(A))));
            if constexpr (sizeof...(A) > 0)
            {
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
} // namespace

template <class... A>
QuarnEventOf<A...>* QuarnEventOf<A...>::New()
{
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
    static_cast<QuarnEventMembers<A...>*>(this)->Invoke(arguments...);
}

template struct QuarnEventOf<>;
#define QUARN_EVENT_INSTANCE(Type, name) template struct QuarnEventOf<Type>;
QUARN_EVENT_ARGUMENT_TYPES(QUARN_EVENT_INSTANCE)
#undef QUARN_EVENT_INSTANCE
} // namespace QuarnEngine::Events

using namespace QuarnEngine::Events;
using System::Collections::Generic::GenericParameter;

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnEvent", QuarnEventOf<>, QuarnEventBase)
    DescribeEvent<>(kx);
KX_END()
KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnEvent`1", QuarnEventOf<GenericParameter*>, QuarnEventBase)
    DescribeEvent<GenericParameter*>(kx);
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
    kx.GenericDefinition();
KX_END()

#define QUARN_EVENT_CLASS(Type, name)                                                                      \
    KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnEvent`1", QuarnEventOf<Type>, QuarnEventBase) \
        DescribeEvent<Type>(kx);                                                                            \
        kx.InflatedFrom<QuarnEventOf<GenericParameter*>>();                                                 \
    KX_END()
QUARN_EVENT_ARGUMENT_TYPES(QUARN_EVENT_CLASS)
#undef QUARN_EVENT_CLASS
