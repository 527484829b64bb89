// QuarnEngine.SceneManagement (SceneManager, Scene) and QuarnEngine.AsyncOperation
// through the managed classes over the running scene manager.
#include <atomic>
#include <thread>
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Misc/PlayerInitEngine.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Runtime/Export/ExportTestSupport.h"
#include "tests/Support/ContentFolder.h"
#include "tests/Support/LogCapture.h"
#include "tools/ContentBuilder/ContentBuilder.h"

namespace ExportTests
{
using ManagedScene = QuarnEngine::SceneManagement::Scene;
using ManagedLoadSceneParameters = QuarnEngine::SceneManagement::LoadSceneParameters;
using ManagedLoadSceneMode = QuarnEngine::SceneManagement::LoadSceneMode;

// What the scene-event handlers heard, "loaded <handle> <mode>" and so on.
std::vector<std::string> gSceneEventsHeard;
// Atomic so that the count holds on whichever thread a completion is delivered.
std::atomic<int32_t> gSceneCompletionCalls{0};

// Handlers of the scene events and of an operation's completion, and the
// delegate class they are wrapped in.
struct SceneEventListener : KavexObject
{
    // The mode is written as its number, so a single load of scene 12 reads "loaded 12 0" and an
    // additive one "loaded 12 1".
    static void OnLoaded(ManagedScene scene, ManagedLoadSceneMode mode)
    {
        gSceneEventsHeard.push_back("loaded " + std::to_string(scene.m_Handle) + " " + std::to_string(int32_t(mode)));
    }
    static void OnUnloaded(ManagedScene scene) { gSceneEventsHeard.push_back("unloaded " + std::to_string(scene.m_Handle)); }
    static void OnActiveChanged(ManagedScene previous, ManagedScene next)
    {
        gSceneEventsHeard.push_back("active " + std::to_string(previous.m_Handle) + " " + std::to_string(next.m_Handle));
    }
    static void OnCompleted(KavexObject*) { ++gSceneCompletionCalls; }
    // What the concurrency test's two threads add and take away again.
    static void OnUnloadedByOneThread(ManagedScene) {}
    // The two empty handlers have to be separate methods: static delegates compare equal when
    // their method is the same, and then one thread could remove the other's entry.
    static void OnUnloadedByAnotherThread(ManagedScene) {}
};
// Needs no members of its own. It is the delegate class that Handler uses when none is given, as
// for an operation's completion callback.
struct SceneEventHandler : System::MulticastDelegate {};
} // namespace ExportTests

// The handlers are registered as static methods, which is why Handler can bind them with a null
// target.
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "SceneEventListener", ExportTests::SceneEventListener, KavexObject)
    KX_STATIC(OnLoaded)
    KX_STATIC(OnUnloaded)
    KX_STATIC(OnActiveChanged)
    KX_STATIC(OnCompleted)
    KX_STATIC(OnUnloadedByOneThread)
    KX_STATIC(OnUnloadedByAnotherThread)
KX_END()

KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "SceneEventHandler", ExportTests::SceneEventHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

