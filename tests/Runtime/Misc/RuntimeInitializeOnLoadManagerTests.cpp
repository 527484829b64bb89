// The initialise-on-load manager: its stored layout, the order in which the
// recorded methods run at each call point, and what happens to entries that
// are missing, throw or point past the tables.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace InitOnLoadTests
{
// Bodies run only through the linked runtime's invoker; the fake one records
// the calls instead.
std::vector<std::string> gRan;

// Stands for a class of the engine's own assembly. Its bodies matter only when the linked runtime
// makes the calls; the recording invoker notes the method's name and never enters them.
struct EngineHooks : KavexObject
{
    static void Register() { gRan.push_back("Register"); }
    static void Early() {}
};
// Holds a method that the tests record under the derived class, to show that the lookup also
// searches base classes.
struct GameBase : KavexObject
{
    static void Inherited() {}
};
struct GameHooks : GameBase
{
    static void First() { gRan.push_back("First"); }
    static void Second() {}
    // The message text is what the test with the real runtime searches for in the log, so the two
    // have to stay the same.
    static void Throws() { Scripting::RaiseManagedException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "ArgumentException", "hook failed")); }
    static void Change() {}
    // Takes a parameter so that a test can show such a method being refused rather than called
    // without its argument.
    static void WithParameter(int32_t) {}
};


// Assembly, namespace and class names have to match the strings that SetUp puts into the manager's
// tables. A name that differs would count as a missing class and be skipped without an error.
KX_CLASS("QuarnEngine.InitOnLoadTests.dll", "QuarnEngine", "EngineHooks", EngineHooks, KavexObject)
    KX_STATIC(Register)
    KX_STATIC(Early)
KX_END()

KX_CLASS("InitOnLoadGame.dll", "Game", "GameBase", GameBase, KavexObject)
    KX_STATIC(Inherited)
KX_END()

KX_CLASS("InitOnLoadGame.dll", "Game", "GameHooks", GameHooks, GameBase)
    KX_STATIC(First)
    KX_STATIC(Second)
    KX_STATIC(Throws)
    KX_STATIC(Change)
    KX_STATIC(WithParameter)
KX_END()

namespace
{
// Records every call as "Class::Method"; "Throws" raises, and a test may act
// inside "Change".
class RecordingInvoker : public ScriptingInvoker
{
public:
    // Stands in for the runtime: it notes which method was asked for and returns null without
    // running the body.
    ScriptingObjectPtr Invoke(const ScriptingInvocation& invocation, uint32_t, ScriptingExceptionPtr* exception) override
    {
        ScriptingMethodPtr method = invocation.GetMethod();
        // The class name is that of the class declaring the method, so Inherited recorded under
        // GameHooks is listed as "GameBase::Inherited".
        const std::string name = Scripting::GetClassName(Scripting::GetMethodClass(method)) + std::string("::") + Scripting::GetMethodName(method);
        m_Calls.push_back(name);
        // The comparison adds one only for a call with neither a target nor arguments, so the sum
        // equals the number of calls only if each was made as a plain static one.
        m_StaticCalls += invocation.GetTarget() == nullptr && invocation.Arguments().GetCount() == 0;
        // The address of m_Thrown serves as a recognisable exception value. It is compared and
        // stored but never read through, so it need not point to a real exception.
        if (strcmp(Scripting::GetMethodName(method), "Throws") == 0)
            *exception = reinterpret_cast<ScriptingExceptionPtr>(&m_Thrown);
        // Most tests leave m_OnChange empty, and calling an empty std::function would throw, so it
        // is tested first.
        if (strcmp(Scripting::GetMethodName(method), "Change") == 0 && m_OnChange)
            m_OnChange();
        return nullptr;
    }
    void LogException(ScriptingExceptionPtr exception) override { m_Logged.push_back(exception); }
    void AttachThread(int32_t) override {}
    int64_t NewGCHandle(ScriptingObjectPtr, bool) override { return ScriptingGCHandle::kNoHandle; }
    void FreeGCHandle(int64_t) override {}
    ScriptingObjectPtr GetGCHandleTarget(int64_t) override { return nullptr; }

