/*
 * Builds a small set of levels and asset files from JSON and runs scene loads over them, with the
 * order of events kept in one global log. RegisterTestClasses supplies types for the class names
 * in the JSON; SetUp builds and installs the content, puts a persistent manager in place and hooks
 * the scene callbacks. StartLoad then queues a load, which Load completes in one wait and
 * RunFramesUntilDone frame by frame. Meanwhile the probes, managers and callbacks append to the
 * log that CountLogged searches. TearDown takes the pieces apart in an order that matters, because
 * they use one another.
 */
#include "tests/Runtime/PreloadManager/SceneLoadTestSupport.h"
#include <cstdio>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerInitEngine.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

// Global because the scene callbacks and the message handler are plain functions without captures.
// SetUp clears it, so entries are still there after a test's TearDown.
std::vector<std::string> gSceneLoadLog;
// Extra work a test can have done inside a probe's wake or destruction. TearDown sets it back to
// null, so it does not run in a later test.
void (*gSceneLoadProbeWork)() = nullptr;

namespace
{
// An object's name, a component's that of its game object.
std::string NameOf(const Object& object)
{
    // Used when the object is no component, or is a component without a game object. A null name
    // becomes an empty string, since std::string cannot be built from null.
    const char* name = object.GetName();
    if (object.Is<Component>() && static_cast<const Component&>(object).GetGameObjectPtr())
        name = static_cast<const Component&>(object).GetGameObject().GetName();
    return name ? name : "";
}

void LogAwake(const Object& object, int32_t mode)
{
    gSceneLoadLog.push_back("awake " + NameOf(object) + " " + std::to_string(mode));
}

Type gSceneLoadProbeType;
// Logs its game object's name with every wake and hears the level message;
// resolves its target right after its read, as script components resolve
// their scripts, and logs "resolved <name>".
class SceneLoadProbe : public Component
{
public:
    SceneLoadProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gSceneLoadProbeType; }
    const Type* GetType() const override { return &gSceneLoadProbeType; }
    void AwakeFromLoad(int32_t mode) override
    {
        Component::AwakeFromLoad(mode);
        LogAwake(*this, mode);
        // Runs after the wake has been logged, so whatever the work logs comes behind the "awake"
        // entry of the probe that called it.
        if (gSceneLoadProbeWork)
            gSceneLoadProbeWork();
    }
    void WillDestroyComponent() override
    {
        gSceneLoadLog.push_back("destroy " + NameOf(*this));
        if (gSceneLoadProbeWork)
            gSceneLoadProbeWork();
    }
    void AfterDataRead() override
    {
        Component::AfterDataRead();
        // An ID of 0 means that no target is set, as for the probes of level1 and level2, which
        // log nothing here. The probe of level3 has one and is expected to log "resolved target".
        if (m_Target.GetInstanceID() == 0)
            return;
        // The target may be stored behind the probe in the same file and not be read yet, so
        // resolving it here tests a load within a load. One that cannot be found, or has no name,
        // is logged as "resolved nothing".
        const Object* target = m_Target.Resolve();
        const char* name = target ? target->GetName() : nullptr;
        gSceneLoadLog.push_back(std::string("resolved ") + (name ? name : "nothing"));
    }
    // One template describes the fields for reading, writing, remapping and type trees alike, so
    // they agree on the order: the base class's fields first, then m_Target.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_Target, "m_Target");
    }
    PPtr<Object> m_Target;
    void VirtualTransfer(BinaryWriteTransfer& transfer) override { Transfer(transfer); }
    void VirtualTransfer(BinaryReadTransfer& transfer) override { Transfer(transfer); }
    void VirtualTransfer(PPtrRemapTransfer& transfer) override { Transfer(transfer); }
    // Building a type tree and reading by one both need a named root around the fields, so these
    // two enter through TransferRoot, which then calls Transfer. The name is the one the class is
    // registered under.
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override { transfer.TransferRoot(*this, "SceneLoadProbe"); }
    void VirtualTransfer(SafeBinaryRead& transfer) override { transfer.TransferRoot(*this, "SceneLoadProbe"); }
};

