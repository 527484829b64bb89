// Events: persistent listeners bound on the first invoke, runtime listeners,
// their order, skipped destroyed targets, fixed arguments, removal, changes
// during an invoke, rebinding after a load, former field names and the
// tidying of stored type names.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibReflection.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/FormerFieldNames.h"
#include "tests/Support/LogCapture.h"

namespace CoreEventsTests
{
using namespace QuarnEngine::Events;
using QuarnEngine::GameObject;
using QuarnEngine::Object;
using QuarnEngine::TextAsset;
using QuarnEngine::Transform;

// The probes append to this log in the order they run, and the tests compare it whole, so a
// missing, extra or misplaced call fails. It is shared by all tests: SetUp clears it, and so do
// tests that check several invokes.
std::vector<std::string> gEventCalls;

std::string NameOf(const Object* object)
{
    // Gives the class name, such as "GameObject", so a log entry shows which type of argument
    // arrived.
    return object ? KavexClassGetName(KavexObjectGetClass(object)) : "null";
}

// An engine object's wrapper and a plain managed object, both recording their calls.
struct EventProbeComponent : Object
{
    // Tells the probes of one test apart, as every log entry starts with it.
    int32_t m_Tag;
    // Tag 3 and the call "float 5" give the entry "3:float 5".
    void Record(const std::string& call) { gEventCalls.push_back(std::to_string(m_Tag) + ":" + call); }
    void OnNothing() { Record("nothing"); }
    // Floats are logged as tenths in an integer, which keeps the text short and exact: 1.5 gives
    // "float 15".
    void OnFloat(float value) { Record("float " + std::to_string(int(value * 10))); }
    void OnInt(int32_t value) { Record("int " + std::to_string(value)); }
    void OnGameObject(GameObject* value) { Record("gameObject " + NameOf(value)); }
    void OnTextAsset(TextAsset* value) { Record("textAsset " + NameOf(value)); }
    void OnVector(QuarnEngine::Vector2 value) { Record("vector " + std::to_string(int(value.x)) + " " + std::to_string(int(value.y))); }
    // Records nothing, so an invoke that ends here shows only the calls before it.
    void Throw(float) { CorlibRaise("InvalidOperationException", "listener failed"); }
};
// Adds one method of its own and inherits the rest, so that binding can be tested against both a
// class and its base.
struct EventProbeDerived : EventProbeComponent
{
    void OnFloatDerived(float value) { Record("derived " + std::to_string(int(value * 10))); }
};
// Not an engine object, so it has no native pointer that could mark it as destroyed. Its entries
// say "managed", which sets them apart from the component's.
struct EventProbe : KavexObject
{
    int32_t m_Tag;
    void OnFloat(float value) { gEventCalls.push_back(std::to_string(m_Tag) + ":managed " + std::to_string(int(value * 10))); }
};

// Only the address is used: a probe whose m_CachedPtr points here counts as alive, and one whose
// pointer is null counts as destroyed.
int gLiveNative = 0;

template <class T>
T* Probe(int32_t tag)
{
    // No constructor runs, so the tag and the native pointer have to be filled in by hand.
    auto* probe = static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
    probe->m_Tag = tag;
    // The branch has to be resolved at compile time because EventProbe has no m_CachedPtr. Without
    // the pointer, engine probes would look destroyed and events would skip them.
    if constexpr (std::is_base_of_v<Object, T>)
        probe->m_CachedPtr = &gLiveNative;
    return probe;
}

template <class T>
T* Wrapper()
{
    // Like Probe, but for the engine's own classes, which have no tag.
    auto* object = static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
    object->m_CachedPtr = &gLiveNative;
    return object;
}

KavexMethod* MethodNamed(KavexClass* klass, const char* name, int32_t parameters = -1)
{
    // Climbs from the class to its parents, so an inherited method is found and the most derived
    // one wins. A negative parameter count accepts any overload, and the result is null when
    // nothing matches.
    for (; klass; klass = KavexClassGetParent(klass))
    {
        // Reset for each class, as an iterator belongs to the walk over one class's methods.
        void* iterator = nullptr;
        while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
            if (std::strcmp(KavexMethodGetName(method), name) == 0 &&
                (parameters < 0 || KavexMethodGetParamCount(method) == parameters))
                return method;
    }
    return nullptr;
}

// Calls a managed member as a script would; the class name of what it raised, or "".
std::string Call(KavexObject* target, const char* name, std::initializer_list<void*> arguments = {})
{
    // Room for four arguments, which is the most a caller may pass.
    void* values[4] = {};
    size_t count = 0;
    for (void* argument : arguments)
        values[count++] = argument;
    // The number of arguments selects the overload: one argument looks for a method with one
    // parameter. Names such as ".ctor" work as well.
    KavexMethod* method = MethodNamed(KavexObjectGetClass(target), name, int32_t(count));
    EXPECT_NE(method, nullptr) << name;
    // A managed exception comes back through this pointer instead of being thrown through the
    // test, and the method's own return value is dropped.
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(method, target, values, &exception);
    return exception ? KavexClassGetName(KavexObjectGetClass(exception)) : "";
}

template <class... A>
QuarnActionOf<A...>* Action(KavexObject* target, const char* method)
{
    // The method is found by name alone on the target's class. Calling this twice gives two
    // separate delegate objects over the same target and method, which the removal test makes use
    // of.
    return static_cast<QuarnActionOf<A...>*>(CorlibDelegateCreate(
        gKavexClassSlot<QuarnActionOf<A...>>, target, MethodNamed(KavexObjectGetClass(target), method)));
}

StoredListener* AddStored(QuarnEventBase* event, Object* target, const char* method, StoredListenerMode mode)
{
    auto* listener = static_cast<StoredListener*>(KavexObjectNew(gKavexClassSlot<StoredListener>));
    // The constructor is run because it creates the argument object that callers go on to fill in.
    Call(listener, ".ctor");
    KavexGCWriteBarrier(&listener->m_Target, target);
    KavexGCWriteBarrier(&listener->m_MethodName, KavexStringNew(method));
    listener->m_Mode = mode;
    // The listener goes straight into the stored list, which the event must already have. Nothing
    // here marks the binding stale, so the tests add their stored listeners before the first
    // invoke.
    event->m_PersistentCalls->m_Calls->Add(listener);
    return listener;
}

template <class... A>
QuarnEventOf<A...>* NewEvent()
{
    return QuarnEventOf<A...>::New();
}

class CoreEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        gEventCalls.clear();
    }
};