    std::vector<std::string> m_Calls;
    std::vector<ScriptingExceptionPtr> m_Logged;
    size_t m_StaticCalls = 0;
    std::function<void()> m_OnChange;
    int m_Thrown = 0;
};

// Points at a list owned by the running test, often a local one, so TearDown sets it back to null
// before the next test.
std::vector<std::string>* gEvents = nullptr;
AwakeFromLoadQueue* gBuiltFor = nullptr;

// The builder is installed as a plain function, which cannot carry state of its own; it therefore
// reports through the two globals above.
void RecordHierarchyBuild(AwakeFromLoadQueue& queue)
{
    gBuiltFor = &queue;
    if (gEvents)
        gEvents->push_back("hierarchies");
}

// Stored bytes written field by field.
class StoredData
{
public:
    void Int(int32_t value) { Bytes(&value, 4); }
    void Byte(uint8_t value) { Bytes(&value, 1); }
    // Pads with zeros up to the next multiple of four and adds nothing when the size is one
    // already. After a single flag byte that means three more bytes.
    void Align()
    {
        while (m_Bytes.size() % 4)
            m_Bytes.push_back(0);
    }
    // Writes the length, the characters without a terminator, and padding. "A.dll" takes 4 + 5 + 3
    // = 12 bytes, while an empty string is just its zero length.
    void String(const char* text)
    {
        Int(static_cast<int32_t>(strlen(text)));
        Bytes(text, strlen(text));
        Align();
    }
    void Strings(const std::vector<const char*>& texts)
    {
        Int(static_cast<int32_t>(texts.size()));
        for (const char* text : texts)
            String(text);
        Align();
    }
    void Ints(const std::vector<int32_t>& values)
    {
        Int(static_cast<int32_t>(values.size()));
        for (int32_t value : values)
            Int(value);
    }
    // Copies the value's bytes as they lie in memory, so the result has the byte order of the
    // machine running the test.
    void Bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + size);
    }
    std::vector<uint8_t> m_Bytes;
};

// Two classes, three methods, and each of the ten lists with its own content.
StoredData MakeStoredManager()
{
    StoredData data;
    data.Strings({"A.dll", "Game.dll"});
    data.Strings({"", "Ns"});
    // The number of classes comes first. Each class then has its assembly index, namespace index,
    // name, number of methods, first method index and a flag byte with padding.
    data.Int(2);
    data.Int(1);
    data.Int(0);
    data.String("C");
    data.Int(2);
    data.Int(0);
    // The flag is 2 rather than 0 or 1, so turning it into a true or false value on the way would
    // change the bytes written back.
    data.Byte(2);
    data.Align();
    data.Int(0);
    data.Int(1);
    data.String("Hooks");
    data.Int(1);
    data.Int(2);
    data.Byte(1);
    data.Align();
    data.Int(3);
    const char* const methods[3] = {"Go", "Run", "Three"};
    for (int32_t i = 0; i < 3; ++i)
    {
        // Methods 0 and 1 belong to class 0 and method 2 to class 1, which agrees with the counts
        // and first indices stored above. The order numbers fall from 100 to 98, so they cannot be
        // mistaken for positions.
        data.Int(i == 2 ? 1 : 0);
        data.String(methods[i]);
        data.Int(100 - i);
    }
    // The lengths run 0, 1, 2, 3 and start over, and lists of equal length differ in content: list
    // 1 holds {1}, list 5 {2} and list 9 {0}. Two non-empty lists swapped in the transfer would
    // therefore be noticed.
    for (int32_t list = 0; list < 10; ++list)
    {
        std::vector<int32_t> order;
        for (int32_t i = 0; i < list % 4; ++i)
            order.push_back((list + i) % 3);
        data.Ints(order);
    }
    data.Align();
    return data;
}

class RuntimeInitializeOnLoadManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        SetScriptingInvoker(&m_Invoker);
        m_Manager = NewRegisteredObject<RuntimeInitializeOnLoadManager>();
        // The call points take no manager argument and find it through this slot; without this
        // line they would do nothing in any test.
        SetManagerAtIndex(kManagerRuntimeInitializeOnLoadManager, m_Manager);
        m_Manager->GetAssemblyNamesForEditing().push_back(core::string("QuarnEngine.InitOnLoadTests.dll"));
        m_Manager->GetAssemblyNamesForEditing().push_back(core::string("InitOnLoadGame.dll"));
        m_Manager->GetNamespaceNamesForEditing().push_back(core::string("QuarnEngine"));
        m_Manager->GetNamespaceNamesForEditing().push_back(core::string("Game"));
        // These become class 0, the engine's, and class 1, the game's. The tests pass those
        // indices to Record and AddMethod, and classes they add themselves start at 2.
        AddClass(0, 0, "EngineHooks");
        AddClass(1, 1, "GameHooks");
    }

    // The invoker is a member of the fixture and the builder may be a test's own, so both are put
    // back before the fixture goes away and leaves a pointer to it behind.
    void TearDown() override
    {
        ResetScriptingInvoker();
        SetLoadedTransformHierarchyBuilder(&BuildLoadedTransformHierarchies);
        gEvents = nullptr;
        gBuiltFor = nullptr;
        ObjectModelTest::TearDown();
    }

    // Sets only the two name indices and the class name. The method count and first index keep
    // their defaults, as a run goes from the order list to the method entry and from there to its
    // class.
    void AddClass(int32_t assembly, int32_t nameSpace, const char* name)
    {
        RuntimeInitializeOnLoadManager::ClassInfo info;
        info.m_AssemblyNameIndex = assembly;
        info.m_NamespaceIndex = nameSpace;
        info.m_ClassName = name;
        m_Manager->GetClassInfosForEditing().push_back(info);
    }

    // The index of a new method entry of the class.
    int32_t AddMethod(int32_t classIndex, const char* name)
    {
        RuntimeInitializeOnLoadManager::ClassMethodInfo info;
        info.m_ClassIndex = classIndex;
        info.m_MethodName = name;
        m_Manager->GetClassMethodInfosForEditing().push_back(info);
        return static_cast<int32_t>(m_Manager->GetClassMethodInfos().size() - 1);
    }

    // Adds a new method entry and puts its index at the end of the chosen list, so within one list
    // the order of Record calls is the order in which the methods run.
    void Record(int32_t kind, bool quarnMethods, int32_t classIndex, const char* method)
    {
        m_Manager->GetExecutionOrdersForEditing(kind, quarnMethods).push_back(AddMethod(classIndex, method));
    }

    // Engine method "Register" and game method "First" for every kind, so a
    // run shows which kinds ran and in which order.
    void RecordOneOfEachKind()
    {
        for (int32_t kind = 0; kind < kRuntimeInitializeLoadTypeCount; ++kind)
        {
            Record(kind, false, 1, "First");
            Record(kind, true, 0, "Register");
        }
    }

    void Read(const std::vector<uint8_t>& bytes)
    {
        BinaryReadTransfer reader(0, bytes.data(), bytes.size());
        m_Manager->VirtualTransfer(reader);
    }

    std::vector<uint8_t> Write()
    {
        dynamic_array<uint8_t> out(kMemTempAlloc);
        BinaryWriteTransfer writer(0, out);
        m_Manager->VirtualTransfer(writer);
        // The writer has to be completed before its output is copied, or bytes it still holds
        // could be left out.
        writer.CompleteWriting();
        return std::vector<uint8_t>(out.begin(), out.end());
    }

    void FireSceneLoaded(int32_t mode)
    {
        // Passes the fixture's own queue, so a test can check that the hierarchy builder received
        // that very object.
        GlobalCallbacks::Get().sceneLoadedBeforeAwake.Invoke(nullptr, Queue(), mode);
    }

    AwakeFromLoadQueue& Queue() { return m_Queue; }

    RecordingInvoker m_Invoker;
    RuntimeInitializeOnLoadManager* m_Manager = nullptr;
    AwakeFromLoadQueue m_Queue;
};

using Calls = std::vector<std::string>;

