#pragma once
// QuarnEngine.Events: serializable events with persistent listeners (stored
// with the owning object, bound by reflection on the first invoke) and
// runtime listeners (delegates added by code).
//
// The runtime has no generics: the generic classes exist closed over the
// argument types listed in QUARN_EVENT_ARGUMENT_TYPES below (i32, f32, string,
// bool, Vector2, the engine classes the content names and the module's own
// argument classes such as the player connection's message), each registered
// under its generic name ("QuarnEvent`1") as a closed instance.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CorePlayerMessage.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace QuarnEngine::Events
{
enum StoredListenerMode : int32_t
{
    kModeEventArguments = 0,
    kModeNoArgument = 1,
    kModeObjectArgument = 2,
    kModeIntArgument = 3,
    kModeFloatArgument = 4,
    kModeStringArgument = 5,
    kModeBoolArgument = 6,
};

enum StoredListenerState : int32_t
{
    kStateDisabled = 0,
    kStateEditorAndPlayer = 1,
    kStatePlayerOnly = 2,
};

using ListenerList = System::Collections::Generic::List<KavexObject*>;

// ---- Serialized records ----
struct StoredArgument : KavexObject
{
    Object* m_ObjectArgument;
    KavexString* m_ObjectArgumentAssemblyTypeName;
    int32_t m_IntArgument;
    float m_FloatArgument;
    KavexString* m_StringArgument;
    KavexBoolean m_BoolArgument;
};

struct StoredListener : KavexObject
{
    Object* m_Target;
    KavexString* m_MethodName;
    StoredListenerMode m_Mode;
    StoredArgument* m_Arguments;
    StoredListenerState m_CallState;
};

using StoredListenerItems = System::Collections::Generic::List<StoredListener*>;
struct StoredListenerList : KavexObject
{
    StoredListenerItems* m_Calls;
};

// ---- Runtime records ----
struct BoundListener : KavexObject {};

template <class... A>
struct QuarnActionOf : System::MulticastDelegate {};

template <class... A>
struct DelegateListenerOf : BoundListener
{
    System::Delegate* m_Delegate;
};

template <class T>
struct FixedArgumentListenerOf : DelegateListenerOf<T>
{
    T m_Argument;
};

struct BoundListenerSet : KavexObject
{
    ListenerList* m_Stored;
    ListenerList* m_Runtime;
    ListenerList* m_Invocation;
    bool m_IsStale;
};

// ---- Events ----
struct QuarnEventBase : KavexObject
{
    BoundListenerSet* m_Calls;
    StoredListenerList* m_PersistentCalls;
    bool m_BindingStale;
};

template <class... A>
struct QuarnEventOf : QuarnEventBase
{
    KavexArrayOf<KavexObject*>* m_ArgumentArray;

    // What the managed members do, for engine and script code in C++.
    static QuarnEventOf* New();
    void AddListener(QuarnActionOf<A...>* call);
    void RemoveListener(QuarnActionOf<A...>* call);
    void Invoke(A... arguments);
};
using QuarnEvent = QuarnEventOf<>;

// The argument types the generic classes are closed over.
#define QUARN_EVENT_ARGUMENT_TYPES(X)                                       \
    X(int32_t, "System.Int32")                                              \
    X(float, "System.Single")                                               \
    X(KavexString*, "System.String")                                        \
    X(bool, "System.Boolean")                                               \
    X(QuarnEngine::Vector2, "QuarnEngine.Vector2")                          \
    X(QuarnEngine::Object*, "QuarnEngine.Object")                           \
    X(QuarnEngine::GameObject*, "QuarnEngine.GameObject")                   \
    X(QuarnEngine::Component*, "QuarnEngine.Component")                     \
    X(QuarnEngine::Transform*, "QuarnEngine.Transform")                     \
    X(QuarnEngine::Behaviour*, "QuarnEngine.Behaviour")                     \
    X(QuarnEngine::KavexBehaviour*, "QuarnEngine.KavexBehaviour")           \
    X(QuarnEngine::ScriptableObject*, "QuarnEngine.ScriptableObject")       \
    X(QuarnEngine::Networking::PlayerConnection::PlayerMessage*,            \
      "QuarnEngine.Networking.PlayerConnection.PlayerMessage")

// ---- Shared by the event sources ----
// A delegate of the class over (target, method) made by the runtime's reflection.
System::Delegate* EventsCreateDelegate(KavexClass* delegateClass, KavexObject* target, const KavexMethod* method);
// Combines the delegate into the listener's field by compare-and-exchange.
void EventsAddDelegate(System::Delegate** field, System::Delegate* delegate);
// True for a static function, a managed target, or a live engine object.
bool EventsTargetAlive(const System::Delegate* delegate);
// The class that a stored object type name names, or QuarnEngine.Object.
KavexClass* EventsResolveArgumentClass(const KavexString* typeName);
// FindMatchingMethod: the instance method of that name with exactly those
// parameter classes on the target's class or the nearest base that has one.
const KavexMethod* EventsFindMatchingMethod(KavexObject* target, const char* name, KavexClass* const* parameterClasses,
                                            int32_t parameterCount);
// FixedArgumentListener over the class by the factory table (Object for a
// class the table lacks), holding value; null when no listener fits.
BoundListener* EventsMakeObjectListener(KavexClass* argumentClass, Object* target, const KavexMethod* method, Object* value);
// FixedArgumentListener<T> for the stored i32, f32, string or bool value.
BoundListener* EventsMakeFixedListener(StoredListenerMode mode, Object* target, const KavexMethod* method,
                                       const StoredArgument* argument);
BoundListenerSet* EventsNewBoundListenerSet();
StoredListenerList* EventsNewStoredListenerList();
// Binds every complete stored listener of the event into its bound set.
void EventsBindStoredListeners(QuarnEventBase* event);
// The invocation list, rebuilt when stale (binding stored listeners first).
ListenerList* EventsPrepareInvocation(QuarnEventBase* event);
void EventsAddRuntime(QuarnEventBase* event, BoundListener* listener);
// Removes every runtime listener matching (target, method).
void EventsRemoveRuntime(QuarnEventBase* event, KavexObject* target, const KavexMethod* method);
// The listener's virtual Invoke (object[]).
void EventsInvokeWithArray(BoundListener* listener, KavexArrayOf<KavexObject*>* arguments);
} // namespace QuarnEngine::Events
