// The script behaviour's managed members (invokes, coroutines and their
// checks), the yield helpers, scriptable objects, the context-menu attribute
// and the attribute helper the engine asks about script classes.
#include <cmath>
#include <limits>
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/Runtime/Export/ExportTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ExportTests
{
// Exercises core module classes by calling their managed methods and comparing the exception, the
// returned value or the fields of the object. Most tests walk a table of cases, with one loop
// making the call and checking every row. Waiting is tested without real time passing: this
// variable is the clock, and the function below is installed as the engine's time source while
// that test runs. The test then puts the default source back, since both the source and the time
// manager outlive it.
double gBehaviourApiNow = 0.0;
double BehaviourApiNow()
{
    return gBehaviourApiNow;
}

// Behaviour is the engine's own class, on which the methods are looked up. TypeOf gives the type
// object of one of the test scripts, the form in which the attribute helper takes a class.
class KavexBehaviourApiTest : public ExportTest
{
protected:
    static KavexClass* Behaviour() { return CoreModuleClass("KavexBehaviour"); }
    static KavexObject* TypeOf(const char* name) { return KavexClassGetSystemType(ExportTestClass(name)); }
};

TEST_F(KavexBehaviourApiTest, ManagedChecksOfInvokesAndCoroutines)
{
    KavexBehaviour* probe = AddScript(*MakeGameObject(), "Probe");
    KavexObject* self = Wrapper(probe);
    // The wrapper of a transform: a live object with a native part, but not a behaviour.
    KavexObject* notBehaviour = Wrapper(probe->GetGameObjectPtr()->GetTransformPtr());
    KavexString* tick = KavexStringNew("Tick");
    float delay = 1.0f;
    // The smallest accepted rate lies between this value, which is refused, and the 0.00002 below,
    // which is scheduled.
    float tooSmall = 0.000005f;
    float negative = -1.0f;
    float smallest = 0.00002f;
    float zero = 0.0f;
    // NaN compares false with every number, so a test for a rate that is too small does not catch
    // it; the table expects it to be scheduled.
    float nan = std::numeric_limits<float>::quiet_NaN();
    // The floats are passed by address and the strings as objects, so the locals above must
    // outlive the loop. In the method lookups the number after the name is the parameter count,
    // and the last one picks between overloads with the same count: for StartCoroutine 0 is the
    // one by name and 1 the one taking a routine.
    const struct
    {
        const char* what;
        KavexMethod* method;
        KavexObject* target;
        std::vector<void*> arguments;
        const char* exception;
        bool schedules;
    } cases[] = {
        {"rate 0.000005", ManagedMethod(Behaviour(), "InvokeRepeating", 3), self, {tick, &delay, &tooSmall}, "QuarnException", false},
        {"rate -1", ManagedMethod(Behaviour(), "InvokeRepeating", 3), self, {tick, &delay, &negative}, "QuarnException", false},
        {"rate 0.00002", ManagedMethod(Behaviour(), "InvokeRepeating", 3), self, {tick, &delay, &smallest}, "", true},
        {"rate 0 is Invoke", ManagedMethod(Behaviour(), "InvokeRepeating", 3), self, {tick, &delay, &zero}, "", true},
        {"rate NaN", ManagedMethod(Behaviour(), "InvokeRepeating", 3), self, {tick, &delay, &nan}, "", true},
        {"Invoke", ManagedMethod(Behaviour(), "Invoke", 2), self, {tick, &delay}, "", true},
        {"start by null name", ManagedMethod(Behaviour(), "StartCoroutine", 1, 0), self, {nullptr}, "NullReferenceException", false},
        {"start by empty name", ManagedMethod(Behaviour(), "StartCoroutine", 2), self, {KavexStringNew(""), nullptr},
         "NullReferenceException", false},
        {"start null routine", ManagedMethod(Behaviour(), "StartCoroutine", 1, 1), self, {nullptr}, "NullReferenceException", false},
        {"start_Auto null routine", ManagedMethod(Behaviour(), "StartCoroutine_Auto", 1), self, {nullptr}, "NullReferenceException", false},
        {"stop null routine", ManagedMethod(Behaviour(), "StopCoroutine", 1, 0), self, {nullptr}, "NullReferenceException", false},
        {"stop null coroutine", ManagedMethod(Behaviour(), "StopCoroutine", 1, 1), self, {nullptr}, "NullReferenceException", false},
        {"start on a non-behaviour", ManagedMethod(Behaviour(), "StartCoroutine", 1, 0), notBehaviour, {tick}, "ArgumentException", false},
    };
    for (const auto& c : cases)
    {
        // Drops what an earlier row scheduled, so that IsInvoking below speaks for this row only.
        CallManaged(ManagedMethod(Behaviour(), "CancelInvoke", 0), self);
        // The array has room for four arguments, one more than the longest row uses. Entries not
        // filled stay null.
        void* values[4] = {};
        for (size_t i = 0; i < c.arguments.size(); ++i)
            values[i] = c.arguments[i];
        KavexObject* exception = nullptr;
        KavexRuntimeInvoke(c.method, c.target, values, &exception);
        EXPECT_STREQ(exception ? KavexClassGetName(KavexObjectGetClass(exception)) : "", c.exception) << c.what;
        // Asked of the real behaviour in each row, even when the call went to the transform, so a
        // refused call must not have scheduled Tick there either.
        EXPECT_EQ(Unboxed<bool>(CallManaged(ManagedMethod(Behaviour(), "IsInvoking", 1), self, {tick})), c.schedules) << c.what;
    }

    // A destroyed behaviour is null to its externs.
    KavexBehaviour* gone = AddScript(*MakeGameObject(), "Probe");
    // The wrapper has to be fetched while the behaviour is alive; it survives the native object
    // and is then what a script would still hold.
    KavexObject* goneWrapper = Wrapper(gone);
    DestroySingleObject(gone);
    EXPECT_EQ(CallManaged(ManagedMethod(Behaviour(), "Invoke", 2), goneWrapper, {tick, &delay}).exception, "NullReferenceException");
    EXPECT_EQ(CallManaged(ManagedMethod(Behaviour(), "StartCoroutine", 1, 0), goneWrapper, {tick}).exception, "NullReferenceException");

    EXPECT_EQ(TextOfManaged(CallManaged(FindKavexMethod(Behaviour(), "GetScriptClassName"), self)), "Probe");
    // Capturing starts just before the print, so the count of one covers that message alone.
    ScopedLogCapture capture;
    CallManaged(ManagedMethod(Behaviour(), "print", 1), nullptr, {KavexStringNew("printed")});
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "printed");
}