TEST_F(RuntimeInitializeOnLoadManagerTest, RegisteredAsGlobalManagerInSlot16)
{
    const Type* type = RuntimeInitializeOnLoadManager::GetClassType();
    EXPECT_EQ(FindTypeByClassIDGlobal(300), type);
    EXPECT_EQ(type->GetBaseClass(), GlobalGameManager::GetClassType());
    EXPECT_STREQ(type->GetModuleName(), "Core");
    EXPECT_STREQ(m_Manager->GetName(), "RuntimeInitializeOnLoadManager");
    EXPECT_EQ(GetGameManagerTable().types[kManagerRuntimeInitializeOnLoadManager], type);
    EXPECT_EQ(GetRuntimeInitializeOnLoadManager(), m_Manager);
    // Destroying the manager also empties its slot, as the null result below shows. The member is
    // cleared as well, so nothing keeps using the destroyed object.
    DestroySingleObject(m_Manager);
    m_Manager = nullptr;
    EXPECT_EQ(GetRuntimeInitializeOnLoadManager(), nullptr);
    // Without a manager the call points do nothing.
    GlobalCallbacks::Get().initializedPlayerGraphics.Invoke();
    FireSceneLoaded(4);
    RuntimeInitializeOnLoadCalls::BeforeSplashScreen();
    EXPECT_TRUE(m_Invoker.m_Calls.empty());
}

TEST_F(RuntimeInitializeOnLoadManagerTest, ReadThenWriteReproducesTheStoredLayout)
{
    const StoredData data = MakeStoredManager();
    ScopedLogCapture log;
    // SetUp has already filled the name and class tables. Reading replaces their content instead
    // of adding to it, otherwise the rewrite would be longer and the sizes below would not be 2.
    Read(data.m_Bytes);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(Write(), data.m_Bytes);

    ASSERT_EQ(m_Manager->GetAssemblyNames().size(), 2u);
    EXPECT_EQ(m_Manager->GetNamespaceNames()[0], "");
    ASSERT_EQ(m_Manager->GetClassInfos().size(), 2u);
    const RuntimeInitializeOnLoadManager::ClassInfo& hooks = m_Manager->GetClassInfos()[1];
    EXPECT_EQ(hooks.m_AssemblyNameIndex, 0);
    EXPECT_EQ(hooks.m_NamespaceIndex, 1);
    EXPECT_EQ(hooks.m_ClassName, "Hooks");
    EXPECT_EQ(hooks.m_NumOfMethods, 1);
    EXPECT_EQ(hooks.m_MethodIndex, 2);
    EXPECT_EQ(m_Manager->GetClassInfos()[0].m_IsQuarnClass, 2);
    ASSERT_EQ(m_Manager->GetClassMethodInfos().size(), 3u);
    EXPECT_EQ(m_Manager->GetClassMethodInfos()[2].m_MethodName, "Three");
    EXPECT_EQ(m_Manager->GetClassMethodInfos()[2].m_OrderNumber, 98);
    // Lists in stored order: before, after (engine, game), then assemblies,
    // splash screen and subsystem registration.
    EXPECT_EQ(m_Manager->GetExecutionOrders(kRuntimeInitializeBeforeSceneLoad, true).size(), 0u);
    ASSERT_EQ(m_Manager->GetExecutionOrders(kRuntimeInitializeAfterSceneLoad, true).size(), 1u);
    EXPECT_EQ(m_Manager->GetExecutionOrders(kRuntimeInitializeAfterSceneLoad, true)[0], 1);
    // The game list for before-scene-load is list 2 in stored order, hence two entries. Subsystem
    // registration's game list comes last as list 9, and 9 % 4 gives one.
    EXPECT_EQ(m_Manager->GetExecutionOrders(kRuntimeInitializeBeforeSceneLoad, false).size(), 2u);
    EXPECT_EQ(m_Manager->GetExecutionOrders(kRuntimeInitializeSubsystemRegistration, false).size(), 1u);
}

TEST_F(RuntimeInitializeOnLoadManagerTest, ShortDataIsRefusedWithAnError)
{
    const StoredData data = MakeStoredManager();
    // Only the final padding may be missing.
    for (size_t size = 0; size + 4 <= data.m_Bytes.size(); ++size)
    {
        const std::vector<uint8_t> prefix(data.m_Bytes.begin(), data.m_Bytes.begin() + static_cast<ptrdiff_t>(size));
        ScopedLogCapture log;
        Read(prefix);
        EXPECT_GE(log.Count(), 1u) << size;
    }
}

