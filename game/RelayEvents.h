#pragma once
// "Game.dll": the serializable events the touch relays invoke. Their
// listeners are stored in the scene and bound on the first invoke, as every
// event's are; a listener taking the event's own arguments is called
// directly, so invoking one allocates nothing once it is bound.
#include <cstdint>
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibReflection.h"

namespace Game
{
struct Finger;

// A stored listener bound to a method taking the event's arguments.
struct RelayListener : QuarnEngine::Events::BoundListener
{
    KavexObject* target;
    intptr_t method; // const KavexMethod*

    void Invoke(KavexArrayOf<KavexObject*>* arguments);
    bool Matches(KavexObject* otherTarget, System::Reflection::MethodInfo* otherMethod);
};

// An event with one finger.
struct FingerRelayEvent : QuarnEngine::Events::QuarnEventBase
{
    KavexArrayOf<KavexObject*>* m_ArgumentArray;

    void ctor();
    void Invoke(Finger* finger);
    System::Reflection::MethodInfo* ResolveEventMethod(KavexString* name, KavexObject* target);
    QuarnEngine::Events::BoundListener* MakeBoundListener(KavexObject* target, System::Reflection::MethodInfo* method);
};

// An event with a tap count and a finger count.
struct TapRelayEvent : QuarnEngine::Events::QuarnEventBase
{
    KavexArrayOf<KavexObject*>* m_ArgumentArray;

    void ctor();
    void Invoke(int32_t tapCount, int32_t fingerCount);
    System::Reflection::MethodInfo* ResolveEventMethod(KavexString* name, KavexObject* target);
    QuarnEngine::Events::BoundListener* MakeBoundListener(KavexObject* target, System::Reflection::MethodInfo* method);
};

// An event without arguments.
struct SignalRelayEvent : QuarnEngine::Events::QuarnEventBase
{
    KavexArrayOf<KavexObject*>* m_ArgumentArray;

    void ctor();
    void Invoke();
    System::Reflection::MethodInfo* ResolveEventMethod(KavexString* name, KavexObject* target);
    QuarnEngine::Events::BoundListener* MakeBoundListener(KavexObject* target, System::Reflection::MethodInfo* method);
};

// An event with a start and an end point.
struct LineRelayEvent : QuarnEngine::Events::QuarnEventBase
{
    KavexArrayOf<KavexObject*>* m_ArgumentArray;

    void ctor();
    void Invoke(QuarnEngine::Vector3 start, QuarnEngine::Vector3 end);
    System::Reflection::MethodInfo* ResolveEventMethod(KavexString* name, KavexObject* target);
    QuarnEngine::Events::BoundListener* MakeBoundListener(KavexObject* target, System::Reflection::MethodInfo* method);
};

// An event with one vector.
struct VectorRelayEvent : QuarnEngine::Events::QuarnEventBase
{
    KavexArrayOf<KavexObject*>* m_ArgumentArray;

    void ctor();
    void Invoke(QuarnEngine::Vector3 vector);
    System::Reflection::MethodInfo* ResolveEventMethod(KavexString* name, KavexObject* target);
    QuarnEngine::Events::BoundListener* MakeBoundListener(KavexObject* target, System::Reflection::MethodInfo* method);
};

// A new event of the class, constructed, as a script's field initialiser makes one.
QuarnEngine::Events::QuarnEventBase* NewRelayEvent(KavexClass* eventClass);
template <class E>
E* NewRelayEvent()
{
    return static_cast<E*>(NewRelayEvent(gKavexClassSlot<E>));
}

// Adds (removes) a runtime listener calling the target's method of that name
// taking the event's arguments: the most derived declaration is found, so
// subclasses' handlers are the ones called. A missing event is skipped.
void AddRelayListener(QuarnEngine::Events::QuarnEventBase* event, KavexObject* target, const char* method);
void RemoveRelayListener(QuarnEngine::Events::QuarnEventBase* event, KavexObject* target, const char* method);

// Invokes an event a scene may have left out: a relay without one does nothing.
template <class E, class... A>
void InvokeRelayEvent(E* event, A... arguments)
{
    if (event)
        event->Invoke(arguments...);
}
} // namespace Game