// A wait of one second arms itself on a query, reports done once the time has passed, and can then
// be used again. InvokeMoveNext writes its answer through an address, so a null address is refused
// before anything is stepped.
TEST_F(KavexBehaviourApiTest, WaitForRealSecondsRearmsAndMoveNextNeedsAnAddress)
{
    gBehaviourApiNow = 10.0;
    // The source is set before the time manager is reset, so the reset already runs on the test's
    // clock.
    SetTimeSinceStartupSource(&BehaviourApiNow);
    ResetTimeManagerForTests();
    KavexClass* waitClass = CoreModuleClass("WaitForRealSeconds");
    // The object is made first and its constructor is then called as an ordinary method, which is
    // how the argument gets in.
    KavexObject* wait = KavexObjectNew(waitClass);
    float seconds = 1.0f;
    CallManaged(ManagedMethod(waitClass, ".ctor", 1), wait, {&seconds});
    KavexMethod* keepWaiting = ManagedMethod(waitClass, "get_KeepWaiting", 0);
    // Starting at 10.0 the wait runs to 11.0. The queries fall at 10.0 and 10.5, still waiting,
    // and at 11.1, done. The fourth, also at 11.1, arms it anew until 12.1, and the last at 12.2
    // finds that over too.
    const struct
    {
        double advance;
        bool waiting;
    } steps[] = {{0.0, true}, {0.5, true}, {0.6, false}, {0.0, true}, {1.1, false}};
    for (const auto& step : steps)
    {
        gBehaviourApiNow += step.advance;
        EXPECT_EQ(Unboxed<bool>(CallManaged(keepWaiting, wait)), step.waiting) << (&step - steps);
    }
    EXPECT_FLOAT_EQ(Unboxed<float>(CallManaged(ManagedMethod(waitClass, "get_WaitTime", 0), wait)), 1.0f);

    KavexMethod* moveNext = ManagedMethod(CoreModuleClass("SetupCoroutine"), "InvokeMoveNext", 2);
    void* nowhere = nullptr;
    EXPECT_EQ(CallManaged(moveNext, nullptr, {wait, &nowhere}).exception, "ArgumentException");
    bool moved = false;
    // The argument is itself a pointer, so the call gets the address of this variable, which holds
    // the address of the flag.
    void* address = &moved;
    EXPECT_EQ(CallManaged(moveNext, nullptr, {wait, &address}).exception, "");
    EXPECT_TRUE(moved); // a fresh wait keeps waiting
    // The default clock comes back and the time manager is reset again, so later tests do not run
    // on the frozen time.
    SetTimeSinceStartupSource(nullptr);
    ResetTimeManagerForTests();
}