TEST_F(RuntimeInitializeOnLoadManagerTest, EachKindRunsEngineMethodsBeforeGameMethods)
{
    RecordOneOfEachKind();
    Record(kRuntimeInitializeBeforeSceneLoad, false, 1, "Second");
    Record(kRuntimeInitializeBeforeSceneLoad, true, 0, "Early");
    for (int32_t kind = 0; kind < kRuntimeInitializeLoadTypeCount; ++kind)
    {
        m_Invoker.m_Calls.clear();
        RunInitializeOnLoadMethods(m_Manager, kind);
        // RecordOneOfEachKind adds the game method first for each kind, yet the engine method is
        // expected first, so the order comes from the two lists and not from when a method was
        // recorded.
        const Calls expected = kind == kRuntimeInitializeBeforeSceneLoad
                                   ? Calls{"EngineHooks::Register", "EngineHooks::Early", "GameHooks::First", "GameHooks::Second"}
                                   : Calls{"EngineHooks::Register", "GameHooks::First"};
        EXPECT_EQ(m_Invoker.m_Calls, expected) << kind;
    }
    // Five kinds with two methods each, plus the two extra ones, make 12. Clearing m_Calls in the
    // loop does not reset this counter.
    EXPECT_EQ(m_Invoker.m_StaticCalls, 12u);

    m_Invoker.m_Calls.clear();
    // The values -1 and 5 lie just outside the valid kinds 0 to 4, and the third call pairs a
    // valid kind with a null manager. All three have to return without calling anything.
    RunInitializeOnLoadMethods(m_Manager, -1);
    RunInitializeOnLoadMethods(m_Manager, 5);
    RunInitializeOnLoadMethods(nullptr, 1);
    EXPECT_TRUE(m_Invoker.m_Calls.empty());
}

TEST_F(RuntimeInitializeOnLoadManagerTest, CallPointsRunTheirKinds)
{
    RecordOneOfEachKind();
    // The kind shows in the game method's position: tag each kind's game entry.
    for (int32_t kind = 0; kind < kRuntimeInitializeLoadTypeCount; ++kind)
    {
        dynamic_array<int32_t>& game = m_Manager->GetExecutionOrdersForEditing(kind, false);
        game.clear();
        // Each kind gets a different game method, so its name tells which kind ran: "Throws"
        // stands for kind 4 and "Second" for kind 1. The engine list keeps "Register" for all of
        // them.
        game.push_back(AddMethod(1, kind == 0 ? "First" : kind == 1 ? "Second" : kind == 2 ? "Inherited" : kind == 3 ? "Change" : "Throws"));
    }
    struct Case
    {
        const char* name;
        std::function<void()> fire;
        Calls expected;
    };
    const Case cases[] = {
        {"graphics managers loaded", [] { GlobalCallbacks::Get().initializedPlayerGraphics.Invoke(); },
         {"EngineHooks::Register", "GameHooks::Throws", "EngineHooks::Register", "GameBase::Inherited"}},
        {"before first scene", [] { GlobalCallbacks::Get().beforeLoadFirstScene.Invoke(); }, {"EngineHooks::Register", "GameHooks::Change"}},
        {"scene mode 2", [this] { FireSceneLoaded(2); }, {"EngineHooks::Register", "GameHooks::Second"}},
        {"scene mode 4", [this] { FireSceneLoaded(4); },
         {"EngineHooks::Register", "GameHooks::Throws", "EngineHooks::Register", "GameHooks::Second"}},
        {"scene mode 0", [this] { FireSceneLoaded(0); }, {}},
        {"scene mode 1", [this] { FireSceneLoaded(1); }, {}},
        {"scene mode 3", [this] { FireSceneLoaded(3); }, {}},
    };
    // One call point may run several kinds, and their order counts: scene mode 4 runs kind 4 and
    // then kind 1, while mode 2 runs kind 1 alone. Modes 0, 1 and 3 run none.
    for (const Case& c : cases)
    {
        m_Invoker.m_Calls.clear();
        c.fire();
        EXPECT_EQ(m_Invoker.m_Calls, c.expected) << c.name;
    }
}

