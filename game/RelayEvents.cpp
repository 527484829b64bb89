/*
 * Runs events whose listeners can be called without boxing the arguments. An event's Invoke packs
 * its arguments as pointers and passes them to InvokeListeners, which calls relay listeners
 * directly and hands the others a boxed array kept in the event. ResolveEventMethod turns a method
 * name into a method by the event's parameter types, and MakeBoundListener binds such a method to
 * its target. AddRelayListener does both steps for listeners added from code, and
 * RemoveRelayListener resolves the name again to tell which listener to drop.
 */
#include "game/RelayEvents.h"
#include "game/GameController.h"
#include "game/TouchHub.h"
#include "managed/corlib/CorlibReflection.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"
#include "managed/SharedInternals/ScriptStrings.h"

namespace Game
{
namespace
{
using QuarnEngine::Events::BoundListener;
using QuarnEngine::Events::ListenerList;
using QuarnEngine::Events::QuarnEventBase;
using System::Reflection::MethodInfo;

// Runs the base class's managed constructor on an event that is already allocated. The method is
// looked up on the first call and kept, since it is the same for the five event classes.
void ConstructEventBase(QuarnEventBase* event)
{
    static KavexMethod* base = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<QuarnEventBase>, ".ctor", 0);
    QuarnEngine::CoreInvokeOrRaise(base, event, nullptr);
}

// Looks up the target's method by name and by the first count entries of parameters. A null name
// raises, while a name without a match gives null, which callers treat as "no such handler".
MethodInfo* ResolveWith(KavexString* name, KavexObject* target, KavexClass* const* parameters, int32_t count)
{
    if (!name)
        KavexRaiseException(KavexGetArgumentNullException("name"));
    const std::string text = QuarnEngine::ManagedStringToUTF8(name);
    const KavexMethod* method = QuarnEngine::Events::EventsFindMatchingMethod(target, text.c_str(), parameters, count);
    return method ? CorlibMethodInfoNew(method) : nullptr;
}

// Makes the listener for a method that is already resolved. A null target or method raises here,
// before anything is allocated, so a listener from this path has both.
BoundListener* BindListener(KavexObject* target, MethodInfo* method)
{
    if (!target)
        KavexRaiseException(KavexGetArgumentNullException("target"));
    if (!method)
        KavexRaiseException(KavexGetArgumentNullException("method"));
    auto* listener = static_cast<RelayListener*>(KavexObjectNew(gKavexClassSlot<RelayListener>));
    KavexGCWriteBarrier(&listener->target, target);
    // Stored as a plain integer, so no write barrier is needed, unlike for the target above, which
    // is a managed object.
    listener->method = reinterpret_cast<intptr_t>(CorlibMethodInfoGetMethod(method));
    return listener;
}

// Calls every listener: relay listeners with the arguments as they are,
// others (fixed-argument listeners) through the boxed argument array.
template <class Box>
void InvokeListeners(QuarnEventBase* event, void** arguments, KavexArrayOf<KavexObject*>** argumentArray, int32_t count,
                     Box box)
{
    // Has to come before the loop, which walks the list this returns.
    ListenerList* list = QuarnEngine::Events::EventsPrepareInvocation(event);
    // The count is read on each pass: a nested invoke may rebuild the list.
    for (int32_t i = 0; i < list->m_Size; ++i)
    {
        auto* listener = static_cast<BoundListener*>((*list->m_Items)[i]);
        // The class is compared exactly, so a class derived from RelayListener would take the
        // boxed path below.
        if (KavexObjectGetClass(listener) == gKavexClassSlot<RelayListener>)
        {
            auto* relay = static_cast<RelayListener*>(listener);
            // The pointers are passed on unchanged, so the listener's method must take the event's
            // own parameter types. Resolving by those types is what ensures it.
            QuarnEngine::CoreInvokeOrRaise(reinterpret_cast<const KavexMethod*>(relay->method), relay->target, arguments);
            continue;
        }
        // Made when the first listener that needs it is reached, then kept in the event for later
        // invokes. An event with relay listeners alone never allocates it.
        if (!*argumentArray)
            KavexGCWriteBarrier(argumentArray, static_cast<KavexArrayOf<KavexObject*>*>(
                                                   KavexArrayNew(gKavexClassSlot<KavexObject>, uintptr_t(count))));
        // Filled again for each such listener, so one that changes the array, or invokes the event
        // again, doesn't alter what the next one receives.
        box(*argumentArray);
        QuarnEngine::Events::EventsInvokeWithArray(listener, *argumentArray);
    }
}
} // namespace