TEST_F(KavexBehaviourApiTest, ScriptableObjectsAndTheContextMenu)
{
    KavexClass* settings = ExportTestClass("Settings");
    // Follows the path of a script that uses new: the allocation, then the base constructor by
    // hand. The object still gets its native part, but a message naming CreateInstance and the
    // class is logged.
    KavexObject* made = KavexObjectNew(settings);
    ScopedLogCapture capture;
    CallManaged(ManagedMethod(CoreModuleClass("ScriptableObject"), ".ctor", 0), made);
    EXPECT_NE(static_cast<QuarnEngine::Object*>(made)->m_CachedPtr, nullptr);
    EXPECT_EQ(capture.CountContaining("must be instantiated using the ScriptableObject.CreateInstance method instead of new Settings."), 1u);
    KavexObject* created = CallManaged(ManagedMethod(CoreModuleClass("ScriptableObject"), "CreateInstance", 1), nullptr,
                                       {KavexClassGetSystemType(settings)})
                               .value;
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(KavexObjectGetClass(created), settings);
    // CreateInstance leads to the same state as the constructor, an object of the asked class with
    // a native part.
    EXPECT_NE(static_cast<QuarnEngine::Object*>(created)->m_CachedPtr, nullptr);

    KavexClass* menu = CoreModuleClass("ContextMenu");
    KavexObject* item = KavexObjectNew(menu);
    CallManaged(ManagedMethod(menu, ".ctor", 1), item, {KavexStringNew("Reset Level")});
    // The fields are read from memory by their offset, so the test sees what the constructor
    // stored without going through an accessor.
    auto field = [&](const char* name) { return reinterpret_cast<char*>(item) + KavexFieldGetOffset(KavexClassGetFieldFromName(menu, name)); };
    // With only the name given, the constructor fills in the rest: no validation and a priority of
    // 1000000.
    EXPECT_FALSE(*reinterpret_cast<bool*>(field("m_Validate")));
    EXPECT_EQ(*reinterpret_cast<int32_t*>(field("m_Priority")), 1000000);
}

TEST_F(KavexBehaviourApiTest, TheAttributeHelperAnswersAboutScriptClasses)
{
    FillExportAttributeSlots();
    KavexClass* helper = CoreModuleClass("AttributeHelperEngine");
    auto typeName = [](KavexObject* type) { return type ? std::string(KavexClassGetName(KavexClassFromSystemType(type))) : "null"; };
    // Flattens the answer into text. A missing array becomes "(none)" and an empty place inside an
    // array "null", so the two stay distinct.
    auto required = [&](const char* name) {
        std::string names;
        auto* types = static_cast<KavexArrayOf<KavexObject*>*>(
            CallManaged(ManagedMethod(helper, "GetRequiredComponents", 1), nullptr, {TypeOf(name)}).value);
        if (!types)
            return std::string("(none)");
        for (uintptr_t i = 0; i < types->Length(); ++i)
            names += (i ? "," : "") + typeName((*types)[i]);
        return names;
    };
    // One requirement still gives an array of three, with the unused places null, and the derived
    // class gets the same answer as its base. Four requirements give exactly four entries. A
    // script without any gets no array.
    const struct
    {
        const char* type;
        const char* required;
    } requirements[] = {
        {"RequiresOne", "Transform,null,null"},
        {"RequiresOneDerived", "Transform,null,null"},
        {"RequiresMore", "GameObject,Behaviour,Component,Transform"},
        {"Probe", "(none)"},
    };
    for (const auto& r : requirements)
        EXPECT_EQ(required(r.type), r.required) << r.type;

    auto disallowing = [&](const char* name) {
        return typeName(CallManaged(ManagedMethod(helper, "GetParentTypeDisallowingMultipleInclusion", 1), nullptr, {TypeOf(name)}).value);
    };
    // The answer is the type DisallowBase and not the type that was asked about; a script with no
    // such parent gets null.
    EXPECT_EQ(disallowing("DisallowLeaf"), "DisallowBase");
    EXPECT_EQ(disallowing("Probe"), "null");

    // The editor answer is a number and not a yes or no: 2 for RunsAlways, 1 for RunsInEditMode
    // and 0 otherwise. The order is -100 for RunsEarly alone. Probe shows that both answers are 0
    // for a plain script.
    const struct
    {
        const char* type;
        int32_t editor;
        int32_t order;
    } answers[] = {{"RunsAlways", 2, 0}, {"RunsInEditMode", 1, 0}, {"RunsEarly", 0, -100}, {"Probe", 0, 0}};
    for (const auto& a : answers)
    {
        EXPECT_EQ(Unboxed<int32_t>(CallManaged(ManagedMethod(helper, "CheckIsEditorScript", 1), nullptr, {TypeOf(a.type)})), a.editor)
            << a.type;
        EXPECT_EQ(Unboxed<int32_t>(CallManaged(ManagedMethod(helper, "GetDefaultExecutionOrderFor", 1), nullptr, {TypeOf(a.type)})),
                  a.order)
            << a.type;
    }
}
} // namespace ExportTests
