// Scene loads from built levels: the loading thread's reads, the time
// slices and the main-thread step that replaces or joins the loaded scenes.
#include <gtest/gtest.h>
#include <memory>
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Misc/GameObjectAddComponent.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/SingleProducerBlockQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Allocator/FailingHeap.h"
#include "tests/Runtime/PreloadManager/PreloadManagerTestSupport.h"
#include "tests/Runtime/PreloadManager/SceneLoadTestSupport.h"
#include "Runtime/Threads/Posix/OsCalls.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Collects the ids of all objects whose type is or derives from GameObject, resolves each one and
// returns the first whose name matches. An id that resolves to null is skipped, and null comes
// back when no name matches. With two objects of one name, the order of the ids decides which is
// found, so the tests look up names that are unique among the loaded scenes.
GameObject* FindLoadedGameObject(const char* name)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjectIDs(GameObject::GetClassType(), ids);
    for (const int32_t id : ids)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointer(id));
        if (gameObject && std::string(gameObject->GetName()) == name)
            return gameObject;
    }
    return nullptr;
}

// Gives the position of the first log entry equal to the whole text, or -1 when there is none.
// Since -1 is less than every real position, a "comes before" comparison proves an order only if
// the left entry is known to be in the log. CountLogged differs: it also accepts part of an entry,
// so "awake Object " counts all the numbered objects.
int32_t IndexOfLogged(const std::string& entry)
{
    const auto it = std::find(gSceneLoadLog.begin(), gSceneLoadLog.end(), entry);
    return it == gSceneLoadLog.end() ? -1 : static_cast<int32_t>(it - gSceneLoadLog.begin());
}

// An audio module that logs the video-texture walk a replacing load asks for.
struct ScopedSceneChangeAudio : IAudio
{
    // The initializer reads the module in use before the body installs this one; the destructor
    // puts the former one back. Nested or overlapping instances must therefore end in the reverse
    // order of their creation.
    ScopedSceneChangeAudio() : previous(GetIAudio()) { SetIAudio(this); }
    ~ScopedSceneChangeAudio() override { SetIAudio(previous); }
    void PrepareVideoTexturesForSceneChange() override { gSceneLoadLog.push_back("prepare video textures"); }
    IAudio* previous;
};

using LoadSceneOperationTest = SceneLoadTest;

// A free function, so that the same address can be given to Register and later to Unregister.
void LogBeforeFirstScene()
{
    gSceneLoadLog.push_back("before first scene");
}

void LogTimeReset()
{
    gSceneLoadLog.push_back("time reset");
}