// Runs as the type's class initialisation, set in RegisterTestClasses. The handler logs the
// message's integer, so a level message carrying 1 gives "level 1".
void RegisterProbeHandlers()
{
    GetMessageHandler().RegisterMessageCallback(
        &gSceneLoadProbeType, kOnLevelWasLoaded,
        [](Object*, int32_t, MessageData& data) { gSceneLoadLog.push_back("level " + std::to_string(static_cast<int32_t>(data.value))); },
        GetMessageParameterType(kMessageParameterInt));
}

// One class per level-manager slot, under the slot's class name.
template <int Slot>
class SceneLoadLevelManager : public LevelGameManager
{
public:
    SceneLoadLevelManager(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    // A static member of a template exists once per instantiation, so each slot number yields a
    // Type of its own and can be registered under a different class name.
    static Type sType;
    static const Type* GetClassType() { return &sType; }
    const Type* GetType() const override { return &sType; }
    void AwakeFromLoad(int32_t mode) override { LogAwake(*this, mode); }
};
template <int Slot>
Type SceneLoadLevelManager<Slot>::sType;

// Global managers: one stored in a level (it must be left out), and the physics manager of slot 9.
template <int Kind>
class SceneLoadGlobalManager : public GlobalGameManager
{
public:
    SceneLoadGlobalManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    static Type sType;
    static const Type* GetClassType() { return &sType; }
    const Type* GetType() const override { return &sType; }
    // Logs the class name rather than an object name, which tells the two kinds apart: a wake of
    // kind 1 begins with "awake PhysicsManager".
    void AwakeFromLoad(int32_t mode) override { gSceneLoadLog.push_back(std::string("awake ") + sType.GetName() + " " + std::to_string(mode)); }
};
template <int Kind>
Type SceneLoadGlobalManager<Kind>::sType;

void LogBeforeAwake(RuntimeScene*, AwakeFromLoadQueue&, int32_t mode)
{
    gSceneLoadLog.push_back("before " + std::to_string(mode));
}
void LogAfterAwake(RuntimeScene*, AwakeFromLoadQueue&, int32_t mode)
{
    gSceneLoadLog.push_back("after " + std::to_string(mode));
}
void LogPostLoad()
{
    gSceneLoadLog.push_back("post load");
}
void LogDidLoad()
{
    gSceneLoadLog.push_back("did load");
}

// level1 (build scene 1): a root with a child, a duplicate render-settings
// manager, an asset of its own, a texture and a global manager that a level
// must not load; its shared assets preload one asset of extra.assets.
// level2: one root and nothing shared; level0, the player's first scene, is
// the same. level3: a probe whose target, an asset, is stored after it.
const char* const kSceneLoadManifest = R"({"files": [
    {"name": "globalgamemanagers"},
    {"name": "level1", "source": "level1.json"},
    {"name": "sharedassets1.assets", "source": "shared1.json"},
    {"name": "extra.assets", "source": "extra.json"},
    {"name": "level2", "source": "level2.json"},
    {"name": "level3", "source": "level3.json"},
    {"name": "level0", "source": "level2.json"}]})";
// Parent and child refer to each other, m_Children of 2 to 10 and m_Father of 10 to 2, so a change
// to one needs the other. Objects 4 and 5 are the duplicate managers, and 8 is the global manager
// to be left out.
const char* const kLevel1 = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}], "m_Name": "Root", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_Children": [{"ref": 10}]}},
    {"id": 3, "class": "SceneLoadProbe", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 4, "class": "RenderSettings"},
    {"id": 5, "class": "RenderSettings"},
    {"id": 6, "class": "SceneLoadAsset", "fields": {"m_Name": "owned"}},
    {"id": 7, "class": "Texture", "fields": {"m_Name": "texture"}},
    {"id": 8, "class": "SceneLoadGlobalManager"},
    {"id": 9, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 10}}], "m_Name": "Child", "m_IsActive": 1}},
    {"id": 10, "class": "Transform", "fields": {"m_GameObject": {"ref": 9}, "m_Father": {"ref": 2}}}
])";
// The preload list names object 1 of extra.assets, "preloaded". The asset "shared" is in this file
// but not in the list.
const char* const kShared1 = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"file": "extra.assets", "ref": 1}]}},
    {"id": 2, "class": "SceneLoadAsset", "fields": {"m_Name": "shared"}}
])";
// The second asset is mentioned in no preload list, so a test can tell loading the listed asset
// from loading the whole file.
const char* const kExtra = R"([
    {"id": 1, "class": "SceneLoadAsset", "fields": {"m_Name": "preloaded"}},
    {"id": 2, "class": "SceneLoadAsset", "fields": {"m_Name": "unlisted"}}
])";
// The manifest uses this text for both level2 and level0, so an edit changes both scenes.
const char* const kLevel2 = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}], "m_Name": "Second", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "SceneLoadProbe", "fields": {"m_GameObject": {"ref": 1}}}
])";
// The probe, object 3, points at object 4. Keep the asset behind it: in the other order it could
// be loaded already when the probe resolves it, and the case would be lost.
const char* const kLevel3 = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}], "m_Name": "Referrer", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "SceneLoadProbe", "fields": {"m_GameObject": {"ref": 1}, "m_Target": {"ref": 4}}},
    {"id": 4, "class": "SceneLoadAsset", "fields": {"m_Name": "target"}}
])";
} // namespace