namespace ExportTests
{
// Starts each test with no scenes, no recorded events and two scenes in the build settings. Loads
// requested here stay pending, because this class runs no frames; tests can therefore look at an
// operation before it finishes.
class SceneManagerApiTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        ResetSceneManagerForTests();
        gSceneEventsHeard.clear();
        gSceneCompletionCalls = 0;
        // A scene can be loaded by name only when it is listed here, so "Menu" and "Level" are
        // accepted and "Missing" is refused.
        BuildSettings* settings = NewRegisteredObject<BuildSettings>();
        for (const char* path : {"Assets/Scenes/Menu.quarn", "Assets/Scenes/Level.quarn"})
            settings->GetScenesForEditing().push_back(core::string(path));
        SetManagerAtIndex(kManagerBuildSettings, settings);
    }
    // A queued operation holds a reference to its scene. The preload manager therefore goes first,
    // before the scene manager is reset.
    void TearDown() override
    {
        SetManagerAtIndex(kManagerBuildSettings, nullptr);
        DestroyPreloadManager();
        ResetSceneManagerForTests();
        ExportTest::TearDown();
    }

    static KavexClass* SceneManagerClass() { return CoreModuleClass("SceneManager", "QuarnEngine.SceneManagement"); }
    static KavexClass* SceneClass() { return CoreModuleClass("Scene", "QuarnEngine.SceneManagement"); }
    static KavexClass* AsyncOperationClass() { return CoreModuleClass("AsyncOperation"); }

    // LoadSceneAsync (name, LoadSceneParameters) and LoadScene (name, LoadSceneParameters).
    static ManagedCallResult LoadSceneAsync(const char* name, int32_t mode)
    {
        ManagedLoadSceneParameters parameters{ManagedLoadSceneMode(mode), 0};
        // Several overloads take two parameters, so the count alone doesn't settle which one is
        // meant. The last number chooses among them: 1 is the form with LoadSceneParameters, while
        // LoadAndWait uses 0 for the form with a plain mode.
        return CallManaged(ManagedMethod(SceneManagerClass(), "LoadSceneAsync", 2, 1), nullptr, {KavexStringNew(name), &parameters});
    }
    // Returns the scene value itself, not an operation. A refused load still gives a value, with
    // handle 0.
    static ManagedScene LoadScene(const char* name, int32_t mode)
    {
        ManagedLoadSceneParameters parameters{ManagedLoadSceneMode(mode), 0};
        return Unboxed<ManagedScene>(
            CallManaged(ManagedMethod(SceneManagerClass(), "LoadScene", 2, 1), nullptr, {KavexStringNew(name), &parameters}));
    }
    static int32_t SceneCount()
    {
        return Unboxed<int32_t>(CallManaged(FindKavexMethod(SceneManagerClass(), "get_sceneCount"), nullptr));
    }
    static ManagedCallResult GetSceneAt(int32_t index)
    {
        return CallManaged(ManagedMethod(SceneManagerClass(), "GetSceneAt", 1), nullptr, {&index});
    }
    // Reads the native pointer kept in the managed object. The leading :: is needed because the
    // managed class has the same name. The pointer carries no reference, so a test that reads it
    // across completion or finalization first calls Retain.
    static ::AsyncOperation* NativeOperation(KavexObject* wrapper)
    {
        return static_cast<::AsyncOperation*>(static_cast<QuarnEngine::AsyncOperation*>(wrapper)->m_NativePtr);
    }
    // Wraps one of the listener's static methods in a new delegate. The class is a parameter
    // because each scene event takes its own delegate type, with its own arguments.
    static KavexObject* Handler(const char* method, KavexClass* delegateClass = ExportTestClass("SceneEventHandler"))
    {
        return CorlibDelegateCreate(delegateClass, nullptr, FindKavexMethod(ExportTestClass("SceneEventListener"), method));
    }
    // The scene events' handlers, of the delegate classes the events take.
    static KavexObject* LoadedHandler() { return Handler("OnLoaded", gKavexClassSlot<QuarnEngine::SceneManagement::SceneLoadedAction>); }
    // The method can be chosen so that the concurrency test can give each of its threads a handler
    // of its own.
    static KavexObject* UnloadedHandler(const char* method = "OnUnloaded")
    {
        return Handler(method, gKavexClassSlot<QuarnEngine::SceneManagement::SceneAction>);
    }
    static KavexObject* ActiveChangedHandler()
    {
        return Handler("OnActiveChanged", gKavexClassSlot<QuarnEngine::SceneManagement::SceneChangedAction>);
    }
};