using Calls = std::vector<std::string>;

TEST_F(CoreEventsTest, PersistentThenRuntimeListenersInOrderAndDestroyedEngineTargetsSkippedSilently)
{
    QuarnEventOf<float>* event = NewEvent<float>();
    AddStored(event, Probe<EventProbeComponent>(1), "OnFloat", kModeEventArguments);
    // Kept in a variable so that its native pointer can be cleared after it is added.
    EventProbeComponent* destroyedStored = Probe<EventProbeComponent>(2);
    AddStored(event, destroyedStored, "OnFloat", kModeEventArguments);
    StoredListener* fixed = AddStored(event, Probe<EventProbeComponent>(3), "OnFloat", kModeFloatArgument);
    // A fixed argument replaces the event's value, so probe 3 logs "float 5" whatever is passed to
    // Invoke.
    fixed->m_Arguments->m_FloatArgument = 0.5f;
    event->AddListener(Action<float>(Probe<EventProbe>(4), "OnFloat"));
    EventProbeComponent* destroyedRuntime = Probe<EventProbeComponent>(5);
    event->AddListener(Action<float>(destroyedRuntime, "OnFloat"));
    event->AddListener(Action<float>(Probe<EventProbe>(6), "OnFloat"));

    // Both targets are destroyed after being added and before the first invoke, so the event has
    // to notice when it binds or calls, not when it is given the listener.
    destroyedStored->m_CachedPtr = nullptr;
    destroyedRuntime->m_CachedPtr = nullptr;
    ScopedLogCapture capture;
    // 1.5 reaches the listeners that take the event's value as "15". Probes 2 and 5 are missing
    // from the log, and the stored listeners come before the runtime ones.
    event->Invoke(1.5f);
    EXPECT_EQ(gEventCalls, (Calls{"1:float 15", "3:float 5", "4:managed 15", "6:managed 15"}));
    EXPECT_EQ(capture.Count(), 0u);

    // A runtime listener runs again while its engine object lives.
    gEventCalls.clear();
    // Only the runtime target is revived. It returns to its old place between 4 and 6, while the
    // stored target 2 stays destroyed.
    destroyedRuntime->m_CachedPtr = &gLiveNative;
    event->Invoke(2.0f);
    EXPECT_EQ(gEventCalls, (Calls{"1:float 20", "3:float 5", "4:managed 20", "5:float 20", "6:managed 20"}));
}