TEST_F(LoadSceneOperationTest, ASingleLoadReplacesTheScenesWakesItsObjectsAndCompletes)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    RuntimeScene* empty = scenes.CreateAndActivateEmptyScene();
    ASSERT_NE(empty, nullptr);
    // Cleared after the empty scene is made, so the counts and positions below belong to the load
    // alone.
    gSceneLoadLog.clear();
    ScopedLogCapture log;
    ScopedConsoleCapture console;
    ScopedSceneChangeAudio audio;
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation = StartLoad(1, kLoadSceneSingle, &scene);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(scenes.GetSceneCount(), 2u) << "the count grows at once";
    EXPECT_EQ(scene->GetLoadState(), RuntimeScene::kLoading);
    EXPECT_EQ(scene->GetName(), "level1");
    EXPECT_EQ(scene->GetSharedAssetsPath(), "sharedassets1.assets");
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.0f);
    // Progress has three checked points: 0 when the load is queued, 0.9 once the read has been
    // performed, and 1 only after the main-thread step has finished. The scene is still not
    // integrated here.
    ASSERT_TRUE(StepUntilPerformed(*operation));
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);

    ASSERT_TRUE(RunFramesUntilDone(*operation));
    // The operation being done does not mean the queue is empty: the unused-asset unload runs as
    // an operation behind it. Without this wait the console check for "Unloading " could run too
    // early.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(scene->GetLoadState(), RuntimeScene::kLoaded);
    ASSERT_EQ(scenes.GetSceneCount(), 1u) << "the single load replaced the empty scene";
    EXPECT_EQ(scenes.GetSceneAt(0), scene);
    EXPECT_EQ(scenes.GetActiveScene(), scene);
    EXPECT_EQ(scenes.GetLoadingSceneCount(), 0u);
    EXPECT_NE(console.Text().find("Unloading "), std::string::npos) << "the unused-asset unload ran behind it";

    // The level's objects, with ids from one block: base + 2 x local id.
    GameObject* root = FindLoadedGameObject("Root");
    GameObject* child = FindLoadedGameObject("Child");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(child, nullptr);
    // Root has local id 1, so its instance id less 2 is the base of the block. Child at base + 18
    // is then local id 9, Root's transform at base + 4 is local id 2, and the global manager that
    // is left out would have been local id 8 at base + 16.
    const int32_t base = root->GetInstanceID() - 2;
    EXPECT_EQ(child->GetInstanceID(), base + 18);
    EXPECT_EQ(root->GetTransformPtr()->GetInstanceID(), base + 4);
    EXPECT_EQ(Object::IDToPointer(base + 16), nullptr) << "a global manager stored in a level is left out";
    ASSERT_EQ(scene->GetRootCount(), 1u);
    EXPECT_EQ(scene->GetRootAt(0), root->GetTransformPtr());
    EXPECT_EQ(child->GetTransformPtr()->GetScene(), scene);
    const dynamic_array<int32_t>& owned = scene->GetLoadedObjects();
    // The scene's own list holds just local ids 6 and 7. Game objects and their components are not
    // in it; they are reached through the scene's roots. Comparing whole vectors also fixes the
    // order.
    EXPECT_EQ(std::vector<int32_t>(owned.begin(), owned.end()), (std::vector<int32_t>{base + 12, base + 14}));

    // Preloaded and shared assets were loaded (the unused-asset unload has
    // collected them since); what the preload list does not name was not.
    EXPECT_EQ(CountLogged("awake preloaded 3"), 1u);
    EXPECT_EQ(CountLogged("awake shared 3"), 1u);
    EXPECT_EQ(CountLogged("unlisted"), 0u);
    EXPECT_EQ(Object::IDToPointer(IDOf("extra.assets", 1)), nullptr);

    // Level managers: the first of two stays, the missing ones are made; all installed.
    EXPECT_EQ(log.CountContaining("Multiple managers are loaded of type: RenderSettings"), 1u);
    EXPECT_EQ(GetManagerPtrFromIndex(kManagerRenderSettings), Object::IDToPointer(base + 8));
    // These three slots have no manager in the level, so the load makes them, and they log their
    // awake with 0. Render settings are checked apart above, because theirs come from the file, as
    // local id 4.
    for (int32_t slot : {kManagerOcclusionCullingSettings, kManagerLightmapSettings, kManagerNavMeshSettings})
    {
        Object* manager = GetManagerPtrFromIndex(slot);
        ASSERT_NE(manager, nullptr) << slot;
        EXPECT_EQ(scene->GetLevelGameManager(slot), manager);
        EXPECT_STREQ(manager->GetName(), GetManagerClassName(slot));
        EXPECT_EQ(CountLogged(std::string("awake ") + GetManagerClassName(slot) + " 0"), 1u);
    }

    // The order of the main-thread step.
    const int32_t before = IndexOfLogged("before 0");
    const int32_t awake = IndexOfLogged("awake Root 3");
    const int32_t after = IndexOfLogged("after 0");
    // This check carries the whole chain below. Once "before 0" is known to be present, each later
    // entry must have a greater position, so none of them can be the -1 of an absent entry. The
    // number after "before" is the load mode: 0 for single, 1 for additive, 2 for the first scene.
    ASSERT_GE(before, 0);
    EXPECT_LT(before, awake);
    EXPECT_LT(awake, after);
    EXPECT_LT(after, IndexOfLogged("post load"));
    EXPECT_LT(IndexOfLogged("post load"), IndexOfLogged("level 1"));
    EXPECT_LT(IndexOfLogged("level 1"), IndexOfLogged("did load"));
    EXPECT_EQ(CountLogged("awake texture 3"), 1u) << "the texture went through the time slices";
    EXPECT_EQ(CountLogged("SceneLoadGlobalManager"), 0u);
    EXPECT_EQ(CountLogged("prepare video textures"), 1u) << "once, before the replaced scenes unload";
    // The test holds a reference to the operation and gives it up last, after the final reads of
    // its progress and state.
    operation->Release();
}

TEST_F(LoadSceneOperationTest, AnAdditiveLoadKeepsTheActiveSceneAndItsManagers)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    RuntimeScene* first = Load(1, kLoadSceneSingle);
    ASSERT_NE(first, nullptr);
    // Remembered before the additive load, to show afterwards that the slot still holds the very
    // same object and not merely one of the same type.
    Object* renderSettings = GetManagerPtrFromIndex(kManagerRenderSettings);
    gSceneLoadLog.clear();
    ScopedLogCapture log;
    ScopedConsoleCapture console;
    ScopedSceneChangeAudio audio;
    RuntimeScene* second = nullptr;
    LoadSceneOperation* operation = StartLoad(2, kLoadSceneAdditive, &second);
    EXPECT_EQ(scenes.GetSceneCount(), 2u);
    ASSERT_TRUE(RunFramesUntilDone(*operation));
    EXPECT_EQ(CountLogged("prepare video textures"), 0u) << "an additive load replaces nothing";
    EXPECT_EQ(second->GetLoadState(), RuntimeScene::kLoaded);
    EXPECT_EQ(scenes.GetActiveScene(), first);
    EXPECT_EQ(GetManagerPtrFromIndex(kManagerRenderSettings), renderSettings) << "an additive load installs no managers";
    // The second scene does get render settings of its own. They are kept with the scene and not
    // put into the global slot, which goes on holding those of the active scene.
    EXPECT_NE(second->GetLevelGameManager(kManagerRenderSettings), nullptr);
    EXPECT_EQ(console.Text().find("Unloading "), std::string::npos) << "no unused-asset unload after an additive load";
    EXPECT_EQ(CountLogged("before 1"), 1u);
    // The text stops before the number, so a level message for either scene would be counted.
    EXPECT_EQ(CountLogged("level "), 0u);
    EXPECT_EQ(CountLogged("post load"), 0u);
    EXPECT_EQ(log.Count(), 0u);
    operation->Release();
}

