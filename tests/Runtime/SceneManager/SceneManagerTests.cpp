#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Misc/GameObjectAddComponent.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
std::vector<std::string> gSceneEvents;

Type gActivationProbeType;
// Counts how often its game object is switched off and on.
class SceneActivationProbe : public Component
{
public:
    SceneActivationProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gActivationProbeType; }
    const Type* GetType() const override { return &gActivationProbeType; }
    void Deactivate(int32_t) override { gSceneEvents.push_back("off"); }
    void AwakeFromLoad(int32_t mode) override
    {
        if (mode == kAwakeFromLoadActivation)
            gSceneEvents.push_back("on");
    }
};

// A physics module that hands out scenes 7, 8, ... and records their release.
class RecordingPhysics : public IPhysics
{
public:
    int32_t CreatePhysicsScene() override { return m_Next++; }
    void DestroyPhysicsScene(int32_t handle) override { gSceneEvents.push_back("destroy physics " + std::to_string(handle)); }
    int32_t GetDefaultPhysicsSceneHandle() override { return 0; }

private:
    int32_t m_Next = 7;
};

std::string HandleName(const RuntimeScene* scene)
{
    return scene ? scene->GetName().c_str() : "null";
}

void RecordUnloaded(RuntimeScene* scene)
{
    gSceneEvents.push_back("unloaded " + HandleName(scene));
}
void RecordActiveChanged(RuntimeScene* previous, RuntimeScene* now)
{
    gSceneEvents.push_back("active " + HandleName(previous) + " " + HandleName(now));
}
void RecordMerged(RuntimeScene* source, RuntimeScene* destination)
{
    gSceneEvents.push_back("merged " + HandleName(source) + " " + HandleName(destination));
}
void RecordChangedScene(GameObject& gameObject, RuntimeScene* previous)
{
    gSceneEvents.push_back(std::string("moved ") + gameObject.GetName() + " from " + HandleName(previous));
}

class SceneManagerTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc =
            MakeTypeRegistration(&gActivationProbeType, Component::GetClassType(), "SceneActivationProbe", "", 5860, sizeof(SceneActivationProbe), false);
        desc.init.factory = &ProduceObjectOfClass<SceneActivationProbe>;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gSceneEvents.clear();
        GlobalCallbacks& callbacks = GlobalCallbacks::Get();
        callbacks.sceneUnloaded.Register(&RecordUnloaded);
        callbacks.activeSceneChanged.Register(&RecordActiveChanged);
        callbacks.scenesMerged.Register(&RecordMerged);
        callbacks.gameObjectChangedScene.Register(&RecordChangedScene);
    }
    void TearDown() override
    {
        GlobalCallbacks& callbacks = GlobalCallbacks::Get();
        callbacks.sceneUnloaded.Unregister(&RecordUnloaded);
        callbacks.activeSceneChanged.Unregister(&RecordActiveChanged);
        callbacks.scenesMerged.Unregister(&RecordMerged);
        callbacks.gameObjectChangedScene.Unregister(&RecordChangedScene);
        SetIPhysics(nullptr);
        DestroyPreloadManager();
        ObjectModelTest::TearDown();
    }

    // A loaded scene named after its path.
    RuntimeScene* MakeScene(const char* path, uint32_t physicsFlags = 0)
    {
        RuntimeScene* scene = GetSceneManager().CreateScene(physicsFlags);
        scene->SetPath(path);
        return scene;
    }
    // A root game object with a transform in the scene.
    GameObject* MakeRoot(RuntimeScene* scene, const char* name)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", "SceneActivationProbe", nullptr);
        Transform* transform = gameObject->GetTransformPtr();
        SceneRootNode& node = transform->GetSceneRootNode();
        RuntimeScene::RemoveRoot(node);
        scene->AddRoot(*transform, node);
        return gameObject;
    }
};

// The list only stores its owners; these never become objects.
alignas(Transform) unsigned char gOwnerStorage[2][sizeof(Transform)];