// A refused load is logged and answers null, without an exception and without adding a scene. An
// accepted one adds a scene at once, long before it has finished loading.
TEST_F(SceneManagerApiTest, LoadsByNameRefusalsAndModes)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        bool accepted;
        int32_t nativeMode;
        const char* logged;
    };
    // Mode 0 is single and 1 is additive. The last case covers two things: 2 falls back to single,
    // and "menu" in lower case still finds Menu.
    const Case cases[] = {
        {"Missing", 0, false, 0,
         "Scene 'Missing' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been "
         "loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"", 1, false, 0, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {"Menu", 0, true, kLoadSceneSingle, nullptr},
        {"Level", 1, true, kLoadSceneAdditive, nullptr},
        {"menu", 2, true, kLoadSceneSingle, nullptr}, // any mode but additive loads single
    };
    for (const Case& c : cases)
    {
        // Taken anew for each case, because accepted scenes pile up: no frame runs that could
        // finish a single-mode load and unload the others.
        const int32_t countBefore = SceneCount();
        // Created inside the loop, so each case counts only its own log entries.
        ScopedLogCapture capture;
        const ManagedCallResult result = LoadSceneAsync(c.name, c.mode);
        EXPECT_EQ(result.exception, "") << c.name;
        if (!c.accepted)
        {
            // Scripts see a refusal as a null operation, and the message in the log is the only
            // explanation they get.
            EXPECT_EQ(result.value, nullptr) << c.name;
            ASSERT_EQ(capture.Count(), 1u) << c.name;
            EXPECT_EQ(capture.Entry(0).message, c.logged);
            EXPECT_EQ(SceneCount(), countBefore) << c.name;
            continue;
        }
        ASSERT_NE(result.value, nullptr) << c.name;
        EXPECT_EQ(capture.Count(), 0u) << c.name;
        EXPECT_EQ(KavexObjectGetClass(result.value), AsyncOperationClass());
        auto* operation = static_cast<LoadSceneOperation*>(NativeOperation(result.value));
        EXPECT_EQ(operation->GetLoadMode(), c.nativeMode) << c.name;
        EXPECT_FALSE(operation->MustCompleteNextFrame()) << c.name;
        // The scene still loading is counted, and is the last of the list.
        ASSERT_EQ(SceneCount(), countBefore + 1) << c.name;
        // Indices start at zero, so the count from before the load is the index of the scene it
        // added.
        EXPECT_EQ(Unboxed<ManagedScene>(GetSceneAt(countBefore)).m_Handle, operation->GetScene()->GetHandle());
    }
}

// The synchronous call hands back the scene it has just queued, taken from the end of the scene
// list. It must not do so when nothing was queued.
TEST_F(SceneManagerApiTest, LoadSceneAnswersTheNewSceneOrNoneWhenRefused)
{
    const ManagedScene menu = LoadScene("Menu", 0);
    ASSERT_EQ(SceneCount(), 1);
    // Handle 0 stands for no scene, so any other value means that the load was accepted.
    EXPECT_NE(menu.m_Handle, 0);
    EXPECT_EQ(menu.m_Handle, GetSceneManager().GetSceneAt(0)->GetHandle());
    // The call returns before the scene has loaded: it is still in the loading list.
    ASSERT_EQ(GetSceneManager().GetLoadingSceneCount(), 1u);

    // A refusal answers no scene, not the last one of the list.
    ScopedLogCapture capture;
    // Menu is still the last scene in the list. Answering with its handle here would make a failed
    // load look like a success.
    EXPECT_EQ(LoadScene("Missing", 1).m_Handle, 0);
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(SceneCount(), 1);

    // The single-mode loaders of Application forward here.
    KavexClass* application = CoreModuleClass("Application");
    // The exception name is the only result to check, as this form gives the caller no operation.
    EXPECT_EQ(CallManaged(ManagedMethod(application, "LoadSceneByName", 1), nullptr, {KavexStringNew("Level")}).exception, "");
    const ManagedCallResult async = CallManaged(ManagedMethod(application, "LoadSceneByNameAsync", 1), nullptr, {KavexStringNew("Menu")});
    ASSERT_NE(async.value, nullptr);
    EXPECT_EQ(static_cast<const LoadSceneOperation*>(NativeOperation(async.value))->GetLoadMode(), kLoadSceneSingle);
    // The first Menu, then Level, then Menu again: the same scene may be in the list twice, each
    // time as a scene of its own.
    EXPECT_EQ(SceneCount(), 3);
}

// The reference count of the scene shows who still holds the load. An operation kept for a script
// object that nobody received would add to it and live until a garbage collection.
TEST_F(SceneManagerApiTest, LoadSceneKeepsNoOperationRecordForTheCollector)
{
    LoadScene("Menu", 0);
    ASSERT_EQ(SceneCount(), 1);
    RuntimeScene* scene = GetSceneManager().GetSceneAt(0);
    // The scene list, the loading list and the queued operation hold the scene; the script holds nothing.
    EXPECT_EQ(scene->GetRefCount(), 3);
    // The queue lets its operation go (as a finished load does): no reference is left for a collection to drop.
    DestroyPreloadManager();
    // The queued operation's reference is gone, leaving the scene list and the loading list: 3
    // becomes 2 with no collection in between.
    EXPECT_EQ(scene->GetRefCount(), 2);
}