// The entry for callers that hold the arguments in an array. InvokeListeners goes round it and
// calls the bound method itself.
void RelayListener::Invoke(KavexArrayOf<KavexObject*>* arguments)
{
    // Boxed values pass their payload, references themselves.
    void* values[2] = {nullptr, nullptr};
    // A null array counts as empty, and elements past the second are ignored. The slots that
    // aren't filled stay null.
    const uintptr_t count = arguments ? arguments->Length() : 0;
    for (uintptr_t i = 0; i < count && i < 2; ++i)
    {
        KavexObject* element = (*arguments)[i];
        // A boxed int is passed as the address of the int inside the box, a Finger as the object
        // pointer itself. A null element stays null, and the test for it must come first because
        // the class is read from the object.
        values[i] = element && KavexClassIsValueType(KavexObjectGetClass(element)) ? KavexObjectUnbox(element) : element;
    }
    QuarnEngine::CoreInvokeOrRaise(reinterpret_cast<const KavexMethod*>(method), target, values);
}

// True when both the target object and the underlying method are the same. Methods are compared by
// the pointer inside the MethodInfo, so two MethodInfo objects for one method still match.
bool RelayListener::Matches(KavexObject* otherTarget, MethodInfo* otherMethod)
{
    return otherTarget == target && otherMethod &&
           CorlibMethodInfoGetMethod(otherMethod) == reinterpret_cast<const KavexMethod*>(method);
}

void FingerRelayEvent::ctor()
{
    // Starts without an array; InvokeListeners makes it on demand.
    m_ArgumentArray = nullptr;
    ConstructEventBase(this);
}

void FingerRelayEvent::Invoke(Finger* finger)
{
    // Finger is a reference type, so the slot holds the object pointer itself and not the address
    // of the parameter.
    void* arguments[] = {finger};
    InvokeListeners(this, arguments, &m_ArgumentArray, 1,
                    [finger](KavexArrayOf<KavexObject*>* array) { KavexGCWriteBarrier(&(*array)[0], finger); });
}

MethodInfo* FingerRelayEvent::ResolveEventMethod(KavexString* name, KavexObject* target)
{
    // The closing null isn't counted in the 1 passed on.
    KavexClass* parameters[] = {gKavexClassSlot<Finger>, nullptr};
    return ResolveWith(name, target, parameters, 1);
}

BoundListener* FingerRelayEvent::MakeBoundListener(KavexObject* target, MethodInfo* method)
{
    return BindListener(target, method);
}

void TapRelayEvent::ctor()
{
    m_ArgumentArray = nullptr;
    ConstructEventBase(this);
}

void TapRelayEvent::Invoke(int32_t tapCount, int32_t fingerCount)
{
    // Ints are value types, so the slots hold the addresses of the parameters, which stay valid
    // because the listeners run before this method returns.
    void* arguments[] = {&tapCount, &fingerCount};
    InvokeListeners(this, arguments, &m_ArgumentArray, 2, [&](KavexArrayOf<KavexObject*>* array) {
        // Boxing happens inside the callback, so an event with relay listeners alone doesn't pay
        // for it.
        KavexGCWriteBarrier(&(*array)[0], KavexValueBox(gKavexClassSlot<int32_t>, &tapCount));
        KavexGCWriteBarrier(&(*array)[1], KavexValueBox(gKavexClassSlot<int32_t>, &fingerCount));
    });
}