TEST_F(LoadSceneOperationTest, TheStepThatDrainsTheTimeSlicesIsNotTheOneThatIntegrates)
{
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation = StartLoad(2, kLoadSceneAdditive, &scene);
    ASSERT_TRUE(StepUntilPerformed(*operation));
    // The two return values tell the steps apart. The first call empties the time slices and
    // answers false with the scene still loading; the second integrates the scene and answers
    // true. Code that steps by hand must therefore not take an emptied queue for a finished load.
    EXPECT_FALSE(GetPreloadManager().UpdatePreloadingSingleStep(0, 1000));
    EXPECT_EQ(scene->GetLoadState(), RuntimeScene::kLoading);
    EXPECT_TRUE(GetPreloadManager().UpdatePreloadingSingleStep(0, 1000));
    EXPECT_EQ(scene->GetLoadState(), RuntimeScene::kLoaded);
    EXPECT_EQ(GetSceneManager().GetActiveScene(), scene) << "the first scene loaded with none active becomes active";
    operation->Release();
}

TEST_F(LoadSceneOperationTest, AReferenceResolvedDuringTheReadIsReadButWokenOnlyWithTheScene)
{
    GetSceneManager().CreateAndActivateEmptyScene();
    gSceneLoadLog.clear();
    ScopedLogCapture log;
    LoadSceneOperation* operation = StartLoad(3, kLoadSceneAdditive);
    ASSERT_TRUE(StepUntilPerformed(*operation));
    // The loading thread read the target for the probe, and woke nothing.
    EXPECT_EQ(gSceneLoadLog, std::vector<std::string>{"resolved target"});
    // The log held exactly one entry after the read, so the awakes counted from here on can only
    // come from the frames run now. A count of 1 shows that resolving the reference early does not
    // lead to a second awake.
    ASSERT_TRUE(RunFramesUntilDone(*operation));
    // Both wake once, with the scene, on the main thread's integration.
    EXPECT_EQ(CountLogged("awake target"), 1u);
    EXPECT_EQ(CountLogged("awake Referrer"), 1u);
    EXPECT_LT(IndexOfLogged("before 1"), IndexOfLogged("awake target 3"));
    EXPECT_LT(IndexOfLogged("before 1"), IndexOfLogged("awake Referrer 3"));
    EXPECT_EQ(log.Count(), 0u);
    operation->Release();
}

TEST_F(LoadSceneOperationTest, AVRDeviceThatWantsItsSplashScreenLoadsTheFirstSceneItself)
{
    struct SplashDevice : IVRDevice
    {
        void BeforeSceneLoad() override {}
        bool IsSplashScreenWanted() const override { return true; }
        void CreateSplashScreen() override { ++created; }
        int32_t created = 0;
    } device;
    // The build settings list a level 0, so the player has a first scene it could load. That makes
    // the null result and the differently named active scene below the effect of the splash
    // screen, not of an empty list.
    BuildSettings* build = NewRegisteredObject<BuildSettings>();
    build->GetScenesForEditing().push_back(core::string("Assets/Scenes/level0.quarn"));
    SetManagerAtIndex(kManagerBuildSettings, build);
    SetIVRDevice(&device);
    EXPECT_EQ(PlayerLoadFirstScene(true), nullptr);
    // The device lives on this function's stack, so it is taken out of the global slot before the
    // test ends. The build settings slot is emptied for the same reason of leaving no state to
    // later tests.
    SetIVRDevice(nullptr);
    SetManagerAtIndex(kManagerBuildSettings, nullptr);
    EXPECT_EQ(device.created, 1);
    RuntimeScene* active = GetSceneManager().GetActiveScene();
    ASSERT_NE(active, nullptr);
    EXPECT_NE(active->GetName(), "level0") << "the splash screen loads it, not the player";
}