// A managed Scene is only a handle. These checks cover how it is found by index, how the native
// scene is found from it, and what happens when either lookup fails.
TEST_F(SceneManagerApiTest, ScenesByIndexAndHandle)
{
    // The scenes are made directly, without a load, and get only a path. That is enough here,
    // since the name is derived from it.
    RuntimeScene* first = GetSceneManager().CreateScene();
    first->SetPath("Assets/Scenes/Menu.quarn");
    RuntimeScene* second = GetSceneManager().CreateScene();
    second->SetPath("Assets/Scenes/Level.quarn");

    // With two scenes the valid indices are 0 and 1, so these are the nearest values outside on
    // both sides.
    for (int32_t index : {-1, 2})
    {
        const ManagedCallResult outside = GetSceneAt(index);
        EXPECT_EQ(outside.exception, "IndexOutOfRangeException");
        EXPECT_EQ(outside.message, "Scene index \"" + std::to_string(index) + "\" is out of range.");
    }
    ManagedScene scene = Unboxed<ManagedScene>(GetSceneAt(1));
    EXPECT_EQ(scene.m_Handle, second->GetHandle());

    KavexClass* sceneClass = SceneClass();
    // Scene is a value type, and its instance methods are called on an object, so the value is
    // boxed once and used as the target below.
    KavexObject* boxed = KavexValueBox(sceneClass, &scene);
    // The name is the file name without folder or extension: "Assets/Scenes/Level.quarn" gives
    // "Level".
    EXPECT_EQ(TextOfManaged(CallManaged(FindKavexMethod(sceneClass, "get_name"), boxed)), "Level");
    EXPECT_EQ(Unboxed<int32_t>(CallManaged(FindKavexMethod(sceneClass, "get_handle"), boxed)), second->GetHandle());
    EXPECT_EQ(Unboxed<int32_t>(CallManaged(FindKavexMethod(sceneClass, "GetHashCode"), boxed)), second->GetHandle());

    // Equality needs both the type and the handle to match.
    KavexMethod* equals = FindKavexMethod(sceneClass, "Equals");
    ManagedScene same{second->GetHandle()};
    ManagedScene other{first->GetHandle()};
    int32_t sameHandle = second->GetHandle();
    EXPECT_TRUE(Unboxed<bool>(CallManaged(equals, boxed, {KavexValueBox(sceneClass, &same)})));
    EXPECT_FALSE(Unboxed<bool>(CallManaged(equals, boxed, {KavexValueBox(sceneClass, &other)})));
    // A boxed integer with the same number as the handle is still not equal, because it is no
    // Scene.
    EXPECT_FALSE(Unboxed<bool>(CallManaged(equals, boxed, {KavexValueBox(gKavexClassSlot<int32_t>, &sameHandle)})));
    EXPECT_FALSE(Unboxed<bool>(CallManaged(equals, boxed, {nullptr})));

    // A handle that belongs to neither scene. The name comes back null instead of raising, so a
    // script can hold on to a Scene after it has gone.
    ManagedScene unknown{second->GetHandle() + 100};
    EXPECT_EQ(CallManaged(FindKavexMethod(sceneClass, "get_name"), KavexValueBox(sceneClass, &unknown)).value, nullptr);
}