TEST_F(RuntimeInitializeOnLoadManagerTest, HierarchiesAreBuiltOnlyForGameBeforeSceneLoadMethods)
{
    std::vector<std::string> events;
    gEvents = &events;
    SetLoadedTransformHierarchyBuilder(&RecordHierarchyBuild);

    // Empty tables: nothing runs, nothing is built.
    for (int32_t mode : {2, 4})
        FireSceneLoaded(mode);
    GlobalCallbacks::Get().initializedPlayerGraphics.Invoke();
    RuntimeInitializeOnLoadCalls::BeforeSplashScreen();
    EXPECT_TRUE(m_Invoker.m_Calls.empty());
    EXPECT_EQ(gBuiltFor, nullptr);

    // Engine methods alone need no hierarchies.
    Record(kRuntimeInitializeBeforeSceneLoad, true, 0, "Register");
    // A game method of another kind does not ask for hierarchies either. Mode 4 runs this one
    // together with the engine method above, and the builder is still not called.
    Record(kRuntimeInitializeSubsystemRegistration, false, 1, "Second");
    FireSceneLoaded(4);
    EXPECT_EQ(gBuiltFor, nullptr);

    Record(kRuntimeInitializeBeforeSceneLoad, false, 1, "First");
    for (int32_t mode : {0, 1, 3})
        FireSceneLoaded(mode);
    EXPECT_EQ(gBuiltFor, nullptr);

    m_Invoker.m_Calls.clear();
    // Builder and invoker now write to the same list, which makes the order between them visible.
    gEvents = &m_Invoker.m_Calls;
    FireSceneLoaded(4);
    EXPECT_EQ(gBuiltFor, &Queue());
    // The hierarchies come before every method of this call point, even the subsystem registration
    // one, although only the before-scene-load game method requires them.
    EXPECT_EQ(m_Invoker.m_Calls, (Calls{"hierarchies", "GameHooks::Second", "EngineHooks::Register", "GameHooks::First"}));
}

TEST_F(RuntimeInitializeOnLoadManagerTest, DefaultBuilderPreparesTheLoadedTransformsForGameMethods)
{
    Transform* root = NewRegisteredObject<Transform>();
    Transform* child = NewRegisteredObject<Transform>();
    // Both transforms are taken out of any hierarchy they have, so one found later must come from
    // the builder. The parent and child links are then set by hand on both sides.
    root->DissolveHierarchy();
    child->DissolveHierarchy();
    child->SetParentLinkUnchecked(root);
    root->GetChildrenInternal().push_back(child);
    // Only the child is queued. The root has to be reached through the parent link, and both must
    // end up in the same hierarchy.
    Queue().Add(*child);
    // Without a game method of this kind the builder would not run at all.
    Record(kRuntimeInitializeBeforeSceneLoad, false, 1, "First");

    FireSceneLoaded(2);
    ASSERT_NE(child->GetHierarchyUnchecked(), nullptr);
    EXPECT_EQ(root->GetHierarchyUnchecked(), child->GetHierarchyUnchecked());
    // Empties the queue while the transform still exists, so it does not hold on to an object that
    // teardown destroys.
    Queue().Clear();
}

TEST_F(RuntimeInitializeOnLoadManagerTest, MissingClassesAndMethodsAreSkippedSilently)
{
    m_Manager->GetAssemblyNamesForEditing().push_back(core::string("Gone.dll"));
    AddClass(2, 1, "GameHooks"); // class 2: unknown assembly
    AddClass(1, 0, "GameHooks"); // class 3: wrong namespace
    AddClass(1, 1, "Removed");   // class 4: no such class
    const int32_t kind = kRuntimeInitializeAfterSceneLoad;
    // Entries that cannot be found alternate with valid ones, so stopping at the first missing one
    // would lose calls from the expected list.
    Record(kind, false, 2, "First");
    Record(kind, false, 1, "First");
    Record(kind, false, 3, "First");
    Record(kind, false, 1, "NoLongerThere");
    Record(kind, false, 4, "First");
    Record(kind, false, 1, "Inherited");
    Record(kind, false, 1, "Second");
    ScopedLogCapture log;
    RunInitializeOnLoadMethods(m_Manager, kind);
    // A class or method that no longer exists is not an error: the stored indices are valid and
    // only the name finds nothing. Indices past the tables are reported instead.
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(m_Invoker.m_Calls, (Calls{"GameHooks::First", "GameBase::Inherited", "GameHooks::Second"}));
}