TEST_F(LoadSceneOperationTest, ThePlayersFirstSceneIsLevelZeroLoadedAtOnceAsTheFirstScene)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    Load(1, kLoadSceneSingle);
    // The keeper is moved to the DontDestroyOnLoad scene to show how the first-scene load differs
    // from an ordinary single load: here that scene ends with no roots, while a single load lets
    // its objects live on.
    GameObject* keeper = CreateGameObject("Keeper", "Transform", nullptr);
    ASSERT_NE(keeper, nullptr);
    ASSERT_TRUE(scenes.DontDestroyOnLoad(keeper));
    ResetTimeManagerForTests();
    BuildSettings* build = NewRegisteredObject<BuildSettings>();
    build->GetScenesForEditing().push_back(core::string("Assets/Scenes/level0.quarn"));
    SetManagerAtIndex(kManagerBuildSettings, build);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // The callbacks object is shared by the whole process, so both functions are unregistered
    // again after the load. Left in place, they would write into the logs of later tests.
    callbacks.beforeLoadFirstScene.Register(&LogBeforeFirstScene);
    callbacks.didResetTime.Register(&LogTimeReset);
    gSceneLoadLog.clear();
    ScopedConsoleCapture console;
    // Held by pointer so that it can be removed right after the load, before the managers are
    // taken down, instead of at the end of the test.
    std::unique_ptr<ScopedSceneChangeAudio> audio = std::make_unique<ScopedSceneChangeAudio>();
    EXPECT_EQ(PlayerLoadFirstScene(false), nullptr) << "a synchronous load hands back no operation";
    audio.reset();
    EXPECT_EQ(CountLogged("prepare video textures"), 1u);
    // Unregistering comes before the time manager slot is emptied, so nothing that happens during
    // the cleanup can add a notice to the log that is checked below.
    callbacks.beforeLoadFirstScene.Unregister(&LogBeforeFirstScene);
    callbacks.didResetTime.Unregister(&LogTimeReset);
    SetManagerAtIndex(kManagerTimeManager, nullptr);
    SetManagerAtIndex(kManagerBuildSettings, nullptr);

    RuntimeScene* active = scenes.GetActiveScene();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetName(), "level0");
    EXPECT_EQ(active->GetLoadState(), RuntimeScene::kLoaded);
    EXPECT_EQ(scenes.GetSceneCount(), 1u) << "the empty scene and level1 are gone";
    EXPECT_EQ(scenes.GetDontDestroyOnLoadScene().GetRootCount(), 0u) << "its roots were let go";
    // In order: the notice, the time reset, then the load in the first-scene mode (2).
    EXPECT_LT(IndexOfLogged("before first scene"), IndexOfLogged("time reset"));
    EXPECT_LT(IndexOfLogged("time reset"), IndexOfLogged("before 2"));
    EXPECT_EQ(CountLogged("awake Second"), 1u);
    // The first-scene mode wakes the level's objects but sends no level message, unlike a single
    // load, which logs "level" with the build index.
    EXPECT_EQ(CountLogged("level "), 0u);
}

TEST_F(LoadSceneOperationTest, TheFirstSceneWakesThePhysicsManagerAndHearsNoLevelMessage)
{
    // The type is taken from the manager table by slot, so the object made below is of the class
    // the engine expects in that slot. A slot can have no type, hence the check before producing.
    const Type* physicsType = GetGameManagerTable().types[kManagerPhysicsManager];
    ASSERT_NE(physicsType, nullptr);
    Object* physics = Object::Produce(physicsType, physicsType, 0, kMemBaseObject, kCreateRegistered);
    // Installed before the load, because the load wakes whatever manager it finds in the slot. The
    // slot is emptied again at the end of the test.
    SetManagerAtIndex(kManagerPhysicsManager, physics);
    ScopedConsoleCapture console;
    RuntimeScene* scene = Load(2, kLoadFirstScene);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetLoadState(), RuntimeScene::kLoaded);
    // Once by the steps after every single-mode load, once more for the first scene.
    EXPECT_EQ(CountLogged("awake PhysicsManager 0"), 2u);
    EXPECT_EQ(CountLogged("level "), 0u);
    EXPECT_EQ(CountLogged("before 2"), 1u);
    EXPECT_EQ(console.Text().find("Unloading "), std::string::npos);
    SetManagerAtIndex(kManagerPhysicsManager, nullptr);
}