// The native operation is counted, and its managed wrapper owns one of the references. The test
// follows that count through completion and two finalizer calls.
TEST_F(SceneManagerApiTest, AnOperationIsHeldUntilCompletionAndReleasedOnce)
{
    const ManagedCallResult result = LoadSceneAsync("Level", 1);
    ASSERT_NE(result.value, nullptr);
    KavexObject* wrapper = result.value;
    ::AsyncOperation* operation = NativeOperation(wrapper);
    // The native side keeps the wrapper reachable while the load runs. A script may drop the
    // operation and its completion callback still has an object to run on.
    EXPECT_EQ(operation->GetManagedWrapperHandle().GetCachedTarget(), wrapper) << "held strongly while it runs";
    // The wrapper's reference and the preload manager's queue.
    EXPECT_EQ(operation->GetRefCount(), 2);
    // The test's own reference raises the count from 2 to 3. Without it, the operation's lifetime
    // would rest on the queue alone when the count is read after finalization.
    operation->Retain();

    KavexClass* klass = AsyncOperationClass();
    EXPECT_FALSE(Unboxed<bool>(CallManaged(FindKavexMethod(klass, "get_isDone"), wrapper)));
    bool allow = false;
    EXPECT_EQ(CallManaged(FindKavexMethod(klass, "set_allowSceneActivation"), wrapper, {&allow}).exception, "");
    // Read from the native operation, to show that the managed setter reached it and didn't just
    // change the wrapper.
    EXPECT_FALSE(operation->GetAllowSceneActivation());

    // The completion listener runs once and is cleared.
    auto* managed = static_cast<QuarnEngine::AsyncOperation*>(wrapper);
    KavexMethod* invokeCompletion = FindKavexMethod(klass, "InvokeCompletionEvent");
    EXPECT_EQ(CallManaged(invokeCompletion, wrapper).exception, "") << "no listener: nothing";
    KavexObject* listener = Handler("OnCompleted");
    // The reference is stored from native code into a managed object, so the collector has to be
    // told through the write barrier.
    KavexGCWriteBarrier(&managed->m_completeCallback, listener);
    CallManaged(invokeCompletion, wrapper);
    // The first call cleared the field, so this one finds no listener and the count stays at 1.
    CallManaged(invokeCompletion, wrapper);
    EXPECT_EQ(gSceneCompletionCalls.load(), 1);
    EXPECT_EQ(managed->m_completeCallback, nullptr);

    // The finalizer drops the handle and one reference, once.
    KavexMethod* finalize = FindKavexMethod(klass, "Finalize");
    // The first call drops the handle and takes the count from 3 to 2; it also forgets the native
    // pointer, so the second has nothing left to release.
    CallManaged(finalize, wrapper);
    CallManaged(finalize, wrapper);
    EXPECT_FALSE(operation->GetManagedWrapperHandle().HasTarget());
    // What remains is the queue's reference and the test's own. A second release would have
    // brought this to 1.
    EXPECT_EQ(operation->GetRefCount(), 2);

    // Without its native operation the calls raise for "_quarn_self".
    for (const char* name : {"get_isDone", "set_allowSceneActivation"})
    {
        // Finalizing left the wrapper without a native pointer. The exception names the parameter
        // that carries the wrapper, not the one the script passed.
        const ManagedCallResult dead = CallManaged(FindKavexMethod(klass, name), wrapper, {&allow});
        EXPECT_EQ(dead.exception, "ArgumentNullException") << name;
        EXPECT_NE(dead.message.find("_quarn_self"), std::string::npos) << dead.message;
    }
    // A null pointer destroys nothing.
    void* none = nullptr;
    EXPECT_EQ(CallManaged(FindKavexMethod(klass, "InternalDestroy"), nullptr, {&none}).exception, "");
    // Balances the Retain above; the remaining reference belongs to the queue.
    operation->Release();
}