MethodInfo* TapRelayEvent::ResolveEventMethod(KavexString* name, KavexObject* target)
{
    // Tap count and finger count are both ints, so the signature can't tell a handler that takes
    // them in the wrong order.
    KavexClass* parameters[] = {gKavexClassSlot<int32_t>, gKavexClassSlot<int32_t>, nullptr};
    return ResolveWith(name, target, parameters, 2);
}

BoundListener* TapRelayEvent::MakeBoundListener(KavexObject* target, MethodInfo* method)
{
    return BindListener(target, method);
}
void SignalRelayEvent::ctor()
{
    m_ArgumentArray = nullptr;
    ConstructEventBase(this);
}

void SignalRelayEvent::Invoke()
{
    // With a count of 0 a listener on the array path gets an empty array, not null, and there is
    // nothing to fill in.
    InvokeListeners(this, nullptr, &m_ArgumentArray, 0, [](KavexArrayOf<KavexObject*>*) {});
}

MethodInfo* SignalRelayEvent::ResolveEventMethod(KavexString* name, KavexObject* target)
{
    return ResolveWith(name, target, nullptr, 0);
}

BoundListener* SignalRelayEvent::MakeBoundListener(KavexObject* target, MethodInfo* method)
{
    return BindListener(target, method);
}

void LineRelayEvent::ctor()
{
    m_ArgumentArray = nullptr;
    ConstructEventBase(this);
}

void LineRelayEvent::Invoke(QuarnEngine::Vector3 start, QuarnEngine::Vector3 end)
{
    // Vector3 is a value type too, so its address is passed. The order, start then end, must be
    // the same here and in the boxed array below.
    void* arguments[] = {&start, &end};
    InvokeListeners(this, arguments, &m_ArgumentArray, 2, [&](KavexArrayOf<KavexObject*>* array) {
        KavexGCWriteBarrier(&(*array)[0], KavexValueBox(gKavexClassSlot<QuarnEngine::Vector3>, &start));
        KavexGCWriteBarrier(&(*array)[1], KavexValueBox(gKavexClassSlot<QuarnEngine::Vector3>, &end));
    });
}

MethodInfo* LineRelayEvent::ResolveEventMethod(KavexString* name, KavexObject* target)
{
    KavexClass* parameters[] = {gKavexClassSlot<QuarnEngine::Vector3>, gKavexClassSlot<QuarnEngine::Vector3>, nullptr};
    return ResolveWith(name, target, parameters, 2);
}

BoundListener* LineRelayEvent::MakeBoundListener(KavexObject* target, MethodInfo* method)
{
    return BindListener(target, method);
}

void VectorRelayEvent::ctor()
{
    m_ArgumentArray = nullptr;
    ConstructEventBase(this);
}

void VectorRelayEvent::Invoke(QuarnEngine::Vector3 vector)
{
    void* arguments[] = {&vector};
    InvokeListeners(this, arguments, &m_ArgumentArray, 1, [&](KavexArrayOf<KavexObject*>* array) {
        KavexGCWriteBarrier(&(*array)[0], KavexValueBox(gKavexClassSlot<QuarnEngine::Vector3>, &vector));
    });
}

MethodInfo* VectorRelayEvent::ResolveEventMethod(KavexString* name, KavexObject* target)
{
    KavexClass* parameters[] = {gKavexClassSlot<QuarnEngine::Vector3>, nullptr};
    return ResolveWith(name, target, parameters, 1);
}

BoundListener* VectorRelayEvent::MakeBoundListener(KavexObject* target, MethodInfo* method)
{
    return BindListener(target, method);
}

// Allocation alone doesn't run a constructor, so the parameterless one is looked up on the class
// and invoked before the event is handed out.
QuarnEventBase* NewRelayEvent(KavexClass* eventClass)
{
    auto* event = static_cast<QuarnEventBase*>(KavexObjectNew(eventClass));
    QuarnEngine::CoreInvokeOrRaise(QuarnEngine::CoreFindDeclaredMethod(eventClass, ".ctor", 0), event, nullptr);
    return event;
}