TEST_F(LoadSceneOperationTest, DontDestroyOnLoadObjectsOutliveASingleLoadWithTheirFlagsAsBefore)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    Load(1, kLoadSceneSingle);
    GameObject* keeper = CreateGameObject("Keeper", "Transform", nullptr);
    GameObject* flagged = CreateGameObject("Flagged", "Transform", nullptr);
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(flagged, nullptr);
    // The two objects cover both ways of getting the flags wrong. If a load left its protection
    // on, Keeper would end with a flag it never had; if it simply cleared the flag afterwards,
    // Flagged would lose the one it had from the start.
    flagged->SetHideFlags(Object::kHideFlagDontSave);
    ASSERT_TRUE(scenes.DontDestroyOnLoad(keeper));
    ASSERT_TRUE(scenes.DontDestroyOnLoad(flagged));
    const int32_t keeperID = keeper->GetInstanceID();
    // Only the id is kept, since Root is destroyed by the next load. Resolving the id to null
    // afterwards proves that without touching the old pointer.
    const int32_t rootID = FindLoadedGameObject("Root")->GetInstanceID();

    RuntimeScene* second = Load(2, kLoadSceneSingle);
    EXPECT_EQ(Object::IDToPointer(rootID), nullptr);
    ASSERT_EQ(Object::IDToPointer(keeperID), keeper);
    EXPECT_EQ(keeper->GetHideFlags(), 0u);
    EXPECT_EQ(keeper->GetTransformPtr()->GetHideFlags(), 0u);
    EXPECT_EQ(flagged->GetHideFlags(), Object::kHideFlagDontSave);
    EXPECT_EQ(keeper->GetTransformPtr()->GetScene(), &scenes.GetDontDestroyOnLoadScene());
    ASSERT_EQ(scenes.GetSceneCount(), 1u) << "the DontDestroyOnLoad scene never counts";
    EXPECT_EQ(scenes.GetSceneAt(0), second);
    EXPECT_EQ(CountLogged("level 2"), 1u);
}
TEST_F(LoadSceneOperationTest, ASynchronousLoadCompletesTheHeldAsyncLoadBeforeItAndReplacesIt)
{
    ScopedConsoleCapture console;
    RuntimeScene* pending = nullptr;
    LoadSceneOperation* operation = StartLoad(2, kLoadSceneAdditive, &pending);
    // With activation forbidden, the additive load cannot finish by itself, and twenty frames of
    // updates leave it undone. The synchronous load below has to complete it all the same, or it
    // would wait behind it for ever.
    operation->SetAllowSceneActivation(false);
    for (int frame = 0; frame < 20; ++frame)
        GetPreloadManager().UpdatePreloading();
    EXPECT_FALSE(operation->IsDone()) << "held";

    // The request is left at its defaults, which ask for a single load: the log shows "before 0"
    // for it.
    SceneLoadRequest request;
    RuntimeScene* loaded = GetSceneManager().LoadScene("Assets/Scenes/level1.quarn", "level1", "sharedassets1.assets", GUID(), 1, request);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetLoadState(), RuntimeScene::kLoaded);
    EXPECT_EQ(pending->GetLoadState(), RuntimeScene::kUnloading) << "loaded first, then replaced by the single load";
    ASSERT_EQ(GetSceneManager().GetSceneCount(), 1u);
    EXPECT_EQ(GetSceneManager().GetSceneAt(0), loaded);
    // The held additive load (mode 1) is integrated first and the synchronous single load (mode 0)
    // after it. That order is why the pending scene ends as unloading: it was loaded in full and
    // then replaced.
    EXPECT_LT(IndexOfLogged("before 1"), IndexOfLogged("before 0"));
    EXPECT_NE(console.Text().find("Unloading "), std::string::npos) << "the single load's unused-asset unload ran too";
    operation->Release();
}

// A synchronous load after a Stop whose loading thread cannot be created used
// to wait for ever; its scene would then have stayed loading.
TEST_F(LoadSceneOperationTest, ASynchronousLoadWhoseLoadingThreadCannotBeCreatedAnswersNullAndLeavesNoSceneBehind)
{
    // Gives the scene count a value to return to, so that a scene left behind by the refused load
    // would show as one too many.
    ASSERT_NE(Load(1, kLoadSceneSingle), nullptr);
    // Stopping ends the loading thread, so the next load has to create a new one. Only then do the
    // refused thread creations matter.
    GetPreloadManager().Stop();
    const uint64_t scenes = GetSceneManager().GetSceneCount();

    RefuseTheNextTwentyThreadCreations();
    ScopedLogCapture log;
    SceneLoadRequest request;
    request.loadMode = kLoadSceneAdditive;
    RuntimeScene* loaded = GetSceneManager().LoadScene("Assets/Scenes/level2.quarn", "level2", "sharedassets2.assets", GUID(), 2, request);
    // The ordinary calls come back before the checks, because the last one loads the level again
    // and needs a real thread.
    ResetOsCalls();

    EXPECT_EQ(loaded, nullptr);
    // One creation was tried although twenty would have been refused: the load gives up at the
    // first refusal instead of trying again.
    EXPECT_EQ(CountThreadCreationCalls(), 1);
    EXPECT_EQ(log.CountContaining("The loading thread could not be started: the queued loads are cancelled"), 1u);
    EXPECT_EQ(GetSceneManager().GetSceneCount(), scenes);
    EXPECT_EQ(GetSceneManager().GetLoadingSceneCount(), 0u);
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    EXPECT_NE(Load(2, kLoadSceneAdditive), nullptr) << "with its thread, the same load succeeds";
}