void SceneLoadTest::RegisterTestClasses()
{
    // Registered by hand because the probe also needs a class initialiser for its message handler;
    // the classes below go through the shared helper.
    TypeRegistrationDesc probe =
        MakeTypeRegistration(&gSceneLoadProbeType, Component::GetClassType(), "SceneLoadProbe", "", 5840, sizeof(SceneLoadProbe), false);
    probe.init.factory = &ProduceObjectOfClass<SceneLoadProbe>;
    probe.initializeClass = &RegisterProbeHandlers;
    RegisterRuntimeType(probe);
    const Type* level = LevelGameManager::GetClassType();
    // The names must match the "class" entries of the JSON, and the type numbers 5840 to 5848 must
    // stay distinct. "RenderSettings" is the one of these four that level1 stores.
    RegisterSceneLoadClass<SceneLoadLevelManager<20>>(level, "OcclusionCullingSettings", 5841);
    RegisterSceneLoadClass<SceneLoadLevelManager<21>>(level, "RenderSettings", 5842);
    RegisterSceneLoadClass<SceneLoadLevelManager<22>>(level, "LightmapSettings", 5843);
    RegisterSceneLoadClass<SceneLoadLevelManager<23>>(level, "NavMeshSettings", 5844);
    // A named asset of the levels and the shared files, and a class named as
    // the engine's textures so that it takes the time-sliced road.
    RegisterSceneLoadClass<SceneLoadAsset<0>>(NamedObject::GetClassType(), "SceneLoadAsset", 5845);
    RegisterSceneLoadClass<SceneLoadAsset<1>>(NamedObject::GetClassType(), "Texture", 5846);
    // Two instantiations of one template: the first is the manager stored in level1, the second
    // takes the physics manager's class name and is stored in none of the levels here.
    RegisterSceneLoadClass<SceneLoadGlobalManager<0>>(GlobalGameManager::GetClassType(), "SceneLoadGlobalManager", 5847);
    RegisterSceneLoadClass<SceneLoadGlobalManager<1>>(GlobalGameManager::GetClassType(), "PhysicsManager", 5848);
}

void SceneLoadTest::SetUp()
{
    ObjectModelTest::SetUp();
    gSceneLoadLog.clear();
    // The preload manager, with its loading thread, goes before the file system is replaced, so no
    // load can be reading from the old one.
    DestroyPreloadManager();
    DestroyFileSystem();
    CreateFileSystem();
    std::string manifest = kSceneLoadManifest;
    std::vector<std::pair<std::string, std::string>> sources = {
        {"level1.json", kLevel1}, {"shared1.json", kShared1}, {"extra.json", kExtra}, {"level2.json", kLevel2}, {"level3.json", kLevel3}};
    for (const auto& [name, text] : ExtraLevels())
    {
        // The last ']' closes the manifest's file list, so the entry lands behind level0. A level
        // called "level4" adds the name "level4" with the source "level4.json". The name is pasted
        // in unescaped, so it must hold no quote or backslash.
        manifest.insert(manifest.rfind(']'), ",\n    {\"name\": \"" + name + "\", \"source\": \"" + name + ".json\"}");
        sources.emplace_back(name + ".json", text);
    }
    ContentError error;
    ASSERT_TRUE(m_Folder.Build(manifest, sources, 3, m_Result, error)) << error.ToString();
    std::string installError;
    ASSERT_TRUE(m_Folder.InstallData(m_Result, installError)) << installError;
    m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    // The global gets a plain pointer and the fixture keeps ownership, so TearDown has to clear
    // the global before it frees the manager.
    SetPersistentManager(m_Manager.get());
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedBeforeAwake.Register(&LogBeforeAwake);
    callbacks.sceneLoadedAfterAwake.Register(&LogAfterAwake);
    callbacks.postLoadScene.Register(&LogPostLoad);
    callbacks.didLoadScene.Register(&LogDidLoad);
}