namespace
{
// The event's own ResolveEventMethod, dispatched on its class.
const KavexMethod* ResolveRelayMethod(QuarnEventBase* event, const char* name, KavexObject* target)
{
    // This finds the base declaration once. The override is then chosen per event below, so one
    // cached method serves the different event classes.
    static KavexMethod* const declared =
        QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<QuarnEventBase>, "ResolveEventMethod", 2);
    // The name is a reference and goes in as it is, like the target.
    void* arguments[] = {KavexStringNew(name), target};
    auto* info = static_cast<MethodInfo*>(
        QuarnEngine::CoreInvokeOrRaise(KavexObjectGetVirtualMethod(event, declared), event, arguments));
    return info ? CorlibMethodInfoGetMethod(info) : nullptr;
}
} // namespace

void AddRelayListener(QuarnEventBase* event, KavexObject* target, const char* method)
{
    if (!event)
        return;
    // Resolved before the listener is allocated, so a name that matches no method adds nothing and
    // raises nothing.
    const KavexMethod* resolved = ResolveRelayMethod(event, method, target);
    if (!resolved)
        return;
    auto* listener = static_cast<RelayListener*>(KavexObjectNew(gKavexClassSlot<RelayListener>));
    KavexGCWriteBarrier(&listener->target, target);
    listener->method = reinterpret_cast<intptr_t>(resolved);
    // Adding the same target and method twice isn't checked for here.
    QuarnEngine::Events::EventsAddRuntime(event, listener);
}

void RemoveRelayListener(QuarnEventBase* event, KavexObject* target, const char* method)
{
    if (!event)
        return;
    // Resolved with the same name and target as when it was added, which leads to the same method
    // pointer. A name that matches nothing is skipped, as in AddRelayListener.
    if (const KavexMethod* resolved = ResolveRelayMethod(event, method, target))
        QuarnEngine::Events::EventsRemoveRuntime(event, target, resolved);
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "RelayListener", RelayListener, QuarnEngine::Events::BoundListener)
    KX_FIELD(target)
    KX_FIELD(method)
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Matches>("Matches", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

namespace
{
// One description serves the five events because they use the same member names. Invoke differs in
// its parameters, which the builder takes from the member pointer, so a new event needs these same
// names.
template <class E>
void DescribeRelayEvent(KavexClassBuilder<E>& kx)
{
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_ArgumentArray", &E::m_ArgumentArray, kKavexFieldPrivate);
    kx.template Method<&E::ctor>(".ctor");
    kx.template Method<&E::Invoke>("Invoke");
    // Must stay virtual: ResolveRelayMethod starts from the base declaration and reaches this
    // override by virtual dispatch.
    kx.template Method<&E::ResolveEventMethod>("ResolveEventMethod", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&E::MakeBoundListener>("MakeBoundListener", kKavexMethodPublic | kKavexMethodVirtual);
}
} // namespace

KX_CLASS(kGameImage, "Game", "FingerRelayEvent", FingerRelayEvent, QuarnEngine::Events::QuarnEventBase)
    DescribeRelayEvent(kx);
KX_END()

KX_CLASS(kGameImage, "Game", "TapRelayEvent", TapRelayEvent, QuarnEngine::Events::QuarnEventBase)
    DescribeRelayEvent(kx);
KX_END()

KX_CLASS(kGameImage, "Game", "SignalRelayEvent", SignalRelayEvent, QuarnEngine::Events::QuarnEventBase)
    DescribeRelayEvent(kx);
KX_END()

KX_CLASS(kGameImage, "Game", "LineRelayEvent", LineRelayEvent, QuarnEngine::Events::QuarnEventBase)
    DescribeRelayEvent(kx);
KX_END()

KX_CLASS(kGameImage, "Game", "VectorRelayEvent", VectorRelayEvent, QuarnEngine::Events::QuarnEventBase)
    DescribeRelayEvent(kx);
KX_END()