TEST_F(CoreEventsTest, StoredListenersBindByModeAndExactParameterTypes)
{
    GameObject* gameObject = Wrapper<GameObject>();
    TextAsset* text = Wrapper<TextAsset>();
    // Each row is one stored listener on a probe of the derived class. A null typeName leaves the
    // argument's type name as the constructor set it. An object that doesn't fit the named type
    // arrives as null, as with the Transform given where a GameObject is named.
    const struct
    {
        const char* method;
        StoredListenerMode mode;
        const char* typeName;
        Object* value;
        const char* expected; // "" when the listener is left out
    } cases[] = {
        {"OnNothing", kModeNoArgument, nullptr, nullptr, "nothing"},
        {"OnInt", kModeIntArgument, nullptr, nullptr, "int 5"},
        {"OnInt", kModeFloatArgument, nullptr, nullptr, ""}, // no float overload
        {"OnFloat", kModeFloatArgument, nullptr, nullptr, "float 25"},
        {"OnFloatDerived", kModeFloatArgument, nullptr, nullptr, "derived 25"},
        {"OnFloat", kModeEventArguments, nullptr, nullptr, "float 15"}, // found on the base class
        {"OnGameObject", kModeObjectArgument,
         "QuarnEngine.GameObject, QuarnEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", gameObject,
         "gameObject GameObject"},
        {"OnGameObject", kModeObjectArgument, "QuarnEngine.GameObject", Wrapper<Transform>(), "gameObject null"},
        // A type the factory table lacks binds through the Object listener.
        {"OnTextAsset", kModeObjectArgument, "QuarnEngine.TextAsset", text, "textAsset TextAsset"},
        {"OnTextAsset", kModeObjectArgument, "QuarnEngine.TextAsset", gameObject, "textAsset null"},
        // Unresolvable names fall back to Object, which no method here takes.
        {"OnGameObject", kModeObjectArgument, "No.Such.Type, Nowhere", gameObject, ""},
        {"OnNothing", StoredListenerMode(7), nullptr, nullptr, ""},
        {"", kModeNoArgument, nullptr, nullptr, ""},
    };
    for (const auto& entry : cases)
    {
        // A new event for each row, since a binding made on the first invoke would otherwise carry
        // over.
        QuarnEventOf<float>* event = NewEvent<float>();
        StoredListener* stored = AddStored(event, Probe<EventProbeDerived>(1), entry.method, entry.mode);
        // Both fixed values are set for every row, so the log shows which one the mode chose: "int
        // 5", "float 25", or "float 15" when the event's own 1.5 is used.
        stored->m_Arguments->m_IntArgument = 5;
        stored->m_Arguments->m_FloatArgument = 2.5f;
        if (entry.typeName)
            KavexGCWriteBarrier(&stored->m_Arguments->m_ObjectArgumentAssemblyTypeName, KavexStringNew(entry.typeName));
        // Set for every row, with null where the case has no object.
        KavexGCWriteBarrier(&stored->m_Arguments->m_ObjectArgument, entry.value);
        // The listener after it always runs.
        event->AddListener(Action<float>(Probe<EventProbe>(2), "OnFloat"));
        gEventCalls.clear();
        float argument = 1.5f;
        EXPECT_EQ(Call(event, "Invoke", {&argument}), "") << entry.method << " mode " << int(entry.mode);
        // Probe 2 is expected in every row, so a listener that can't be bound is shown to be left
        // out without stopping the ones after it.
        Calls expected;
        if (*entry.expected)
            expected.push_back(std::string("1:") + entry.expected);
        expected.push_back("2:managed 15");
        EXPECT_EQ(gEventCalls, expected) << entry.method << " mode " << int(entry.mode);
    }

    // A disabled listener is left out.
    QuarnEvent* plain = NewEvent<>();
    AddStored(plain, Probe<EventProbeComponent>(3), "OnNothing", kModeNoArgument)->m_CallState = kStateDisabled;
    // With no event arguments to pass, the event-arguments mode binds to a method that takes none.
    AddStored(plain, Probe<EventProbeComponent>(4), "OnNothing", kModeEventArguments);
    gEventCalls.clear();
    plain->Invoke();
    EXPECT_EQ(gEventCalls, (Calls{"4:nothing"}));
}