Transform* FakeOwner(int index)
{
    return reinterpret_cast<Transform*>(gOwnerStorage[index]);
}

TEST_F(SceneManagerTest, RecordsTakeFreshHandlesAndAppendTheirRoots)
{
    RuntimeSceneManager& manager = GetSceneManager();
    RuntimeScene* scene = MakeScene("Assets/Scenes/level2.quarn");
    EXPECT_EQ(scene->GetName(), "level2");
    EXPECT_LT(scene->GetHandle(), 0);
    EXPECT_EQ(scene->GetHandle() % 2, 0);
    EXPECT_NE(scene->GetHandle(), NewRegisteredObject<GameObject>()->GetInstanceID());
    EXPECT_EQ(scene->GetSceneMask(), 1ull << 63);
    EXPECT_EQ(scene->GetPhysicsSceneHandle(), 0);
    EXPECT_EQ(scene->GetBuildIndex(), -1);
    EXPECT_EQ(manager.GetSceneByHandle(scene->GetHandle()), scene);

    SceneRootNode first;
    SceneRootNode second;
    scene->AddRoot(*FakeOwner(0), first);
    scene->AddRoot(*FakeOwner(1), second);
    scene->AddRoot(*FakeOwner(0), first);
    ASSERT_EQ(scene->GetRootCount(), 2u);
    EXPECT_EQ(scene->GetRootAt(0), FakeOwner(0));
    EXPECT_EQ(scene->GetRootAt(1), FakeOwner(1));
    EXPECT_EQ(first.scene, scene);
    RuntimeScene::RemoveRoot(second);
    EXPECT_FALSE(second.IsLinked());
    EXPECT_EQ(second.scene, nullptr);
    RuntimeScene::RemoveRoot(second);
    // A scene that goes leaves its roots unlinked.
    manager.RemoveScene(scene);
    EXPECT_FALSE(first.IsLinked());

    const RuntimeScene& keep = manager.GetDontDestroyOnLoadScene();
    EXPECT_EQ(keep.GetName(), "DontDestroyOnLoad");
    EXPECT_EQ(keep.GetBuildIndex(), -1);
    EXPECT_EQ(keep.GetLoadState(), RuntimeScene::kLoaded);
    EXPECT_EQ(manager.GetSceneByHandle(keep.GetHandle()), nullptr) << "never in the scene list";
}

TEST_F(SceneManagerTest, TheActiveSceneElseTheIntegratingOneWithoutFallingBackToTheLast)
{
    RuntimeSceneManager& manager = GetSceneManager();
    RuntimeScene* a = MakeScene("a");
    RuntimeScene* b = MakeScene("b");
    EXPECT_EQ(manager.GetActiveSceneOrLoading(), nullptr);
    manager.PushIntegratingScene(a);
    manager.PushIntegratingScene(b);
    EXPECT_EQ(manager.GetActiveSceneOrLoading(), b);
    manager.PopIntegratingScene();
    EXPECT_EQ(manager.GetActiveSceneOrLoading(), a);
    manager.PopIntegratingScene();
    EXPECT_TRUE(manager.SetActiveScene(a));
    EXPECT_FALSE(manager.SetActiveScene(a));
    b->SetLoadState(RuntimeScene::kLoading);
    EXPECT_FALSE(manager.SetActiveScene(b));
    EXPECT_EQ(manager.GetActiveSceneOrLoading(), a);
    EXPECT_EQ(gSceneEvents, (std::vector<std::string>{"active null a"}));
}