// The events are raised through the methods the engine calls, so no scene has to be loaded. The
// second half tests that adding and removing handlers from several threads at once loses none of
// them.
TEST_F(SceneManagerApiTest, SceneEventsReachTheirListenersAndSurviveConcurrentChanges)
{
    KavexClass* manager = SceneManagerClass();
    KavexObject* loaded = LoadedHandler();
    KavexObject* unloaded = UnloadedHandler();
    KavexObject* active = ActiveChangedHandler();
    CallManaged(FindKavexMethod(manager, "add_sceneLoaded"), nullptr, {loaded});
    CallManaged(FindKavexMethod(manager, "add_sceneUnloaded"), nullptr, {unloaded});
    CallManaged(FindKavexMethod(manager, "add_activeSceneChanged"), nullptr, {active});

    // The handles are arbitrary numbers. The handlers only write them down and never look for a
    // scene.
    ManagedScene first{7};
    ManagedScene second{9};
    // The mode the engine reports for its first scene. It has the value 2, so the record reads
    // "loaded 7 2".
    int32_t firstSceneMode = kLoadFirstScene;
    CallManaged(FindKavexMethod(manager, "Internal_SceneLoaded"), nullptr, {&first, &firstSceneMode});
    CallManaged(FindKavexMethod(manager, "Internal_ActiveSceneChanged"), nullptr, {&first, &second});
    CallManaged(FindKavexMethod(manager, "Internal_SceneUnloaded"), nullptr, {&first});
    EXPECT_EQ(gSceneEventsHeard, (std::vector<std::string>{"loaded 7 2", "active 7 9", "unloaded 7"}));

    // Two threads adding and removing their own listeners lose none of the others.
    KavexMethod* add = FindKavexMethod(manager, "add_sceneUnloaded");
    // These accessors have to combine the delegate list and store it as one atomic step, retrying
    // when another thread was faster. A plain read, change and write could drop a handler added in
    // between.
    KavexMethod* remove = FindKavexMethod(manager, "remove_sceneUnloaded");
    constexpr int kRounds = 300;
    auto churn = [&](const char* method) {
        // A thread has to be attached to the runtime before it creates managed objects or calls
        // managed code.
        KavexThreadAttach(KavexDomainGet());
        for (int i = 0; i < kRounds; ++i)
        {
            // Each round adds one delegate and removes the same one, so a thread leaves nothing
            // behind however the rounds interleave.
            KavexObject* own = UnloadedHandler(method);
            CallManaged(add, nullptr, {own});
            CallManaged(remove, nullptr, {own});
        }
    };
    std::thread a(churn, "OnUnloadedByOneThread");
    std::thread b(churn, "OnUnloadedByAnotherThread");
    // The main thread adds its handlers while the others run, and never removes them. These are
    // the entries that a lost update would make disappear.
    for (int i = 0; i < kRounds; ++i)
        CallManaged(add, nullptr, {UnloadedHandler()});
    // Both threads must have finished before the field is read, or the count could still include
    // one of their handlers.
    a.join();
    b.join();
    auto* field = static_cast<System::Delegate**>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(manager, "sceneUnloaded")));
    // 300 from the loop plus the one added at the start gives 301. Fewer would mean a lost
    // addition, more a lost removal.
    EXPECT_EQ(CorlibDelegateCount(*field), kRounds + 1);

    // After the removal the same kind of event is raised again, and nothing may be recorded.
    CallManaged(FindKavexMethod(manager, "remove_sceneLoaded"), nullptr, {loaded});
    gSceneEventsHeard.clear();
    CallManaged(FindKavexMethod(manager, "Internal_SceneLoaded"), nullptr, {&second, &firstSceneMode});
    EXPECT_TRUE(gSceneEventsHeard.empty());
    *field = nullptr;
    *static_cast<System::Delegate**>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(manager, "activeSceneChanged"))) = nullptr;
}

// Two build scenes, each one root game object, written by the content builder.
const char* const kSceneEventsManifest = R"({"files": [
    {"name": "globalgamemanagers"},
    {"name": "level0", "source": "greenhouse.json"},
    {"name": "level1", "source": "yard.json"}]})";
// The game object and its transform refer to each other by id, so both links have to be given for
// the pair to be complete.
const char* const kGreenhouseLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}], "m_Name": "Bench", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}}
])";
// The same shape with another object name. The ids can repeat because each level is a file of its
// own.
const char* const kYardLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}], "m_Name": "Pond", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}}
])";