TEST_F(CoreEventsTest, AVectorEventPassesItsValueToStoredRuntimeAndFixedListeners)
{
    using QuarnEngine::Vector2;
    QuarnEventOf<Vector2>* event = NewEvent<Vector2>();
    // The expected name is wrapped in std::string so that the text is compared and not two
    // pointers. The suffix is the number of type parameters.
    EXPECT_EQ(KavexClassGetName(KavexObjectGetClass(event)), std::string("QuarnEvent`1"));
    AddStored(event, Probe<EventProbeComponent>(1), "OnVector", kModeEventArguments);
    // A listener of another argument type takes the boxed-array path.
    AddStored(event, Probe<EventProbeComponent>(2), "OnFloat", kModeFloatArgument)->m_Arguments->m_FloatArgument = 0.5f;
    event->AddListener(Action<Vector2>(Probe<EventProbeComponent>(3), "OnVector"));
    // Whole numbers, one of them negative, survive the conversion to int in the log, and differing
    // components would reveal a swap.
    Vector2 value(3.0f, -4.0f);
    EXPECT_EQ(Call(event, "Invoke", {&value}), "");
    EXPECT_EQ(gEventCalls, (Calls{"1:vector 3 -4", "2:float 5", "3:vector 3 -4"}));
}

TEST_F(CoreEventsTest, RemovingClearingAndNullDelegates)
{
    QuarnEventOf<float>* event = NewEvent<float>();
    // One target serves both the stored listener and two runtime ones, so removal has to tell them
    // apart by kind and not just by target.
    EventProbeComponent* target = Probe<EventProbeComponent>(1);
    AddStored(event, target, "OnFloat", kModeEventArguments);
    QuarnActionOf<float>* call = Action<float>(target, "OnFloat");
    event->AddListener(call);
    event->AddListener(Action<float>(Probe<EventProbe>(2), "OnFloat"));
    // A new delegate equal to call but not the same object.
    event->AddListener(Action<float>(target, "OnFloat"));
    // The stored listener runs first, then the runtime ones as added: 1, then 1, 2, 1.
    event->Invoke(1.0f);
    EXPECT_EQ(gEventCalls, (Calls{"1:float 10", "1:float 10", "2:managed 10", "1:float 10"}));

    // Every runtime match goes; the persistent one stays.
    gEventCalls.clear();
    // Removal matches target and method, not the identity of the delegate, so the one argument
    // takes out both runtime entries of probe 1.
    EXPECT_EQ(Call(event, "RemoveListener", {call}), "");
    event->Invoke(1.0f);
    EXPECT_EQ(gEventCalls, (Calls{"1:float 10", "2:managed 10"}));
    gEventCalls.clear();
    EXPECT_EQ(Call(event, "ClearRuntimeListeners"), "");
    event->Invoke(1.0f);
    EXPECT_EQ(gEventCalls, (Calls{"1:float 10"}));

    EXPECT_EQ(Call(event, "RemoveListener", {nullptr}), "NullReferenceException");
    // A null delegate is accepted and raises when the event reaches it.
    EXPECT_EQ(Call(event, "AddListener", {nullptr}), "");
    float value = 1.0f;
    gEventCalls.clear();
    // The stored listener runs and is logged before the event reaches the null delegate, so the
    // exception doesn't undo earlier calls.
    EXPECT_EQ(Call(event, "Invoke", {&value}), "NullReferenceException");
    EXPECT_EQ(gEventCalls, (Calls{"1:float 10"}));
}