TEST(SceneLoadInfo, NamesAndBuildIndicesResolveToTheirFiles)
{
    StartObjectModelForTests();
    BuildSettings* settings = NewRegisteredObject<BuildSettings>();
    for (const char* path : {"Assets/Scenes/level0.quarn", "Assets/Scenes/level1.quarn", "Assets/Scenes/level2.quarn", "Assets/Scenes/level3.quarn"})
        settings->GetScenesForEditing().push_back(core::string(path));
    SetManagerAtIndex(kManagerBuildSettings, settings);
    struct Case
    {
        const char* name;
        int32_t buildIndex;
        bool found;
        int32_t index;
        const char* level;
        const char* shared;
    };
    const Case cases[] = {
        {"Level2", -1, true, 2, "level2", "sharedassets2.assets"},
        {"Scenes/Level2", -1, true, 2, "level2", "sharedassets2.assets"},
        {"", 3, true, 3, "level3", "sharedassets3.assets"},
        {"Missing", -1, false, -1, "", ""},
        {"", 4, false, -1, "", ""},
        {"", -1, false, -1, "", ""},
        {"", -5, false, -1, "", ""},
    };
    for (const Case& c : cases)
    {
        SceneLoadInfo info;
        EXPECT_EQ(GetSceneLoadInfo(c.name, c.buildIndex, info), c.found) << c.name << " " << c.buildIndex;
        EXPECT_EQ(info.buildIndex, c.index) << c.name << " " << c.buildIndex;
        EXPECT_EQ(info.levelFile, c.level) << c.name << " " << c.buildIndex;
        EXPECT_EQ(info.sharedAssetsFile, c.shared) << c.name << " " << c.buildIndex;
    }
    SceneLoadInfo level2;
    ASSERT_TRUE(GetSceneLoadInfo("Level2", -1, level2));
    EXPECT_EQ(level2.path, "Assets/Scenes/level2.quarn");

    struct Refusal
    {
        const char* name;
        int32_t buildIndex;
        const char* message;
    };
    const Refusal refusals[] = {
        {"", 4, "Scene with build index: 4 couldn't be loaded because it has not been added to the build settings.\nTo add a scene to "
                "the build settings use the menu File->Build Settings..."},
        {"Missing", -1, "Scene 'Missing' couldn't be loaded because it has not been added to the build settings or the AssetBundle has "
                        "not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
    };
    for (const Refusal& r : refusals)
    {
        ScopedLogCapture capture;
        EXPECT_EQ(LoadSceneAsyncByNameOrIndex(r.name, r.buildIndex, false, 0, false), nullptr);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, r.message);
        EXPECT_EQ(GetSceneManager().GetSceneCount(), 0u) << "nothing started";
    }
    EXPECT_EQ(GetPreloadManagerPtr(), nullptr);
    StopObjectModelForTests();
}

TEST_F(SceneManagerTest, UnloadingRefusesWhatItMustAndTidiesTheRest)
{
    RuntimeSceneManager& manager = GetSceneManager();
    RuntimeScene* only = MakeScene("Assets/only.quarn");
    ASSERT_TRUE(manager.SetActiveScene(only));
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(manager.UnloadScene(only, 0));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Unloading the last loaded scene Assets/only.quarn(build index: -1), is not supported. Please "
                                            "use SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.");
        EXPECT_EQ(only->GetLoadState(), RuntimeScene::kLoaded);
    }
    RuntimeScene* loading = MakeScene("loading");
    loading->SetLoadState(RuntimeScene::kLoading);
    RuntimeScene* unloading = MakeScene("unloading");
    unloading->SetLoadState(RuntimeScene::kUnloading);
    RuntimeScene* notLoaded = MakeScene("never");
    notLoaded->SetLoadState(RuntimeScene::kNotLoaded);
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(manager.UnloadScene(loading, 0));
        EXPECT_FALSE(manager.UnloadScene(unloading, 0));
        EXPECT_FALSE(manager.UnloadScene(&manager.GetDontDestroyOnLoadScene(), 0)) << "not in the list";
        EXPECT_EQ(capture.Count(), 0u);
    }
    EXPECT_TRUE(manager.UnloadScene(notLoaded, 0));
    EXPECT_EQ(manager.GetSceneCount(), 3u);

    // The active scene goes: the next loaded one takes over, its roots and
    // (with flag 1) its own objects are destroyed, its managers too.
    RuntimeScene* other = MakeScene("other");
    GameObject* root = MakeRoot(only, "root");
    GameObject* owned = NewRegisteredObject<GameObject>();
    only->GetLoadedObjects().push_back(owned->GetInstanceID());
    Object* manager20 = only->GetLevelGameManager(20);
    const int32_t rootID = root->GetInstanceID();
    const int32_t ownedID = owned->GetInstanceID();
    gSceneEvents.clear();
    only->Retain();
    EXPECT_TRUE(manager.UnloadScene(only, 1));
    EXPECT_EQ(manager.GetActiveScene(), other);
    EXPECT_EQ(Object::IDToPointer(rootID), nullptr);
    EXPECT_EQ(Object::IDToPointer(ownedID), nullptr);
    EXPECT_EQ(manager20, nullptr) << "no manager classes are registered here";
    EXPECT_EQ(only->GetLoadState(), RuntimeScene::kNotLoaded);
    EXPECT_EQ(manager.GetSceneByHandle(only->GetHandle()), nullptr);
    EXPECT_EQ(gSceneEvents, (std::vector<std::string>{"active only other", "off", "unloaded only"}));
    only->Release();
}