// A level of 10,008 objects: 834 roots with three children each, every game
// object with its transform and a probe, each named after its place.
std::string SlicingLevelJson()
{
    // 834 roots with 3 children each are 834 x 4 = 3336 game objects; with a transform and a probe
    // for each, that makes 3336 x 3 = 10,008 objects. The test's expected counts follow from these
    // two constants.
    constexpr int kRoots = 834;
    constexpr int kChildren = 3;
    std::string text = "[";
    int64_t next = 1;
    int named = 0;
    // Writes one game object with its transform and probe, taking three local ids in a row from
    // "next". A parent transform of 0 means a root and leaves out m_Father; an empty child list
    // leaves out m_Children. Names follow the order of the calls, so the roots are "Object 0",
    // "Object 4" and so on.
    auto gameObject = [&](int64_t parentTransform, std::vector<int64_t> childTransforms) {
        const int64_t object = next;
        const int64_t transform = next + 1;
        const int64_t probe = next + 2;
        next += 3;
        std::string children;
        for (const int64_t child : childTransforms)
            children += std::string(children.empty() ? "" : ", ") + "{\"ref\": " + std::to_string(child) + "}";
        // The text starts as the single character "[", so a size above 1 means that a record is
        // already there and a comma is needed.
        text += std::string(text.size() > 1 ? ",\n" : "\n") + "{\"id\": " + std::to_string(object) +
                ", \"class\": \"GameObject\", \"fields\": {\"m_Component\": [{\"component\": {\"ref\": " + std::to_string(transform) +
                "}}, {\"component\": {\"ref\": " + std::to_string(probe) + "}}], \"m_Name\": \"Object " + std::to_string(named++) +
                "\", \"m_IsActive\": 1}},\n{\"id\": " + std::to_string(transform) + ", \"class\": \"Transform\", \"fields\": {\"m_GameObject\": {\"ref\": " +
                std::to_string(object) + "}" + (parentTransform ? ", \"m_Father\": {\"ref\": " + std::to_string(parentTransform) + "}" : "") +
                (children.empty() ? "" : ", \"m_Children\": [" + children + "]") + "}},\n{\"id\": " + std::to_string(probe) +
                ", \"class\": \"SceneLoadProbe\", \"fields\": {\"m_GameObject\": {\"ref\": " + std::to_string(object) + "}}}";
    };
    for (int root = 0; root < kRoots; ++root)
    {
        // Local ids are given in order: the root takes three, each child three after it.
        const int64_t rootTransform = next + 1;
        // The children's transforms are named before they are written. For the first root, next is
        // 1 and its transform is 2, so the children's transforms are 5, 8 and 11, which are the
        // second ids of the triples starting at 4, 7 and 10.
        std::vector<int64_t> childTransforms;
        for (int child = 0; child < kChildren; ++child)
            childTransforms.push_back(rootTransform + 2 + 3 * child + 1);
        // The root must be written before its children, directly after the ids were worked out:
        // each call moves "next" on by three, and another order would make the references point at
        // the wrong objects.
        gameObject(0, childTransforms);
        for (int child = 0; child < kChildren; ++child)
            gameObject(rootTransform, {});
    }
    return text + "\n]";
}

// The clock of the sliced load: it moves only by the probes' work.
std::atomic<uint64_t> gSlicingClock{0};
// 50 microseconds for each probe call. The steps are measured in this made-up time, so the result
// does not depend on the speed of the machine.
constexpr uint64_t kProbeWorkNs = 50000;

uint64_t ReadSlicingClock()
{
    return gSlicingClock.load();
}

void ChargeProbeWork()
{
    gSlicingClock.fetch_add(kProbeWorkNs);
}

class LoadSceneSlicingTest : public SceneLoadTest
{
protected:
    std::vector<std::pair<std::string, std::string>> ExtraLevels() const override { return {{"level4", SlicingLevelJson()}}; }
    // The system's clock is put back before the base class tears down, so the teardown does not
    // run on a clock that stands still.
    void TearDown() override
    {
        ResetOsCalls();
        SceneLoadTest::TearDown();
    }
};