// Adds a listener to the event it is called by, once.
struct EventProbeAdder : KavexObject
{
    // The event to add to, set back to null once that has been done.
    QuarnEventOf<float>* m_Event;
    void AddDuringInvoke(float)
    {
        // Logged before the check, so every invoke leaves an entry even when there is nothing left
        // to add.
        gEventCalls.push_back("adder");
        if (!m_Event)
            return;
        // The event is held in a local because the field is cleared before it is used. Clearing
        // the field is what limits the addition to one, else each invoke would add another
        // listener.
        QuarnEventOf<float>* event = m_Event;
        m_Event = nullptr;
        event->AddListener(Action<float>(Probe<EventProbe>(9), "OnFloat"));
    }
};

TEST_F(CoreEventsTest, ChangesDuringAnInvokeAndExceptionsEndIt)
{
    QuarnEventOf<float>* event = NewEvent<float>();
    auto* adder = static_cast<EventProbeAdder*>(KavexObjectNew(gKavexClassSlot<EventProbeAdder>));
    KavexGCWriteBarrier(&adder->m_Event, event);
    event->AddListener(Action<float>(adder, "AddDuringInvoke"));
    float value = 1.0f;
    // The listener added during this invoke doesn't take part in it. It runs from the next one on,
    // after the adder.
    EXPECT_EQ(Call(event, "Invoke", {&value}), "");
    EXPECT_EQ(gEventCalls, (Calls{"adder"}));
    gEventCalls.clear();
    EXPECT_EQ(Call(event, "Invoke", {&value}), "");
    EXPECT_EQ(gEventCalls, (Calls{"adder", "9:managed 10"}));

    // A throwing listener ends that invoke.
    QuarnEventOf<float>* throwing = NewEvent<float>();
    throwing->AddListener(Action<float>(Probe<EventProbe>(1), "OnFloat"));
    throwing->AddListener(Action<float>(Probe<EventProbeComponent>(2), "Throw"));
    throwing->AddListener(Action<float>(Probe<EventProbe>(3), "OnFloat"));
    gEventCalls.clear();
    // The exception reaches the caller of Invoke. Probe 1 has run by then, and probe 3, which
    // comes after the thrower, is never called.
    EXPECT_EQ(Call(throwing, "Invoke", {&value}), "InvalidOperationException");
    EXPECT_EQ(gEventCalls, (Calls{"1:managed 10"}));
}

TEST_F(CoreEventsTest, LoadingAgainRebindsTheStoredListeners)
{
    QuarnEventOf<float>* event = NewEvent<float>();
    StoredListener* stored = AddStored(event, Probe<EventProbeComponent>(1), "OnFloat", kModeEventArguments);
    // The first invoke binds the stored listener to OnFloat.
    event->Invoke(1.0f);
    KavexGCWriteBarrier(&stored->m_MethodName, KavexStringNew("OnInt"));
    stored->m_Mode = kModeIntArgument;
    stored->m_Arguments->m_IntArgument = 7;
    // The stored fields now name OnInt, but the event still uses the binding from the first
    // invoke, so "float 10" is logged again.
    event->Invoke(1.0f);
    EXPECT_EQ(gEventCalls, (Calls{"1:float 10", "1:float 10"}));
    gEventCalls.clear();
    // Called here as a load would call it. It makes the next invoke bind from the stored fields
    // again, which gives "int 7".
    EXPECT_EQ(Call(event, "OnAfterDeserialize"), "");
    event->Invoke(1.0f);
    EXPECT_EQ(gEventCalls, (Calls{"1:int 7"}));

    // An event made without its constructor (as stored data may be) binds on first use.
    auto* bare = static_cast<QuarnEventOf<float>*>(KavexObjectNew(gKavexClassSlot<QuarnEventOf<float>>));
    // No constructor ran, so the list that AddStored reaches through has to be supplied first.
    KavexGCWriteBarrier(&bare->m_PersistentCalls, EventsNewStoredListenerList());
    AddStored(bare, Probe<EventProbeComponent>(2), "OnFloat", kModeEventArguments);
    gEventCalls.clear();
    bare->Invoke(0.5f);
    EXPECT_EQ(gEventCalls, (Calls{"2:float 5"}));
}