TEST_F(RuntimeInitializeOnLoadManagerTest, AThrowingMethodIsLoggedAndTheRestRun)
{
    const int32_t kind = kRuntimeInitializeBeforeSplashScreen;
    // Here the engine list holds a method of a game class. It still runs in the engine's turn,
    // because the list decides the order and not the class.
    Record(kind, true, 1, "Throws");
    Record(kind, true, 0, "Register");
    Record(kind, false, 1, "Throws");
    Record(kind, false, 1, "First");
    RunInitializeOnLoadMethods(m_Manager, kind);
    EXPECT_EQ(m_Invoker.m_Calls, (Calls{"GameHooks::Throws", "EngineHooks::Register", "GameHooks::Throws", "GameHooks::First"}));
    // Each throwing call is logged separately, and the method after it still runs in both lists.
    ASSERT_EQ(m_Invoker.m_Logged.size(), 2u);
    EXPECT_EQ(m_Invoker.m_Logged[0], reinterpret_cast<ScriptingExceptionPtr>(&m_Invoker.m_Thrown));
}

TEST_F(RuntimeInitializeOnLoadManagerTest, TheRuntimeRunsTheMethodsAndLogsTheirExceptions)
{
    // Takes the recording invoker out, so the linked runtime runs the real bodies. They report
    // through gRan, a global that outlives a test and is therefore cleared first.
    ResetScriptingInvoker();
    gRan.clear();
    const int32_t kind = kRuntimeInitializeAfterSceneLoad;
    Record(kind, false, 1, "Throws");
    Record(kind, false, 1, "First");
    Record(kind, true, 0, "Register");
    ScopedLogCapture log;
    RunInitializeOnLoadMethods(m_Manager, kind);
    // "Throws" runs between these two and adds nothing to the list; it shows only as the logged
    // message below.
    EXPECT_EQ(gRan, (std::vector<std::string>{"Register", "First"}));
    EXPECT_EQ(log.CountContaining("hook failed"), 1u);
}

TEST_F(RuntimeInitializeOnLoadManagerTest, EntriesPastTheTablesAreSkippedWithOneErrorPerList)
{
    AddClass(5, 1, "GameHooks");  // class 2: assembly past the table
    AddClass(1, -1, "GameHooks"); // class 3: negative namespace
    const int32_t kind = kRuntimeInitializeAfterAssembliesLoaded;
    dynamic_array<int32_t>& engine = m_Manager->GetExecutionOrdersForEditing(kind, true);
    // No method entry has this index, while the next entry is valid and must still run.
    engine.push_back(1000);
    engine.push_back(AddMethod(0, "Register"));
    dynamic_array<int32_t>& game = m_Manager->GetExecutionOrdersForEditing(kind, false);
    game.push_back(-1);
    // The index can go wrong at each step: -1 is no method, 7 is no class, class 2 names assembly
    // 5, and class 3 has namespace -1. Only the last entry of this list can be resolved.
    game.push_back(AddMethod(7, "First"));
    game.push_back(AddMethod(2, "First"));
    game.push_back(AddMethod(3, "First"));
    game.push_back(AddMethod(1, "Second"));

    ScopedLogCapture log;
    RunInitializeOnLoadMethods(m_Manager, kind);
    EXPECT_EQ(m_Invoker.m_Calls, (Calls{"EngineHooks::Register", "GameHooks::Second"}));
    // One message per list sums up its bad entries, so the engine list reports 1 of 2 and the game
    // list 4 of 5 instead of five separate errors.
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.CountContaining("m_AfterAssembliesLoadedQuarnMethodExecutionOrders that point past the stored tables (1 of 2)"), 1u);
    EXPECT_EQ(log.CountContaining("m_AfterAssembliesLoadedMethodExecutionOrders that point past the stored tables (4 of 5)"), 1u);
}