// Builds real level files and installs them, so loads can run to their end. LoadAndWait runs the
// frames that the base class leaves out.
class SceneEventsOnALevelTest : public SceneManagerApiTest
{
protected:
    // The base class has already installed settings that list Menu and Level. They are replaced
    // only at the end, once the files and the persistent manager that the new scene list relies on
    // are in place.
    void SetUp() override
    {
        SceneManagerApiTest::SetUp();
        BuildSettings* settings = NewRegisteredObject<BuildSettings>();
        // The order matters: a scene's place in this list is matched with the level file of that
        // number, so Greenhouse is level0 and Yard is level1.
        for (const char* path : {"Assets/Scenes/Greenhouse.quarn", "Assets/Scenes/Yard.quarn"})
            settings->GetScenesForEditing().push_back(core::string(path));
        // A fresh file system, so that nothing mounted by an earlier test is found in place of
        // this test's data.
        DestroyFileSystem();
        CreateFileSystem();
        ContentError error;
        ASSERT_TRUE(m_Folder.Build(kSceneEventsManifest, {{"greenhouse.json", kGreenhouseLevel}, {"yard.json", kYardLevel}}, 0,
                                   m_Result, error))
            << error.ToString();
        std::string installError;
        ASSERT_TRUE(m_Folder.InstallData(m_Result, installError)) << installError;
        m_Persistent = std::make_unique<PathNamePersistentManager>(kMemManager);
        // The global holds a plain pointer, while the fixture owns the manager. It therefore has
        // to be cleared before the object is freed.
        SetPersistentManager(m_Persistent.get());
        SetManagerAtIndex(kManagerBuildSettings, settings);
    }
    // Takes things down from the user to the used: handlers, queued loads, scenes, then the
    // persistent manager they read from, and the file system last.
    void TearDown() override
    {
        for (const char* field : {"sceneLoaded", "sceneUnloaded", "activeSceneChanged"})
            *static_cast<System::Delegate**>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(SceneManagerClass(), field))) = nullptr;
        // The persistent manager is still installed here, so an operation that is dropped half-way
        // can still reach it.
        DestroyPreloadManager();
        ResetSceneManagerForTests();
        SceneManagerApiTest::TearDown();
        // The pointer is cleared before the next line frees the manager, so the global never
        // refers to a freed object.
        SetPersistentManager(nullptr);
        m_Persistent.reset();
        PlayerShutdownEngineNoGraphics();
        // Leaves a new, empty file system behind instead of none, as later tests expect one to
        // exist.
        DestroyFileSystem();
        CreateFileSystem();
        ResetFileSystemForTests();
    }

    // LoadSceneAsync (name, mode), then frames until the operation is done.
    KavexObject* LoadAndWait(const char* name, int32_t mode)
    {
        // Mode is passed as a plain integer, for the overload chosen by the 0. The wrapper is null
        // if the load was refused.
        KavexObject* wrapper =
            CallManaged(ManagedMethod(SceneManagerClass(), "LoadSceneAsync", 2, 0), nullptr, {KavexStringNew(name), &mode}).value;
        if (!wrapper)
            return nullptr;
        ::AsyncOperation* operation = NativeOperation(wrapper);
        // Once the load completes, the engine lets its references go. Without this one, the loop
        // condition would read a freed operation.
        operation->Retain();
        // Set before the first frame, so the completion can't come before there is a callback to
        // receive it.
        KavexGCWriteBarrier(&static_cast<QuarnEngine::AsyncOperation*>(wrapper)->m_completeCallback, Handler("OnCompleted"));
        // The limit stops a load that never finishes from hanging the test. With a pause of a
        // millisecond per frame it allows roughly two seconds or more.
        for (int frame = 0; frame < 2000 && !operation->IsDone(); ++frame)
        {
            GetPreloadManager().UpdatePreloading();
            ThreadSleep(0.001);
        }
        EXPECT_TRUE(operation->IsDone()) << name;
        EXPECT_FALSE(operation->GetManagedWrapperHandle().HasTarget()) << "let go once complete";
        // The operation may be freed here, so only the wrapper is returned. Callers compare it
        // with null and don't follow its native pointer.
        operation->Release();
        return wrapper;
    }
    // No scene becomes "0", the same text a handler records for a scene value that refers to
    // nothing.
    static std::string Handle(const RuntimeScene* scene) { return std::to_string(scene ? scene->GetHandle() : 0); }

    ContentFolder m_Folder;
    ContentBuildResult m_Result;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
};