TEST_F(CoreEventsTest, ListenerObjectArrayInvokeChecksLengthAndTypesFirst)
{
    auto* listener = static_cast<DelegateListenerOf<float>*>(KavexObjectNew(gKavexClassSlot<DelegateListenerOf<float>>));
    EXPECT_EQ(Call(listener, ".ctor", {Action<float>(Probe<EventProbe>(1), "OnFloat")}), "");
    // Builds a managed object array of exactly the given length, so a test can pass too few values
    // or values of the wrong type.
    auto array = [](std::initializer_list<KavexObject*> items) {
        auto* values = static_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(gKavexClassSlot<KavexObject>, items.size()));
        uintptr_t i = 0;
        for (KavexObject* item : items)
            (*values)[i++] = item;
        return values;
    };
    const float half = 0.5f;
    const int32_t one = 1;
    KavexMethod* invoke = MethodNamed(gKavexClassSlot<DelegateListenerOf<float>>, "Invoke", 1);
    ASSERT_NE(invoke, nullptr);
    // Takes the Invoke declared by the base listener class and resolves it to this listener's
    // override, as a virtual call would. Returns the class name of what was raised, or an empty
    // string.
    auto invokeWith = [&](KavexArrayOf<KavexObject*>* values) {
        // The whole object array is the method's single argument, so it is wrapped in an argument
        // list of one.
        void* arguments[] = {values};
        KavexObject* exception = nullptr;
        KavexRuntimeInvoke(KavexObjectGetVirtualMethod(listener, MethodNamed(gKavexClassSlot<BoundListener>, "Invoke", 1)),
                           listener, arguments, &exception);
        return exception ? std::string(KavexClassGetName(KavexObjectGetClass(exception))) : std::string();
    };
    // Three refusals: no value where one is needed, a boxed int that isn't converted to float, and
    // a null that can't be unboxed to a float. The empty log after them shows that the delegate
    // was never called.
    EXPECT_EQ(invokeWith(array({})), "ArgumentException");
    EXPECT_EQ(invokeWith(array({KavexValueBox(gKavexClassSlot<int32_t>, &one)})), "InvalidCastException");
    EXPECT_EQ(invokeWith(array({nullptr})), "NullReferenceException");
    EXPECT_TRUE(gEventCalls.empty());
    EXPECT_EQ(invokeWith(array({KavexValueBox(gKavexClassSlot<float>, &half)})), "");
    EXPECT_EQ(gEventCalls, (Calls{"1:managed 5"}));

    // A bound listener refuses a null target first, then a null method.
    auto* other = static_cast<DelegateListenerOf<float>*>(KavexObjectNew(gKavexClassSlot<DelegateListenerOf<float>>));
    // The constructor with two parameters is the one that binds a target and a method; the one
    // used above takes a ready delegate.
    KavexMethod* construct = MethodNamed(gKavexClassSlot<DelegateListenerOf<float>>, ".ctor", 2);
    void* nothing[] = {nullptr, nullptr};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(construct, other, nothing, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "ArgumentNullException");
}