void SceneLoadTest::TearDown()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedBeforeAwake.Unregister(&LogBeforeAwake);
    callbacks.sceneLoadedAfterAwake.Unregister(&LogAfterAwake);
    callbacks.postLoadScene.Unregister(&LogPostLoad);
    callbacks.didLoadScene.Unregister(&LogDidLoad);
    gSceneLoadProbeWork = nullptr;
    // Ends the loading thread while the persistent manager and the files it may be reading still
    // exist.
    DestroyPreloadManager();
    ResetSceneManagerForTests();
    ObjectModelTest::TearDown();
    // Comes after the base class's TearDown, so that objects destroyed there still find a
    // persistent manager, and before the reset, so that the global does not point at freed memory.
    SetPersistentManager(nullptr);
    m_Manager.reset();
    PlayerShutdownEngineNoGraphics();
    DestroyFileSystem();
    CreateFileSystem();
    ResetFileSystemForTests();
}

int32_t SceneLoadTest::IDOf(const char* file, int64_t localID)
{
    return GetPersistentManager().GetInstanceIDFromPathAndLocalID(file, localID);
}

LoadSceneOperation* SceneLoadTest::StartLoad(int32_t buildIndex, int32_t mode, RuntimeScene** scene)
{
    char level[32];
    char shared[48];
    char path[48];
    // Build index 1 gives "level1", "sharedassets1.assets" and "Assets/Scenes/level1.quarn". The
    // buffers hold even the longest int of 11 characters: the longest path is 19 + 11 + 6
    // characters and the terminator, 37 of 48. The shared file's name is passed even for level2,
    // for which the manifest has none.
    snprintf(level, sizeof(level), "level%d", static_cast<int>(buildIndex));
    snprintf(shared, sizeof(shared), "sharedassets%d.assets", static_cast<int>(buildIndex));
    snprintf(path, sizeof(path), "Assets/Scenes/level%d.quarn", static_cast<int>(buildIndex));
    SceneLoadRequest request;
    request.loadMode = mode;
    // The load is queued, not finished, on return. The caller has to release the operation, as
    // Load does.
    return GetSceneManager().LoadSceneAsync(path, level, shared, GUID(), buildIndex, request, scene);
}

RuntimeScene* SceneLoadTest::Load(int32_t buildIndex, int32_t mode)
{
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation = StartLoad(buildIndex, mode, &scene);
    // Completes whatever else is queued too, not just this scene, and integrates even a load whose
    // activation is held. Use StartLoad with RunFramesUntilDone to see a load spread over frames.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
    return scene;
}

bool SceneLoadTest::RunFramesUntilDone(LoadSceneOperation& operation)
{
    // At most 2000 frames. The sleep gives the loading thread time to perform between them, and a
    // load that does not finish returns false instead of hanging the test.
    for (int frame = 0; frame < 2000 && !operation.IsDone(); ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        ThreadSleep(0.001);
    }
    return operation.IsDone();
}

size_t SceneLoadTest::CountLogged(const std::string& text) const
{
    size_t count = 0;
    // Counts entries, not occurrences, and matches anywhere in the entry: "awake" finds the wakes
    // of probes and managers together, and an empty text matches the whole log.
    for (const std::string& entry : gSceneLoadLog)
        count += entry.find(text) != std::string::npos ? 1 : 0;
    return count;
}