TEST_F(SceneManagerTest, MergingMovesTheRootsInOrderAndUnloadsTheSource)
{
    RuntimeSceneManager& manager = GetSceneManager();
    RuntimeScene* source = MakeScene("source");
    RuntimeScene* destination = MakeScene("destination");
    MakeRoot(destination, "kept");
    GameObject* first = MakeRoot(source, "first");
    GameObject* second = MakeRoot(source, "second");
    gSceneEvents.clear();
    manager.MergeScenes(destination, destination);
    EXPECT_TRUE(gSceneEvents.empty());
    manager.MergeScenes(source, destination);
    ASSERT_EQ(destination->GetRootCount(), 3u);
    EXPECT_EQ(destination->GetRootAt(1), first->GetTransformPtr());
    EXPECT_EQ(destination->GetRootAt(2), second->GetTransformPtr());
    EXPECT_EQ(second->GetTransformPtr()->GetScene(), destination);
    EXPECT_EQ(gSceneEvents, (std::vector<std::string>{"moved first from source", "moved second from source", "merged source destination",
                                                      "unloaded source"}));
    EXPECT_EQ(manager.GetSceneCount(), 1u);
}

TEST_F(SceneManagerTest, DontDestroyOnLoadTakesRootsOnly)
{
    RuntimeSceneManager& manager = GetSceneManager();
    RuntimeScene* scene = MakeScene("scene");
    GameObject* root = MakeRoot(scene, "root");
    GameObject* child = MakeRoot(scene, "child");
    child->GetTransformPtr()->SetParent(root->GetTransformPtr());
    GameObject* bare = NewRegisteredObject<GameObject>();
    gSceneEvents.clear();
    ScopedLogCapture capture;
    EXPECT_FALSE(manager.DontDestroyOnLoad(NewRegisteredObject<BuildSettings>()));
    EXPECT_FALSE(manager.DontDestroyOnLoad(nullptr));
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_FALSE(manager.DontDestroyOnLoad(child));
    EXPECT_FALSE(manager.DontDestroyOnLoad(bare));
    EXPECT_EQ(capture.CountContaining("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects."), 2u);
    // A component stands for its game object; twice is harmless.
    EXPECT_TRUE(manager.DontDestroyOnLoad(root->GetTransformPtr()));
    EXPECT_TRUE(manager.DontDestroyOnLoad(root));
    EXPECT_EQ(root->GetTransformPtr()->GetScene(), &manager.GetDontDestroyOnLoadScene());
    EXPECT_EQ(child->GetTransformPtr()->GetScene(), &manager.GetDontDestroyOnLoadScene());
    EXPECT_EQ(scene->GetRootCount(), 0u);
    EXPECT_EQ(gSceneEvents, (std::vector<std::string>{"moved root from scene"}));
    dynamic_array<int32_t> kept(kMemTempAlloc);
    manager.CollectDontDestroyOnLoadObjects(kept);
    EXPECT_EQ(kept.size(), 6u) << "both game objects with their transforms and probes";
}