TEST_F(CoreEventsTest, ConcurrentAdditionsToOneListenerAreAllKept)
{
    auto* listener = static_cast<DelegateListenerOf<float>*>(KavexObjectNew(gKavexClassSlot<DelegateListenerOf<float>>));
    // The handle keeps the listener alive while the threads hold it only through a native pointer.
    KavexGCHandleNew(listener, false);
    constexpr int kAdditionsPerThread = 200;
    KavexMethod* add = MethodNamed(gKavexClassSlot<DelegateListenerOf<float>>, "AddDelegate", 1);
    auto addMany = [listener, add] {
        // A thread made by native code has to be attached to the runtime before it works with
        // managed objects.
        KavexThreadAttach(KavexDomainGet());
        for (int i = 0; i < kAdditionsPerThread; ++i)
        {
            // Each addition is a new delegate on a new probe. The delegates are only added and
            // never called, so the threads don't touch the shared log.
            void* arguments[] = {Action<float>(Probe<EventProbe>(i), "OnFloat")};
            KavexObject* exception = nullptr;
            KavexRuntimeInvoke(add, listener, arguments, &exception);
        }
    };
    std::thread first(addMany);
    std::thread second(addMany);
    // Both threads must have finished before the count is read.
    first.join();
    second.join();
    // Two threads with 200 additions each must give 400. Had one thread overwritten a delegate the
    // other was just extending, the count would be lower.
    EXPECT_EQ(CorlibDelegateCount(listener->m_Delegate), 2 * kAdditionsPerThread);

    // The default text names the event's class.
    KavexMethod* toString = MethodNamed(gKavexClassSlot<QuarnEventOf<float>>, "ToString", 0);
    KavexObject* exception = nullptr;
    auto* text = static_cast<KavexString*>(KavexRuntimeInvoke(toString, NewEvent<float>(), nullptr, &exception));
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(text), core::string("QuarnEvent`1 QuarnEngine.Events.QuarnEvent`1"));
}

TEST_F(CoreEventsTest, StoredFieldsCarryTheirFormerNames)
{
    // Pairs each stored field with the names it went by earlier, under which older data can hold
    // it. m_BoolArgument has none and m_CallState has two.
    const struct
    {
        KavexClass* klass;
        const char* field;
        std::vector<std::string> names;
    } cases[] = {
        {gKavexClassSlot<StoredArgument>, "m_ObjectArgument", {"objectArgument"}},
        {gKavexClassSlot<StoredArgument>, "m_ObjectArgumentAssemblyTypeName", {"objectArgumentAssemblyTypeName"}},
        {gKavexClassSlot<StoredArgument>, "m_IntArgument", {"intArgument"}},
        {gKavexClassSlot<StoredArgument>, "m_FloatArgument", {"floatArgument"}},
        {gKavexClassSlot<StoredArgument>, "m_StringArgument", {"stringArgument"}},
        {gKavexClassSlot<StoredArgument>, "m_BoolArgument", {}},
        {gKavexClassSlot<StoredListener>, "m_Target", {"instance"}},
        {gKavexClassSlot<StoredListener>, "m_MethodName", {"methodName"}},
        {gKavexClassSlot<StoredListener>, "m_Mode", {"mode"}},
        {gKavexClassSlot<StoredListener>, "m_Arguments", {"arguments"}},
        {gKavexClassSlot<StoredListener>, "m_CallState", {"m_Enabled", "enabled"}},
        {gKavexClassSlot<StoredListenerList>, "m_Calls", {"m_Listeners"}},
        {gKavexClassSlot<QuarnEventBase>, "m_PersistentCalls", {"m_PersistentListeners"}},
    };
    for (const auto& entry : cases)
    {
        // Whole lists are compared, so the number of former names and their order count as well.
        EXPECT_EQ(FormerFieldNames(entry.klass, entry.field), entry.names) << entry.field;
        EXPECT_TRUE(KavexFieldHasAttribute(KavexClassGetFieldFromName(entry.klass, entry.field),
                                           KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "SerializeField")))
            << entry.field;
    }
}