TEST_F(LoadSceneSlicingTest, ASingleLoadOfTenThousandObjectsKeepsEachStepWithinTheBudgetAndTheWholeLoadsOrder)
{
    ScopedConsoleCapture console;
    // This first copy is only there to be replaced. The recorded load then both destroys and wakes
    // 3336 objects, as the sliced load will.
    Load(4, kLoadSceneSingle);
    gSceneLoadLog.clear();
    // Replacing one copy of the level by another at once: the order to keep.
    Load(4, kLoadSceneSingle);
    const std::vector<std::string> whole = gSceneLoadLog;
    ASSERT_EQ(CountLogged("awake Object "), 3336u);
    ASSERT_EQ(CountLogged("destroy Object "), 3336u);

    gSceneLoadLog.clear();
    LoadSceneOperation* operation = StartLoad(4, kLoadSceneSingle);
    ASSERT_TRUE(StepUntilPerformed(*operation));
    // The clock is swapped only after the read, so just the main-thread steps are measured.
    // Starting from the system's table keeps its other calls real.
    OsCalls calls = GetSystemOsCalls();
    calls.monotonicNanoseconds = &ReadSlicingClock;
    SetOsCalls(calls);
    gSceneLoadProbeWork = &ChargeProbeWork;
    // The budget is in milliseconds and the clock in nanoseconds; the cast comes first so that the
    // product is worked out in 64 bits.
    const uint64_t budgetNs = static_cast<uint64_t>(PreloadManager::GetIntegrationBudgetMs(PreloadManager::kLoadingThreadPriority)) * 1000000;
    uint64_t longestStepNs = 0;
    int frames = 0;
    // The limit on frames turns a load that never completes into a failed check below instead of
    // an endless loop.
    for (; frames < 100000 && !operation->IsDone(); ++frames)
    {
        const uint64_t before = GetTimeTicks();
        GetPreloadManager().UpdatePreloading();
        longestStepNs = std::max(longestStepNs, GetTimeTicks() - before);
    }
    gSceneLoadProbeWork = nullptr;
    ResetOsCalls();
    ASSERT_TRUE(operation->IsDone());
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();

    // A step can notice that its budget is spent only after the work that spent it. The extra
    // 1,000,000 ns allow for this, the work of 20 probe calls.
    EXPECT_LE(longestStepNs, budgetNs + 1000000);
    // 6,672 probe calls of 50 us are 334 ms of work: at least 80 frames.
    EXPECT_GE(frames, 80);
    EXPECT_EQ(gSceneLoadLog, whole) << "the sliced load destroys and wakes in the whole load's order";
}

// The scene load under test, and what its time-slice queue held when the
// level's read reached the probe (on the loading thread, nothing integrates then).
LoadSceneOperation* gFeedOperation = nullptr;
// Filled on the loading thread during the read and looked at by the test after the read has been
// performed.
std::vector<int32_t> gFeedQueuedAtProbe;
// Set: the probe also fills the instance-id queue to the end of its fourth
// block and makes the heap refuse the next one, so the sweep after the read
// has every push dropped.
bool gFeedFillsTheQueue = false;
// Owned by the test: made by the probe, deleted either in the test's body or in TearDown. It is
// set to null after each delete, so the second place does nothing when the first has run.
FailingHeapScope* gFeedFailingHeap = nullptr;

class FeedReadProbe : public NamedObject
{
public:
    FeedReadProbe(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static Type sType;
    static const Type* GetClassType() { return &sType; }
    const Type* GetType() const override { return &sType; }
    // Runs in the middle of the level's read, which lets the test see the queue before the sweep
    // that follows the file. It does nothing unless a test has named its operation.
    void AfterDataRead() override
    {
        NamedObject::AfterDataRead();
        if (!gFeedOperation)
            return;
        SingleProducerBlockQueue<int32_t>& ids = gFeedOperation->GetTimeSliceQueue().GetInstanceIDQueue();
        int32_t id = 0;
        while (ids.Peek(id))
        {
            gFeedQueuedAtProbe.push_back(id);
            ids.Pop();
        }
        // The ids taken out for the record are put back in the same order, so the load goes on as
        // if nobody had looked.
        for (const int32_t queued : gFeedQueuedAtProbe)
            gFeedOperation->GetTimeSliceQueue().AddInstanceID(queued);
        if (!gFeedFillsTheQueue)
            return;
        // Blocks double from 1024 entries: once the heap refuses a mebibyte,
        // the queue fills up to the end of a block of 131072 entries and
        // takes nothing more. Id 0 names no object.
        gFeedFailingHeap = new FailingHeapScope(1 << 20);
        // Pushes until the queue refuses. A block of 131072 four-byte ids takes 512 KiB and is
        // still granted; one of twice the size would need the refused mebibyte. The failing heap
        // stays in force after this method returns, because the sweep that must meet the full
        // queue comes later.
        while (ids.Push(0))
        {
        }
    }
};
Type FeedReadProbe::sType;

class LoadSceneFeedTest : public SceneLoadTest
{
protected:
    void RegisterTestClasses() override
    {
        SceneLoadTest::RegisterTestClasses();
        // Assets under the engine's class names of the feed's kinds: the
        // level's meshes (taken at their read, as its textures) and its
        // materials (left to the time slices by the scene's sort).
        RegisterSceneLoadClass<SceneLoadAsset<2>>(NamedObject::GetClassType(), "Mesh", 5871);
        RegisterSceneLoadClass<SceneLoadAsset<3>>(NamedObject::GetClassType(), "Material", 5872);
        RegisterSceneLoadClass<FeedReadProbe>(NamedObject::GetClassType(), "FeedReadProbe", 5873);
    }
    // The failing heap is removed before the base class tears down, so that large allocations work
    // again even if a test ended early.
    void TearDown() override
    {
        gFeedOperation = nullptr;
        gFeedQueuedAtProbe.clear();
        gFeedFillsTheQueue = false;
        delete gFeedFailingHeap;
        gFeedFailingHeap = nullptr;
        SceneLoadTest::TearDown();
    }
    std::vector<std::pair<std::string, std::string>> ExtraLevels() const override
    {
        // One object of each kind the tests tell apart: a texture, a mesh, a material and a plain
        // asset. The probe comes last, so the others have been read when it looks at the queue.
        return {{"level5", R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}], "m_Name": "Planet", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "SceneLoadProbe", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 4, "class": "Texture", "fields": {"m_Name": "surface"}},
    {"id": 5, "class": "Mesh", "fields": {"m_Name": "rock"}},
    {"id": 6, "class": "Material", "fields": {"m_Name": "rocky"}},
    {"id": 7, "class": "SceneLoadAsset", "fields": {"m_Name": "plain"}},
    {"id": 8, "class": "FeedReadProbe", "fields": {"m_Name": "probe"}}
])"}};
    }
};