TEST_F(SceneManagerTest, AnActiveObjectMovedToAnotherPhysicsSceneIsSwitchedOffAndOnOnce)
{
    RecordingPhysics physics;
    SetIPhysics(&physics);
    RuntimeSceneManager& manager = GetSceneManager();
    RuntimeScene* plain = MakeScene("plain");
    RuntimeScene* own = MakeScene("own", kLocalPhysics3D);
    EXPECT_EQ(own->GetPhysicsSceneHandle(), 7);
    GameObject* mover = MakeRoot(plain, "mover");
    GameObject* asleep = MakeRoot(plain, "asleep");
    asleep->SetSelfActive(false);
    MakeRoot(own, "resident");
    gSceneEvents.clear();
    manager.MergeScenes(plain, own);
    EXPECT_EQ(gSceneEvents, (std::vector<std::string>{"moved mover from plain", "off", "on", "moved asleep from plain", "merged plain own",
                                                      "unloaded plain"}));
    EXPECT_EQ(mover->GetTransformPtr()->GetScene(), own);
    gSceneEvents.clear();
    // Into the DontDestroyOnLoad scene (default physics): once more.
    EXPECT_TRUE(manager.DontDestroyOnLoad(mover));
    EXPECT_EQ(gSceneEvents, (std::vector<std::string>{"moved mover from own", "off", "on"}));
    gSceneEvents.clear();
    EXPECT_TRUE(manager.RemoveScene(own));
    EXPECT_EQ(gSceneEvents, (std::vector<std::string>{"destroy physics 7"}));
}

TEST_F(SceneManagerTest, TheSingleModeUnloadKeepsOnlyTheScenesStillLoading)
{
    RuntimeSceneManager& manager = GetSceneManager();
    RuntimeScene* first = MakeScene("first");
    RuntimeScene* second = MakeScene("second");
    RuntimeScene* loading = MakeScene("loading");
    loading->SetLoadState(RuntimeScene::kLoading);
    ASSERT_TRUE(manager.SetActiveScene(first));
    first->Retain();
    MakeRoot(first, "root");
    gSceneEvents.clear();
    manager.CompleteSingleModeUnload();
    EXPECT_EQ(gSceneEvents, (std::vector<std::string>{"unloaded first", "unloaded second"}));
    ASSERT_EQ(manager.GetSceneCount(), 1u);
    EXPECT_EQ(manager.GetSceneAt(0), loading);
    EXPECT_EQ(manager.GetActiveScene(), nullptr);
    EXPECT_EQ(first->GetRootCount(), 0u) << "the roots left are detached";
    EXPECT_EQ(first->GetLoadState(), RuntimeScene::kUnloading);
    first->Release();
    (void)second;
}

TEST_F(SceneManagerTest, TheHandlersComeAndGoWithTheManager)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    const uint32_t unloaded = callbacks.sceneUnloaded.GetCount();
    const uint32_t collect = callbacks.collectUsedObjectsForUnload.GetCount();
    // With the manager's: the test's own listener and other systems' (reflection probes empty their pools).
    const uint32_t activeChanged = callbacks.activeSceneChanged.GetCount();
    {
        RuntimeSceneManager another;
        EXPECT_EQ(callbacks.sceneUnloaded.GetCount(), unloaded) << "registered once";
    }
    EXPECT_EQ(callbacks.sceneUnloaded.GetCount(), unloaded - 1);
    EXPECT_EQ(callbacks.activeSceneChanged.GetCount(), activeChanged - 1) << "only the manager's listener goes";
    EXPECT_EQ(callbacks.collectUsedObjectsForUnload.GetCount(), collect - 1);
    ResetSceneManagerForTests();
    EXPECT_EQ(callbacks.sceneUnloaded.GetCount(), unloaded);
}
} // namespace