TEST_F(CoreEventsTest, StoredTypeNamesAreTidiedAndResolve)
{
    // The version, culture and key parts are cut off, and an engine module's assembly becomes
    // plain "QuarnEngine". The name ending in ".Extra" stays as it is because its assembly doesn't
    // end in "Module", and names without an assembly are unchanged.
    const struct
    {
        const char* stored;
        const char* tidied;
    } cases[] = {
        {"QuarnEngine.GameObject, QuarnEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
         "QuarnEngine.GameObject, QuarnEngine"},
        {"Game.Pump, Game, Culture=neutral", "Game.Pump, Game"},
        {"QuarnEngine.UI.Button, QuarnEngine.UIModule", "QuarnEngine.UI.Button, QuarnEngine"},
        {"QuarnEngine.Object, QuarnEngine.CoreModule.Extra", "QuarnEngine.Object, QuarnEngine.CoreModule.Extra"},
        {"QuarnEngine.Object", "QuarnEngine.Object"},
        {"", ""},
    };
    for (const auto& entry : cases)
    {
        auto* argument = static_cast<StoredArgument*>(KavexObjectNew(gKavexClassSlot<StoredArgument>));
        KavexGCWriteBarrier(&argument->m_ObjectArgumentAssemblyTypeName, KavexStringNew(entry.stored));
        // Runs the hook that tidies the name after a load, here without any transfer.
        EXPECT_EQ(Call(argument, "OnAfterDeserialize"), "");
        EXPECT_EQ(Scripting::ScriptingStringToCoreString(argument->m_ObjectArgumentAssemblyTypeName),
                  core::string(entry.tidied));
    }
    // The façade's name reaches the core module; names without an assembly look there first.
    EXPECT_EQ(EventsResolveArgumentClass(KavexStringNew("QuarnEngine.GameObject, QuarnEngine")), gKavexClassSlot<GameObject>);
    EXPECT_EQ(EventsResolveArgumentClass(KavexStringNew("QuarnEngine.Transform")), gKavexClassSlot<Transform>);
    // Not a type of the core module, so the search has to go on beyond it to find the string
    // class.
    EXPECT_EQ(EventsResolveArgumentClass(KavexStringNew("System.String")), gKavexClassSlot<KavexString>);
    // An unknown name and a null one both resolve to Object rather than to nothing, so the caller
    // gets a class either way.
    EXPECT_EQ(EventsResolveArgumentClass(KavexStringNew("Nope")), gKavexClassSlot<Object>);
    EXPECT_EQ(EventsResolveArgumentClass(nullptr), gKavexClassSlot<Object>);
}
} // namespace CoreEventsTests

// Registering the probes makes their methods visible to the name lookups, both in MethodNamed and
// in the events' own binding. A method left out here couldn't be bound.
KX_CLASS("CoreEventsTests.dll", "CoreEventsTests", "EventProbeComponent", CoreEventsTests::EventProbeComponent, QuarnEngine::Object)
    KX_FIELD(m_Tag)
    KX_METHOD(OnNothing)
    KX_METHOD(OnFloat)
    KX_METHOD(OnInt)
    KX_METHOD(OnGameObject)
    KX_METHOD(OnTextAsset)
    KX_METHOD(OnVector)
    KX_METHOD(Throw)
KX_END()
KX_CLASS("CoreEventsTests.dll", "CoreEventsTests", "EventProbeDerived", CoreEventsTests::EventProbeDerived,
         CoreEventsTests::EventProbeComponent)
    kx.Method<&CoreEventsTests::EventProbeDerived::OnFloatDerived>("OnFloatDerived", 0x1);
// Just the new method is listed for this class. The inherited ones are reached through the parent
// named in its registration.
KX_END()
KX_CLASS("CoreEventsTests.dll", "CoreEventsTests", "EventProbe", CoreEventsTests::EventProbe, KavexObject)
    KX_FIELD(m_Tag)
    KX_METHOD(OnFloat)
KX_END()
KX_CLASS("CoreEventsTests.dll", "CoreEventsTests", "EventProbeAdder", CoreEventsTests::EventProbeAdder, KavexObject)
    KX_FIELD(m_Event)
    KX_METHOD(AddDuringInvoke)
KX_END()