TEST_F(LoadSceneFeedTest, TheLevelsTexturesMeshesAndMaterialsWakeInTheTimeSlicesBeforeTheScene)
{
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation = StartLoad(5, kLoadSceneAdditive, &scene);
    ASSERT_NE(operation, nullptr);
    gFeedOperation = operation;
    ASSERT_TRUE(StepUntilPerformed(*operation));
    // The texture and the mesh were queued as they were read, before the
    // sweep after the file; the material waits for that sweep.
    std::vector<std::string> queued;
    // The ids are turned into names because the instance ids depend on the block the load was
    // given. An id without a loaded object shows as "?" and fails the comparison.
    for (const int32_t id : gFeedQueuedAtProbe)
    {
        const Object* object = GetPersistentManager().FindLoadedObject(id);
        queued.push_back(object ? object->GetName() : "?");
    }
    EXPECT_EQ(queued, (std::vector<std::string>{"surface", "rock"}));
    EXPECT_EQ(CountLogged("awake "), 0u) << "nothing woken on the loading thread";
    ASSERT_TRUE(RunFramesUntilDone(*operation));
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    const int32_t sceneAwake = IndexOfLogged("before " + std::to_string(kLoadSceneAdditive));
    // Without this check, an absent entry would give -1 and the "after the scene" comparisons
    // further down would pass for no reason.
    ASSERT_GE(sceneAwake, 0);
    for (const char* asset : {"awake surface 3", "awake rock 3", "awake rocky 3"})
    {
        const int32_t woke = IndexOfLogged(asset);
        EXPECT_GE(woke, 0) << asset;
        EXPECT_LT(woke, sceneAwake) << asset;
    }
    EXPECT_GT(IndexOfLogged("awake plain 3"), sceneAwake) << "an asset of no such kind wakes with the scene";
    EXPECT_GT(IndexOfLogged("awake Planet 3"), sceneAwake);
    operation->Release();
}
TEST_F(LoadSceneFeedTest, AMaterialTheFullQueueRefusesAfterTheReadStillWakesBeforeTheScene)
{
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation = StartLoad(5, kLoadSceneAdditive, &scene);
    ASSERT_NE(operation, nullptr);
    gFeedOperation = operation;
    gFeedFillsTheQueue = true;
    {
        // The capture covers only the read, so its first entry is the one about the refused block.
        ScopedLogCapture log;
        ASSERT_TRUE(StepUntilPerformed(*operation));
        // The heap works again before the frames run, so the refusal is limited to the read and
        // the integration can allocate as usual.
        delete gFeedFailingHeap;
        gFeedFailingHeap = nullptr;
        ASSERT_GE(log.Count(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the text.
        EXPECT_EQ(log.Entry(0).message.rfind("The time-sliced awake queue of instance ids could not allocate a block", 0), 0u);
    }
    ASSERT_TRUE(RunFramesUntilDone(*operation));
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    const int32_t sceneAwake = IndexOfLogged("before " + std::to_string(kLoadSceneAdditive));
    ASSERT_GE(sceneAwake, 0);
    // The material is the object to watch, since it is queued by the sweep after the file, when
    // the queue is already full. It still has to wake in time, before the scene's own objects.
    const int32_t material = IndexOfLogged("awake rocky 3");
    EXPECT_GE(material, 0) << "the refused push loses no object";
    EXPECT_LT(material, sceneAwake);
    operation->Release();
}
} // namespace