TEST_F(RuntimeInitializeOnLoadManagerTest, AMethodThatTakesParametersIsNotCalled)
{
    const int32_t kind = kRuntimeInitializeAfterSceneLoad;
    Record(kind, false, 1, "WithParameter");
    Record(kind, false, 1, "First");
    ScopedLogCapture log;
    RunInitializeOnLoadMethods(m_Manager, kind);
    EXPECT_EQ(m_Invoker.m_Calls, Calls{"GameHooks::First"});
    // Unlike a missing method, this one is reported, with namespace, class and method name, and
    // the next entry runs as usual.
    EXPECT_EQ(log.CountContaining("Game.GameHooks::WithParameter takes parameters"), 1u);
}

TEST_F(RuntimeInitializeOnLoadManagerTest, AMethodMayChangeOrDestroyTheManager)
{
    const int32_t kind = kRuntimeInitializeBeforeSceneLoad;
    Record(kind, false, 1, "Change");
    Record(kind, false, 1, "First");
    Record(kind, false, 1, "Second");
    // The list runs as it was when the call point began.
    m_Invoker.m_OnChange = [this] {
        dynamic_array<int32_t>& game = m_Manager->GetExecutionOrdersForEditing(kRuntimeInitializeBeforeSceneLoad, false);
        // Emptying the list and adding 64 method entries while it is being run can move both
        // tables in memory. A run that kept references into them would then read freed storage or
        // stop early.
        game.clear();
        for (int i = 0; i < 64; ++i)
            m_Manager->GetClassMethodInfosForEditing().push_back(RuntimeInitializeOnLoadManager::ClassMethodInfo());
    };
    RunInitializeOnLoadMethods(m_Manager, kind);
    EXPECT_EQ(m_Invoker.m_Calls, (Calls{"GameHooks::Change", "GameHooks::First", "GameHooks::Second"}));

    // Destroyed by its engine method: nothing more runs.
    m_Invoker.m_Calls.clear();
    dynamic_array<int32_t>& engine = m_Manager->GetExecutionOrdersForEditing(kind, true);
    // The first half left the game list empty, so each list is filled again here, with an entry in
    // both that would still be waiting when the manager is destroyed.
    engine.push_back(AddMethod(1, "Change"));
    engine.push_back(AddMethod(0, "Register"));
    m_Manager->GetExecutionOrdersForEditing(kind, false).push_back(AddMethod(1, "First"));
    m_Invoker.m_OnChange = [this] {
        DestroySingleObject(m_Manager);
        m_Manager = nullptr;
    };
    // Goes through the call point, so the manager comes from its slot rather than from the test.
    // After "Change" destroys it, neither the rest of the engine list nor the game list may be
    // touched.
    FireSceneLoaded(2);
    EXPECT_EQ(m_Invoker.m_Calls, Calls{"GameHooks::Change"});
}

TEST_F(RuntimeInitializeOnLoadManagerTest, HooksAreRegisteredOnceAndCanBeRemoved)
{
    Record(kRuntimeInitializeSubsystemRegistration, false, 1, "First");
    Record(kRuntimeInitializeBeforeSceneLoad, false, 1, "Second");
    GlobalCallbacks::Get().initializedPlayerGraphics.Invoke();
    FireSceneLoaded(2);
    // Each method appears once for its call point; a hook registered twice would list it twice.
    EXPECT_EQ(m_Invoker.m_Calls, (Calls{"GameHooks::First", "GameHooks::Second"}));

    ResetRuntimeInitializeOnLoadForTests();
    m_Invoker.m_Calls.clear();
    GlobalCallbacks::Get().initializedPlayerGraphics.Invoke();
    // Mode 4 would run both recorded kinds if the hooks were still there. The manager and its
    // lists are untouched, so the empty result comes from the removed hooks alone.
    FireSceneLoaded(4);
    EXPECT_TRUE(m_Invoker.m_Calls.empty());
}
} // namespace
} // namespace InitOnLoadTests