// Three loads in a row cover the first scene, an additional one and a replacement. Handles are
// read after each load, since they are not known beforehand.
TEST_F(SceneEventsOnALevelTest, ListenersHearLoadsUnloadsAndActiveChangesWithTheirHandlesAndModes)
{
    KavexClass* manager = SceneManagerClass();
    CallManaged(FindKavexMethod(manager, "add_sceneLoaded"), nullptr, {LoadedHandler()});
    CallManaged(FindKavexMethod(manager, "add_sceneUnloaded"), nullptr, {UnloadedHandler()});
    CallManaged(FindKavexMethod(manager, "add_activeSceneChanged"), nullptr, {ActiveChangedHandler()});

    // Checked with ASSERT because the scene at index 0 is used right after.
    ASSERT_NE(LoadAndWait("Greenhouse", 0), nullptr);
    ASSERT_EQ(GetSceneManager().GetSceneCount(), 1u);
    const std::string greenhouse = Handle(GetSceneManager().GetSceneAt(0));
    EXPECT_EQ(GetSceneManager().GetSceneAt(0)->GetName(), "Greenhouse");
    // The new scene becomes active before its load is announced, so a loaded handler already sees
    // it as the active one. The previous handle is 0, as there was no scene before.
    EXPECT_EQ(gSceneEventsHeard, (std::vector<std::string>{"active 0 " + greenhouse, "loaded " + greenhouse + " 0"}));

    gSceneEventsHeard.clear();
    ASSERT_NE(LoadAndWait("Yard", 1), nullptr);
    ASSERT_EQ(GetSceneManager().GetSceneCount(), 2u);
    const std::string yard = Handle(GetSceneManager().GetSceneAt(1));
    // An additive load leaves Greenhouse active, so there is no active event, only the load with
    // mode 1.
    EXPECT_EQ(gSceneEventsHeard, (std::vector<std::string>{"loaded " + yard + " 1"}));

    // A single-mode load unloads both, then makes the new scene active.
    gSceneEventsHeard.clear();
    // Yard is loaded already, but a single-mode load doesn't reuse it: the old one is unloaded and
    // a new scene with its own handle takes its place.
    ASSERT_NE(LoadAndWait("Yard", 0), nullptr);
    ASSERT_EQ(GetSceneManager().GetSceneCount(), 1u);
    const std::string replacement = Handle(GetSceneManager().GetSceneAt(0));
    // The active scene went with the unload: the change comes from no scene.
    EXPECT_EQ(gSceneEventsHeard, (std::vector<std::string>{"unloaded " + greenhouse, "unloaded " + yard, "active 0 " + replacement,
                                                           "loaded " + replacement + " 0"}));
    // One completion for each of the three loads; LoadAndWait attached a callback to every
    // operation.
    EXPECT_EQ(gSceneCompletionCalls.load(), 3);
}

// A finished load must free its native operation right away, although a script may still hold the
// wrapper. The wrapper therefore ends up pointing to a different native operation that still
// answers as done.
TEST_F(SceneEventsOnALevelTest, AFinishedLoadFreesItsRecordWithoutACollectionAndItsObjectStillAnswersDone)
{
    KavexObject* wrapper = LoadSceneAsync("Greenhouse", 0).value;
    ASSERT_NE(wrapper, nullptr);
    ::AsyncOperation* operation = NativeOperation(wrapper);
    // The test's own count, so the record can be read once the engine let it go.
    operation->Retain();
    // The same bounded loop as in LoadAndWait, written out here because the test needs the
    // operation itself after completion, not only the wrapper.
    for (int frame = 0; frame < 2000 && !operation->IsDone(); ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        ThreadSleep(0.001);
    }
    ASSERT_TRUE(operation->IsDone());
    // No collection ran: neither the script's object nor the preload manager holds the record.
    EXPECT_EQ(operation->GetRefCount(), 1);
    // The pointer was exchanged, not just cleared. A null pointer would make get_isDone raise, as
    // it does after finalization.
    EXPECT_NE(NativeOperation(wrapper), operation);
    operation->Release();

    KavexClass* klass = AsyncOperationClass();
    // The original operation has been released by now, so this answer can't come from it.
    EXPECT_TRUE(Unboxed<bool>(CallManaged(FindKavexMethod(klass, "get_isDone"), wrapper)));
    bool allow = false;
    // Setting the flag on a finished load has nothing left to hold back, but it must not raise
    // either.
    EXPECT_EQ(CallManaged(FindKavexMethod(klass, "set_allowSceneActivation"), wrapper, {&allow}).exception, "");
    // Finalized later, the object lets its stand-in go; the next load gets a record of its own.
    EXPECT_EQ(CallManaged(FindKavexMethod(klass, "Finalize"), wrapper).exception, "");
    // Another load after the finalizer shows that releasing the exchanged operation did not
    // disturb the ones made later. It is additive, so Greenhouse stays and the count becomes 2.
    ASSERT_NE(LoadAndWait("Yard", 1), nullptr);
    EXPECT_EQ(GetSceneManager().GetSceneCount(), 2u);
}
} // namespace ExportTests
