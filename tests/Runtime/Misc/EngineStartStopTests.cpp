/*
 * Checks the engine's core start, graphics start, stop, scene load tidy-up and object clean-up,
 * mainly by the order of their steps. Hooks, callback lists, the null device, a probe manager
 * class and a recording text module write lines to gLog, and the tests compare what TakeLog
 * returns with an expected list. TakeLog also empties the log, so calling it just before the step
 * under test discards the entries of the preparation. The fixture installs the recorders before
 * Start; TearDown stops an engine still running and resets the global services for other suites.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include "Runtime/Camera/RenderLoops/HaloManager.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/QualitySettingsServices.h"
#include "Runtime/Graphics/TextRenderingModule.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Misc/EngineCleanup.h"
#include "Runtime/Misc/EngineInitialize.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/Modules/TextRenderingModuleInterface.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ExecutionOrderManager.h"
#include "Runtime/Scripting/ScriptComponentQueries.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptingLifecycle.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantWarmUp.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgramBlob.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Shared by the recorders without a lock, so they have to run on one thread at a time.
std::vector<std::string> gLog;
// Filled in by RegisterProbeClass. Its address identifies the class, so GetClassType and GetType
// both have to return this object.
Type gProbeType;

void Record(const std::string& text)
{
    gLog.push_back(text);
}

// Starts with a space so that calls can be chained: Flag("jobs", true) gives " jobs=1".
std::string Flag(const char* name, bool value)
{
    return std::string(" ") + name + "=" + (value ? "1" : "0");
}

// A manager class whose callbacks show which services exist when the registry
// calls them.
class EngineProbe : public GlobalGameManager
{
public:
    EngineProbe(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    static const Type* GetClassType() { return &gProbeType; }
    const Type* GetType() const override { return &gProbeType; }
    // The mode is part of the entry; the scene load tidy-up is expected to wake the probe with
    // mode 0.
    void AwakeFromLoad(int32_t mode) override { Record("probe awake " + std::to_string(mode)); }

    // Samples the services during the core start. The expected line has 1 everywhere except
    // loop=0: the services exist before classes initialise, while the player loop systems are
    // registered only afterwards.
    static void InitializeClass()
    {
        Record(std::string("class init") + Flag("jobs", GetJobQueue() != nullptr) + Flag("batch", IsBatchDeleteThreadRunning()) +
               Flag("orders", GetExecutionOrderManager() != nullptr) + Flag("attributes", AreNativeClassAttributesCollected()) +
               Flag("reader", GetAsyncReadManager() != nullptr) + Flag("screen", GetScreenManagerPtr() != nullptr) +
               Flag("loop", FindPlayerLoopSystem("Update/ScriptRunBehaviourUpdate") != nullptr));
    }
    // Called in the graphics start. The expected line is context=1 lod=1 builtins=0, so the shader
    // pass context and the shader LOD limit are ready here, but the built-in resources must not be
    // relied on yet.
    static void PostInitializeClass()
    {
        Record(std::string("class graphics init") + Flag("context", GetShaderPassContext() != nullptr) +
               Flag("lod", GetGlobalMaximumShaderLOD() == INT_MAX) + Flag("builtins", GetBuiltinResourceManager().IsInitialized()));
    }
    // Called in the stop. The expected line is orders=0 attributes=0 buffers=1: both managers have
    // already gone, whereas the render buffer manager still exists and can be used by a class's
    // clean-up.
    static void CleanupClass()
    {
        Record(std::string("class cleanup") + Flag("orders", GetExecutionOrderManager() != nullptr) +
               Flag("attributes", GetManagedAttributeManager() != nullptr) + Flag("buffers", RenderBufferManager::Get() != nullptr));
    }
};

// Script components of two execution orders.
Type gScriptType;
Type gEarlyScriptType;
Type gLateScriptType;

class TestScript : public Behaviour
{
public:
    TestScript(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static const Type* GetClassType() { return &gScriptType; }
    const Type* GetType() const override { return &gScriptType; }

protected:
    // Empty on purpose of the tests' needs: activating or enabling one of these scripts adds it to
    // no update list.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

class EarlyScript : public TestScript
{
public:
    EarlyScript(MemLabelId label, ObjectCreationMode mode) : TestScript(label, mode) {}
    static const Type* GetClassType() { return &gEarlyScriptType; }
    const Type* GetType() const override { return &gEarlyScriptType; }
};

class LateScript : public TestScript
{
public:
    LateScript(MemLabelId label, ObjectCreationMode mode) : TestScript(label, mode) {}
    static const Type* GetClassType() { return &gLateScriptType; }
    const Type* GetType() const override { return &gLateScriptType; }
};

// Names gScriptType as the script component type. EarlyScript and LateScript are registered with
// it as their base, so they count as scripts too.
class TestScriptQueries : public ScriptComponentQueries
{
public:
    const Type* GetScriptComponentType() const override { return &gScriptType; }
};

// Registers T with a factory so that objects of it can be produced. The storage must be the Type
// object that T::GetType returns, otherwise a produced object would report a type that was never
// registered.
template <class T>
void RegisterScriptClass(Type* storage, const Type* base, const char* name, int32_t id)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(storage, base, name, "", id, sizeof(T), false);
    desc.init.factory = &ProduceObjectOfClass<T>;
    RegisterRuntimeType(desc);
}

// Registers the script base before the two classes that name it as their base. The ids 9100 to
// 9103 must stay distinct from each other. Of these classes, just the probe has class callbacks,
// so it alone writes the "class ..." lines.
void RegisterProbeClass()
{
    RegisterScriptClass<TestScript>(&gScriptType, Behaviour::GetClassType(), "TestScript", 9101);
    RegisterScriptClass<EarlyScript>(&gEarlyScriptType, &gScriptType, "EarlyScript", 9102);
    RegisterScriptClass<LateScript>(&gLateScriptType, &gScriptType, "LateScript", 9103);

    TypeRegistrationDesc desc = MakeTypeRegistration(&gProbeType, GlobalGameManager::GetClassType(), "EngineProbe", "", 9100, sizeof(EngineProbe), false);
    desc.init.factory = &ProduceObjectOfClass<EngineProbe>;
    desc.initializeClass = &EngineProbe::InitializeClass;
    desc.postInitializeClass = &EngineProbe::PostInitializeClass;
    desc.cleanupClass = &EngineProbe::CleanupClass;
    RegisterRuntimeType(desc);
}

// The graphics and quality settings managers in their slots, as loading puts them.
void InstallSettingsManagers()
{
    // The slots are what GetGraphicsSettings and GetQualitySettings read; in a test that leaves
    // this step out, both return null.
    for (const auto& [index, type] : {std::pair{kManagerGraphicsSettings, GraphicsSettings::GetClassType()},
                                      std::pair{kManagerQualitySettings, QualitySettings::GetClassType()}})
        SetManagerAtIndex(index, Object::Produce(type, type, 0, kMemBaseObject, kCreateRegistered));
}

// The null device's calls in the same log as the hooks'.
// A run of texture uploads or deletions (the generated textures) is one entry.
void RecordTextureCall(const char* entry)
{
    // Merges neighbours only: two uploads in a row give one entry, but an upload after some other
    // entry starts a new one. The expected lists therefore do not depend on how many textures are
    // generated.
    if (gLog.empty() || gLog.back() != entry)
        Record(entry);
}

// Turns a device call into a log entry. Texture calls are recognised by the start of their text
// and leave early, before the switch on the operation can log them one by one.
void RecordDeviceCall(const GfxDeviceCall& call)
{
    const std::string line = call.line.c_str();
    // rfind with position 0 matches only at the start of the line, so this is a prefix test.
    if (line.rfind("UploadTexture", 0) == 0 || line.rfind("SetTextureParams", 0) == 0)
        return RecordTextureCall("texture uploads");
    if (line.rfind("DeleteTexture", 0) == 0)
        return RecordTextureCall("texture deletions");
    switch (call.op)
    {
        case GfxDeviceOp::kSyncPendingJobs: Record("sync pending jobs"); break;
        case GfxDeviceOp::kFinishRendering: Record("finish rendering"); break;
        case GfxDeviceOp::kInvalidateState: Record("invalidate state"); break;
        case GfxDeviceOp::kDeleteBuffer: Record("delete buffer"); break;
        case GfxDeviceOp::kSetColorSpaceLinear: Record(std::string("color space linear=") + (call.line == "SetColorSpaceLinear true" ? "1" : "0")); break;
        case GfxDeviceOp::kInsertCustomMarkerCallback: Record("plugin event"); break;
        case GfxDeviceOp::kBeforePluginRender: Record("before plugin render"); break;
        case GfxDeviceOp::kAfterPluginRender: Record("after plugin render"); break;
        // A call without a name of its own is logged with its full text. An unexpected call thus
        // breaks the exact comparisons, and the state creations appear word for word in the
        // expected list of the graphics start.
        default: Record(call.line.c_str()); break;
    }
}

// The console without the allocator's notice that the heap lies above 16 GB:
// the address sanitizer's heap does, and the graphics start makes the first
// blocks of the graphics allocator (the shared vertex formats).
std::string WithoutSanitizerHeapNotice(std::string text)
{
    const std::string notice = "Using memoryadresses from more than 16GB of memory\n \n(Filename: Runtime/Allocator/QuarnDefaultAllocator Line: 120)\n\n";
    // After an erase the following text has moved to the same position, so the search resumes
    // there and also finds a second notice directly behind the first.
    for (size_t at = text.find(notice); at != std::string::npos; at = text.find(notice, at))
        text.erase(at, notice.size());
    return text;
}

GraphicsHooks MakeRecordingHooks()
{
    GraphicsHooks hooks;
    hooks.notifyRenderBuffersReleased = [] { Record("render buffers released"); };
    hooks.refreshRenderersAfterSceneLoad = [] { Record("refresh renderers"); };
    hooks.releaseRenderStateCaches = [] { Record("release render state caches"); };
    return hooks;
}

// A quality level's push starts with the anisotropic mode.
QualitySettingsServices MakeRecordingQualityServices()
{
    // Only the anisotropic mode is recorded, so one push of a quality level leaves one line in the
    // log.
    QualitySettingsServices services;
    services.setAnisotropicMode = [](int32_t mode) { Record("apply quality, anisotropic mode " + std::to_string(mode)); };
    return services;
}

void RecordTextModuleCleanup()
{
    Record("text module cleanup");
}

// A text module that records its flush (what object clean-up asks of it).
class RecordingTextModule final : public TextRenderingModule
{
public:
    void* GetGenerator(const uint16_t*, int32_t, Object*, int32_t, int32_t, bool, bool, ColorRGBA, float, float, float, float, uint64_t,
                       int32_t) override
    {
        return nullptr;
    }
    Vector2f GetCursorPosition(void*, const Rectf&, int32_t) override { return Vector2f(0.0f, 0.0f); }
    int32_t GetCursorIndexAtPosition(void*, const Rectf&, Vector2f) override { return 0; }
    void Flush() override { onFlush(); }
    int32_t GetCharacterCountFittingWidth(Object*, const uint16_t*, int32_t, int32_t, int32_t, float) override { return 0; }
    core::string GetSelectedText(void*, int32_t, int32_t) override { return core::string(); }
    dynamic_array<Rectf> GetLinkRects(void*, const Rectf&) override { return dynamic_array<Rectf>(kMemTempAlloc); }
    Object* GetBuiltinFont() override { return nullptr; }
    bool GetFontMetrics(Object*, TextFontMetrics&) override { return false; }
    Vector2f GetPreferredSize(void*) override { return Vector2f(0.0f, 0.0f); }
    Vector2f GetAlignmentOffset(void*, const Rectf&) override { return Vector2f(0.0f, 0.0f); }
    void DrawGlyphs(void*, GfxDevice&, uint32_t) override {}

    // A function pointer, so that a derived fixture can change what a flush records without
    // another module class. The module is a global and keeps the change, which is why SetUp sets
    // the pointer again.
    void (*onFlush)() = &RecordTextModuleCleanup;
};
RecordingTextModule gRecordingTextModule;

void RecordModuleStartup()
{
    Record("module start-up");
}
void RecordModuleCleanup()
{
    Record("module clean-up");
}
void RecordGraphicsStarted()
{
    // The expected entry has started=1: the engine already reports its graphics as started when
    // these listeners are called.
    Record(std::string("after graphics started") + Flag("started", IsEngineGraphicsStarted()));
}
void RecordBeforeObjectCleanup()
{
    Record("before object cleanup");
}
// Registered on beforeDestroyManagers. It is a named function so that EngineObjectCleanupTest can
// unregister it by its address and put its own recorder there.
void RecordSceneObjectsDestroyed()
{
    Record("after scene objects destroyed");
}
void RecordAllObjectsDestroyed()
{
    Record("after all objects destroyed");
}
void RecordAfterSceneLoadCleanup()
{
    Record("after scene load cleanup");
}

// The callback lists live in one shared object and outlast a test. A listener left behind would
// write its line twice in the next test, so both SetUp and TearDown call this.
void ClearEngineCallbackLists()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.beforeLoadFirstScene.Clear();
    callbacks.initializedEngineGraphics.Clear();
    callbacks.beforeCleanupAllObjects.Clear();
    callbacks.beforeDestroyManagers.Clear();
    callbacks.afterCleanupAllObjects.Clear();
    callbacks.postLoadScene.Clear();
}

class EngineStartStopTest : public ::testing::Test
{
protected:
    // Puts the recorders in place but does not start the engine, so a test can still change the
    // flags, the device or the hooks before it calls Start.
    void SetUp() override
    {
        gLog.clear();
        m_Hooks = MakeRecordingHooks();
        SetGraphicsHooks(&m_Hooks);
        gRecordingTextModule.onFlush = &RecordTextModuleCleanup;
        // The steps are those of the engine on its device, without a client between.
        GetBootConfig().Set("force-gfx-direct", "1");
        // Comes after the boot option above, which has to be set by the time the device is made.
        GfxDevice* device = InitializeGfxDevice();
        ASSERT_NE(device, nullptr);
        // Guards the cast below, which is valid only for the null device; on a mismatch the
        // assertion leaves SetUp first.
        ASSERT_EQ(device->GetRenderer(), kGfxRendererNull);
        static_cast<GfxDeviceNull&>(GetRealGfxDevice()).SetCallListener(&RecordDeviceCall);
        // The object module is rebuilt before the probe classes are registered, so every test
        // registers the same Type objects and ids in a new module.
        CleanupBaseObjectModule();
        InitializeBaseObjectModule();
        RegisterProbeClass();
        ResetModuleRegistryForTests();
        GetModuleRegistry().initialize.Register(&RecordModuleStartup);
        GetModuleRegistry().cleanup.Register(&RecordModuleCleanup);
        ResetPlayerLoopSystemsForTests();
        ResetGameManagerTableForTests();
        ResetScriptingLifecycleForTests();
        ResetScriptComponentQueriesForTests();
        ClearEngineCallbackLists();
        // The fixture's listeners are added after the lists were cleared; in the opposite order
        // they would be lost again.
        GlobalCallbacks& callbacks = GlobalCallbacks::Get();
        callbacks.initializedEngineGraphics.Register(&RecordGraphicsStarted);
        callbacks.beforeCleanupAllObjects.Register(&RecordBeforeObjectCleanup);
        callbacks.beforeDestroyManagers.Register(&RecordSceneObjectsDestroyed);
        callbacks.afterCleanupAllObjects.Register(&RecordAllObjectsDestroyed);
        callbacks.postLoadScene.Register(&RecordAfterSceneLoadCleanup);
    }

    void TearDown() override
    {
        // True when a test never called Stop, for example because an assertion ended it early. The
        // engine is then cleaned up here, while the device and the hooks it uses are still set.
        if (m_Started)
            CleanupEngine();
        // One test resets the main thread id, so it is set again here whether or not the start did
        // so.
        SetMainThreadID(GetCurrentThreadID());
        // The hooks are a member of this fixture, so the global pointer to them has to be
        // withdrawn before the fixture goes.
        SetGraphicsHooks(nullptr);
        SetQualitySettingsServices(nullptr);
        SetTextRenderingModule(nullptr);
        ResetGfxDeviceForTests();
        GetBootConfig().Clear();
        ResetScriptComponentQueriesForTests();
        ResetScriptingLifecycleForTests();
        ClearEngineCallbackLists();
        // The runtime's job system, as the other suites expect it.
        DestroyJobSystem();
        // The engine's stop leaves the job system running, so it is replaced by a new one rather
        // than merely started.
        StartJobSystem();
        DestroyAsyncReadManager();
        ResetPlayerLoopSystemsForTests();
        ResetSceneManagerForTests();
        ResetGameManagerTableForTests();
        ResetPersistentManagerForTests();
        ResetModuleRegistryForTests();
        ResetGlobalShaderStateForTests();
        ResetBuiltinResourcesForTests();
        // Rebuilds the object module once more, this time without registering the probe classes,
        // after the managers and resources above have been reset.
        CleanupBaseObjectModule();
        InitializeBaseObjectModule();
    }

    void Start()
    {
        // A failed assertion returns from Start only, not from the calling test. It also leaves
        // m_Started false, so TearDown does not clean up an engine that did not start.
        ASSERT_TRUE(InitializeEngineNoGraphics());
        m_Started = true;
        if (m_WithSettings)
            InstallSettingsManagers();
        // In place of the text module the start published: its flush is recorded.
        if (m_RecordTextModule)
            SetTextRenderingModule(&gRecordingTextModule);
    }
    // Clears the flag so that TearDown does not clean up the same engine a second time.
    void Stop()
    {
        CleanupEngine();
        m_Started = false;
    }
    // The swap leaves gLog empty, so a second call returns just the entries recorded since the
    // first.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(gLog);
        return log;
    }

    // A member and not a local of SetUp, because SetGraphicsHooks is given its address and the
    // hooks are called during the whole test.
    GraphicsHooks m_Hooks;
    bool m_Started = false;
    // Read by Start, so a test that wants no settings managers has to clear this before calling
    // it. The same holds for the text module flag below.
    bool m_WithSettings = true;
    bool m_RecordTextModule = true;
};

TEST_F(EngineStartStopTest, TheCoreStartRunsItsStepsInOrder)
{
    // Forgetting the main thread first makes the later check meaningful: IsMainThread can only
    // turn true if the start sets it.
    ResetMainThreadID();
    ASSERT_FALSE(IsMainThread());
    Start();
    EXPECT_TRUE(IsMainThread()) << "the starting thread is the main thread";
    const std::vector<std::string> expected = {
        "module start-up",
        "class init jobs=1 batch=1 orders=1 attributes=1 reader=1 screen=1 loop=0",
    };
    EXPECT_EQ(TakeLog(), expected);
    EXPECT_TRUE(GetModuleRegistry().IsDone());
    // The same system was still missing when the probe's class callback looked for it (loop=0), so
    // it was registered later in the start.
    EXPECT_NE(FindPlayerLoopSystem("Update/ScriptRunBehaviourUpdate"), nullptr);
    EXPECT_NE(FindPlayerLoopSystem("PostLateUpdate/PlayerSendFrameComplete"), nullptr);
    EXPECT_STREQ(GetBatchDeleteThreadName(), "BatchDeleteObjects");

    // Start-up buckets for the classes this build has; others keep "none".
    const ExecutionOrderManager* orders = GetExecutionOrderManager();
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->GetAwakeBucket(GameObject::GetClassType()), 1u);
    EXPECT_EQ(orders->GetAwakeBucket(Transform::GetClassType()), ExecutionOrderManager::kNoAwakeBucket);
    // One entry for each runtime type, the probe classes included, since SetUp registers them
    // before the start.
    EXPECT_EQ(orders->GetEntryCount(), TypeManager::Get()->GetRuntimeTypes().count);
    // The graphics settings class brings the halo and flare managers with the render manager.
    EXPECT_NE(GetHaloManager(), nullptr);
    EXPECT_NE(GetFlareManager(), nullptr);
}

TEST_F(EngineStartStopTest, TheGraphicsStartRunsItsStepsInOrderOnceOnly)
{
    Start();
    // Drops the entries of the core start, so the comparison below covers the graphics start
    // alone.
    TakeLog();
    // The settings' defines of the running platform become the active ones;
    // their preloaded collections warm up before the first scene.
    GraphicsSettings* settings = GetGraphicsSettings();
    ASSERT_NE(settings, nullptr);
    PlatformShaderDefines defines;
    // Derived from the device in use, so that this entry is the one chosen for the running
    // platform. The value in word 2 is merely looked for again in the active defines.
    defines.shaderPlatform = static_cast<int32_t>(GetShaderCompilerPlatform(GetGfxDevice().GetRenderer()));
    defines.defines[2] = 0x24u;
    settings->GetShaderDefinesPerPlatform().push_back(defines);
    // A local whose address goes into the settings, so the list is emptied again before the test
    // ends.
    ShaderVariantCollection collection;
    settings->GetPreloadedShaders().push_back(&collection);
    // Other classes may listen there too; the graphics start adds one entry.
    CallbackArray<>& beforeLoadFirstScene = GlobalCallbacks::Get().beforeLoadFirstScene;
    const uint32_t otherListeners = beforeLoadFirstScene.GetCount();
    {
        ScopedConsoleCapture console;
        EXPECT_TRUE(InitializeEngineGraphics());
        // The second call succeeds without repeating the work: the version line below is printed
        // once and the log holds each step once.
        EXPECT_TRUE(InitializeEngineGraphics());
        EXPECT_EQ(WithoutSanitizerHeapNotice(console.Text()), std::string("Initialize engine version: ") + GetQuarnVersionWithChangeset() + "\n");
    }
    const std::vector<std::string> expected = {
        // The render settings class's graphics initialisation makes the
        // generated textures, before that of classes registered after it.
        "texture uploads",
        "class graphics init context=1 lod=1 builtins=0",
        // The error shader's pass gets its state objects from the global values.
        "CreateBlendState 0f0100010000000f0100010000000f0100010000000f0100010000000f0100010000000f0100010000000f0100010000000f0100010000000000 state#1",
        "CreateDepthState 0000 state#2",
        "CreateRasterState 00000000000000000000000000000000 state#3",
        "CreateStencilState 0100000000000000000000 state#4",
        "color space linear=0",
        // The default material, made once graphics are up, finds those same states.
        "after graphics started started=1",
    };
    EXPECT_EQ(TakeLog(), expected);
    EXPECT_TRUE(GetBuiltinResourceManager().IsInitialized());
    // Made on the null device; the test without a device expects null from the same call.
    EXPECT_NE(GetBuiltinWhiteTexture(), nullptr);
    EXPECT_NE(CustomRenderTextureManager::Get(), nullptr);

    EXPECT_EQ(settings->GetActiveShaderDefines().defines[2], 0x24u);
    EXPECT_FALSE(collection.IsWarmedUp()) << "not before the first scene";

    // The graphics start does not warm up the collection itself but adds a listener for it, and
    // only one although it was called twice. Invoking the list here takes the place of loading the
    // first scene.
    ASSERT_EQ(beforeLoadFirstScene.GetCount(), otherListeners + 1);
    beforeLoadFirstScene.Invoke();
    EXPECT_TRUE(collection.IsWarmedUp());
    settings->GetPreloadedShaders().clear();

    // After a graphics tear-down the restart prints again but finds its callback.
    EXPECT_TRUE(CleanupEngineGraphics());
    EXPECT_FALSE(IsEngineGraphicsStarted());
    ScopedConsoleCapture console;
    EXPECT_TRUE(InitializeEngineGraphics());
    // The listener survives the tear-down, so the restart must recognise it. Adding it again would
    // make the count otherListeners + 2.
    EXPECT_EQ(beforeLoadFirstScene.GetCount(), otherListeners + 1);
    EXPECT_NE(console.Text().find("Initialize engine version: "), std::string::npos);
}

// The device and the screen are new: the quality level goes to them again,
// before the listeners of the graphics start hear of it.
TEST_F(EngineStartStopTest, TheGraphicsStartAppliesTheQualityLevelAgain)
{
    Start();
    const QualitySettingsServices quality = MakeRecordingQualityServices();
    SetQualitySettingsServices(&quality);
    GetQualitySettings()->Reset();
    // Also drops anything recorded by Reset, so the quality entry found below comes from the
    // graphics start.
    TakeLog();
    ScopedConsoleCapture console;
    EXPECT_TRUE(InitializeEngineGraphics());
    const std::vector<std::string> log = TakeLog();
    const auto applied = std::find(log.begin(), log.end(), "apply quality, anisotropic mode 2");
    // Checked before the comparison, because without the entry the iterator would be the end of
    // the log and say nothing about order.
    ASSERT_NE(applied, log.end());
    // Both iterators point into the same vector, so the smaller one is the earlier entry.
    EXPECT_LT(applied, std::find(log.begin(), log.end(), "after graphics started started=1"));
}

TEST_F(EngineStartStopTest, WithoutGraphicsSettingsTheSettingsStepIsSkipped)
{
    // Start reads this flag, so it is cleared before the call.
    m_WithSettings = false;
    Start();
    TakeLog();
    const uint32_t otherListeners = GlobalCallbacks::Get().beforeLoadFirstScene.GetCount();
    ScopedConsoleCapture console;
    EXPECT_TRUE(InitializeEngineGraphics());
    const std::vector<std::string> log = TakeLog();
    // With graphics settings the count grows by one for the warm-up listener; without them there
    // is nothing to warm up and it stays the same.
    EXPECT_EQ(GlobalCallbacks::Get().beforeLoadFirstScene.GetCount(), otherListeners);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(std::find(log.begin(), log.end(), "after graphics started started=1"), log.end());
}

TEST_F(EngineStartStopTest, WithoutAnyGraphicsTheStartAndStopStillComplete)
{
    SetGraphicsHooks(nullptr);
    m_WithSettings = false;
    // Keeps the text module published by the start, so that the check below is about that module
    // and not the recording one.
    m_RecordTextModule = false;
    // Destroyed before the start, so no step of the whole run has a device to work with.
    DestroyGfxDevice();
    Start();
    EXPECT_EQ(GetGraphicsSettings(), nullptr);
    EXPECT_EQ(GetQualitySettings(), nullptr);
    // The text module starts with the engine, graphics or not.
    EXPECT_TRUE(HasTextRenderingModule());
    ScopedConsoleCapture console;
    EXPECT_TRUE(InitializeEngineGraphics());
    // The graphics start reports success but does not create a device itself.
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_NE(GetShaderPassContext(), nullptr);
    EXPECT_NE(GetErrorShader(), nullptr) << "graphics start-up loads the error shader";
    EXPECT_TRUE(AreStaticVertexFormatsResolved());
    EXPECT_NE(gVertexFormatPositionColorUV.GetVertexFormat(), nullptr);
    // The list of built-in resources is filled without a device; only textures generated on one
    // are absent.
    EXPECT_EQ(GetBuiltinResourceManager().GetResourceCount(), 101u);
    EXPECT_EQ(GetBuiltinWhiteTexture(), nullptr) << "no device to make the generated textures on";
    // The tidy-up has to get through without hooks, settings managers or a device as well, each of
    // which it uses when present.
    CleanupAfterSceneLoad();
    Stop();
    EXPECT_EQ(GetErrorShader(), nullptr) << "graphics shutdown forgets it";
    EXPECT_EQ(RenderBufferManager::Get(), nullptr);
    EXPECT_EQ(GetShaderPassContext(), nullptr);
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
}

TEST_F(EngineStartStopTest, TheStopRunsItsStepsInOrder)
{
    Start();
    {
        ScopedConsoleCapture console;
        InitializeEngineGraphics();
    }
    TakeLog();
    Stop();
    // The device finishes its work before anything is destroyed. Objects then go before the class
    // callbacks, those before the modules, and the shared vertex buffers are deleted last, after
    // the objects that may draw with them are gone.
    const std::vector<std::string> expected = {
        "sync pending jobs",
        "finish rendering",
        "before object cleanup",
        "text module cleanup",
        "render buffers released",
        "after scene objects destroyed",
        "texture deletions",
        "after all objects destroyed",
        "class cleanup orders=0 attributes=0 buffers=1",
        "module clean-up",
        "release render state caches",
        // The shared resources: the two default vertex buffers.
        "delete buffer",
        "delete buffer",
    };
    EXPECT_EQ(TakeLog(), expected);
    EXPECT_EQ(GetBuiltinWhiteTexture(), nullptr) << "the render settings class's clean-up forgets them";
    EXPECT_EQ(CustomRenderTextureManager::Get(), nullptr);
    EXPECT_FALSE(IsEngineGraphicsStarted());
    // The services that the probe saw as 1 during the start are gone again, so a later start
    // begins from nothing.
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    EXPECT_FALSE(AreNativeClassAttributesCollected());
    EXPECT_FALSE(AreStaticVertexFormatsResolved());
    EXPECT_EQ(GetHaloManager(), nullptr);
    EXPECT_EQ(GetFlareManager(), nullptr);
    EXPECT_EQ(gVertexFormatPositionColorUV.GetVertexFormat(), nullptr) << "the shared cache went with the engine";
    // The job system outlives the engine: the player stops it after the scripting runtime.
    ASSERT_NE(GetJobQueue(), nullptr);
    EXPECT_EQ(GetJobQueue()->GetQuitState(), JobQueue::kRunning);
}

TEST_F(EngineStartStopTest, TheSceneLoadTidyUpRunsItsStepsInOrder)
{
    Start();
    // Slot 9's manager wakes again; the delayed calls of the after-load pass run.
    EngineProbe* probe = NewRegisteredObject<EngineProbe>();
    SetManagerAtIndex(kManagerPhysicsManager, probe);
    DelayedCallManager* delayed = NewRegisteredObject<DelayedCallManager>();
    SetManagerAtIndex(kManagerDelayedCallManager, delayed);
    const auto call = [](Object*, void*) {
        Record("after-load call");
        return 1;
    };
    // Both calls are due at once and differ only in their pass. The tidy-up runs the after-load
    // pass alone, so the expected list has "after-load call" once and the frame-pass call stays
    // unrun.
    delayed->CallDelayed(call, probe->GetInstanceID(), nullptr, nullptr, kDelayedAfterLoad, 0.0f, 0.0f);
    delayed->CallDelayed(call, probe->GetInstanceID(), nullptr, nullptr, kDelayedFramePass, 0.0f, 0.0f);
    const QualitySettingsServices quality = MakeRecordingQualityServices();
    SetQualitySettingsServices(&quality);
    GetQualitySettings()->Reset();
    TakeLog();
    CleanupAfterSceneLoad();
    // The listeners come first, then the device state is invalidated before the renderers refresh.
    // The quality level is applied last, after the manager has woken and the delayed call has run.
    const std::vector<std::string> expected = {
        "after scene load cleanup",
        "invalidate state",
        "refresh renderers",
        "probe awake 0",
        "after-load call",
        "apply quality, anisotropic mode 2",
    };
    EXPECT_EQ(TakeLog(), expected);
    // The count starts again when SetUp resets the scripting lifecycle, so the tidy-up accounts
    // for exactly one collection.
    EXPECT_EQ(GetGarbageCollectionCount(), 1u);
}

// Object clean-up ------------------------------------------------------------------

std::vector<int32_t> gWatched;
std::vector<std::string> gAlive;

// Writes one digit per watched id, in the order they were added: with three objects of which the
// second is gone, the entry ends in " 1 0 1". It keeps ids because pointers to destroyed objects
// could not be tested.
void RecordAliveObjects(const char* when)
{
    std::string text = when;
    for (int32_t id : gWatched)
        text += Object::IDToPointer(id) ? " 1" : " 0";
    Record(text);
}

// Follows single objects through the clean-up. Two recorders are exchanged for ones that sample
// which watched objects are alive: the text module's flush, which comes after the game-object
// passes, and beforeDestroyManagers, which comes after the remaining scene objects.
class EngineObjectCleanupTest : public EngineStartStopTest
{
protected:
    void SetUp() override
    {
        EngineStartStopTest::SetUp();
        m_WithSettings = false;
        gWatched.clear();
        // Set after the base SetUp, which would otherwise put the plain recorder back.
        gRecordingTextModule.onFlush = [] { RecordAliveObjects("after game-object passes"); };
        // Without this the same moment would be logged twice, once by each recorder.
        GlobalCallbacks::Get().beforeDestroyManagers.Unregister(&RecordSceneObjectsDestroyed);
        GlobalCallbacks::Get().beforeDestroyManagers.Register([] { RecordAliveObjects("after scene objects"); });
        Start();
        GetSceneManager().SetActiveScene(GetSceneManager().CreateScene());
    }

    // Each call appends an id to gWatched, so the order of the calls in a test is the order of the
    // digits in its log.
    GameObject* MakeGameObject(bool withTransform, bool persistent, uint32_t hideFlags)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        if (withTransform)
            go->AddComponentInternal(NewRegisteredObject<Transform>());
        go->SetIsPersistent(persistent);
        go->SetHideFlags(hideFlags);
        gWatched.push_back(go->GetInstanceID());
        return go;
    }
    // Puts a TagManager into whichever slot is asked for; for these tests the slot matters, not
    // the class of the manager in it.
    Object* MakeManager(int32_t slot)
    {
        TagManager* manager = NewRegisteredObject<TagManager>();
        SetManagerAtIndex(slot, manager);
        gWatched.push_back(manager->GetInstanceID());
        return manager;
    }
};

TEST_F(EngineObjectCleanupTest, EachKindOfObjectDiesInItsPass)
{
    GameObject* root = MakeGameObject(true, false, 0);      // scene root
    GameObject* child = MakeGameObject(true, false, Object::kHideFlagDontSave);
    ASSERT_TRUE(child->GetTransformPtr()->SetParent(root->GetTransformPtr())); // goes with its root
    MakeGameObject(false, false, 0);                        // root without a transform
    MakeGameObject(true, false, Object::kHideFlagDontSave); // hidden root: second pass
    MakeGameObject(false, true, 0);                         // persistent: unconditional pass
    MakeGameObject(false, false, Object::kHideFlagDontSave); // hidden without transform
    MakeManager(kManagerTagManager);
    MakeManager(kManagerPlayerSettings);
    TakeLog();

    CleanupAllObjects();
    // The digits stand for root, child, root without transform, hidden root, persistent object,
    // hidden object without transform and the two managers. The first four die in the game-object
    // passes, the persistent one before the managers' turn. The hidden one without a transform
    // survives both samples, as do the managers, and goes after that.
    const std::vector<std::string> expected = {
        "before object cleanup",
        "after game-object passes 0 0 0 0 1 1 1 1",
        "render buffers released",
        "after scene objects 0 0 0 0 0 1 1 1",
        "after all objects destroyed",
    };
    EXPECT_EQ(TakeLog(), expected);
    for (int32_t id : gWatched)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // No slot may keep a pointer to a destroyed manager, so the whole table is checked, not just
    // the two slots filled here.
    for (int32_t slot = 0; slot < kManagerCount; ++slot)
        EXPECT_EQ(GetManagerPtrFromIndex(slot), nullptr) << slot;
}

// Slot 0 outlives the manager loop: it is still in the table when the final
// pass destroys it, while the loop empties the slots it destroys.
class SlotProbeManager : public PersistentManager
{
public:
    // Called while a manager is being destroyed, which makes it a view into the middle of the
    // manager loop. It only records: whether the object is the tag manager, and whether slot 0 is
    // still filled and its object still alive.
    void MakeObjectUnpersistent(int32_t instanceID, int32_t mode) override
    {
        Record("unpersistent " + std::to_string(instanceID == m_TagManagerID) + " mode " + std::to_string(mode) +
               Flag("slot0", GetManagerPtrFromIndex(kManagerPlayerSettings) != nullptr) +
               Flag("slot0alive", Object::IDToPointer(m_PlayerSettingsID) != nullptr));
    }
    // Set by the test before the clean-up, since the entries are compared with these ids.
    int32_t m_TagManagerID = 0;
    int32_t m_PlayerSettingsID = 0;
};

TEST_F(EngineObjectCleanupTest, TheManagerInSlotZeroDiesInTheFinalPass)
{
    SlotProbeManager persistent;
    persistent.m_TagManagerID = MakeManager(kManagerTagManager)->GetInstanceID();
    persistent.m_PlayerSettingsID = MakeManager(kManagerPlayerSettings)->GetInstanceID();
    SetPersistentManager(&persistent);
    TakeLog();
    CleanupAllObjects();
    // The manager is a local, so the global pointer to it is withdrawn before the test returns.
    SetPersistentManager(nullptr);
    const std::vector<std::string> log = TakeLog();
    std::vector<std::string> unpersistent;
    for (const std::string& entry : log)
    {
        // The tag manager's entries; the scene's own managers die in the loop too.
        if (entry.rfind("unpersistent 1", 0) == 0)
            unpersistent.push_back(entry);
    }
    // Exactly one entry for the tag manager, with slot0=1 and slot0alive=1: when it was destroyed,
    // the manager in slot 0 had been neither removed nor destroyed.
    EXPECT_EQ(unpersistent, std::vector<std::string>{"unpersistent 1 mode 0 slot0=1 slot0alive=1"});
    EXPECT_EQ(Object::IDToPointer(persistent.m_PlayerSettingsID), nullptr);
}

TEST_F(EngineObjectCleanupTest, AnObjectThatIsNotAManagerLeavesItsSlotWhenDestroyed)
{
    // Only game managers clear their slots themselves.
    GameObject* stray = MakeGameObject(false, false, Object::kHideFlagDontSave);
    // The clean-up has to empty this slot on its own; otherwise the table would keep a pointer to
    // the destroyed object.
    SetManagerAtIndex(kManagerPhysicsManager, stray);
    CleanupAllObjects();
    EXPECT_EQ(GetManagerPtrFromIndex(kManagerPhysicsManager), nullptr);
    EXPECT_EQ(Object::IDToPointer(gWatched.back()), nullptr);
}

// A load on the loading thread takes the persistent manager's stream and
// loading mutexes, then the registry lock; the clean-up makes the managers
// unpersistent while it holds the registry lock, so it takes the persistent
// manager's mutexes first as well (ThreadSanitizer reported the two orders
// as a potential deadlock).
TEST_F(EngineObjectCleanupTest, CleanUpAfterALoadOnTheLoadingThreadDestroysTheManagersUnderTheLoadsLockOrder)
{
    PathNamePersistentManager persistent(kMemManager);
    SetPersistentManager(&persistent);
    const int32_t manager = MakeManager(kManagerTagManager)->GetInstanceID();
    // The id is unknown and the load fails, which is enough: it still goes through the loading
    // path on a second thread.
    std::thread loader([&persistent] { EXPECT_EQ(persistent.LoadObject(424242), nullptr) << "no file knows the id"; });
    // Joined before the clean-up, so the two never run at once. ThreadSanitizer compares the
    // orders in which locks were taken and needs no real deadlock to report one.
    loader.join();
    CleanupAllObjects();
    SetPersistentManager(nullptr);
    EXPECT_EQ(Object::IDToPointer(manager), nullptr);
    EXPECT_EQ(GetManagerPtrFromIndex(kManagerTagManager), nullptr);
}

TEST_F(EngineObjectCleanupTest, ScriptComponentsThatDoNotRunAreCleanedUpInExecutionOrder)
{
    TestScriptQueries queries;
    SetScriptComponentQueries(&queries);
    // The lower order comes first, so -5 puts early scripts ahead of late ones with 5.
    GetExecutionOrderManager()->SetTypeOrder(&gEarlyScriptType, ExecutionOrderManager::kNoAwakeBucket, -5);
    GetExecutionOrderManager()->SetTypeOrder(&gLateScriptType, ExecutionOrderManager::kNoAwakeBucket, 5);
    // Both game objects keep their scripts through the game-object passes: a
    // persistent one (never active) and a hidden one without a transform.
    GameObject* inactive = MakeGameObject(false, true, 0);
    GameObject* active = MakeGameObject(false, false, Object::kHideFlagDontSave);
    std::vector<std::string> names;
    // Attaches the script and names its object. The name belongs to the game object, so a later
    // call for the same object replaces the earlier one.
    auto add = [&names](GameObject* go, Component* script, const char* name) {
        go->AddComponentInternal(script);
        go->SetName(name);
        names.push_back(name);
    };
    add(inactive, NewRegisteredObject<LateScript>(), "late");
    add(inactive, NewRegisteredObject<EarlyScript>(), "early");
    LateScript* disabled = NewRegisteredObject<LateScript>();
    // Its game object becomes active below, so being disabled is the only thing that keeps this
    // script from running.
    disabled->SetEnabled(false);
    add(active, disabled, "disabled");
    add(active, NewRegisteredObject<EarlyScript>(), "running");
    // Activated once both scripts are attached. The enabled early script on it then counts as
    // running and must be missing from the clean-up entries.
    active->SetSelfActive(true);
    // The cast to Behaviour holds because the clean-up passes script components, and the
    // registered script classes derive from it.
    SetManagedScriptCleanupFunction([](Object& script) {
        Record(std::string("script cleanup ") + script.GetType()->GetName() + Flag("enabled", static_cast<Behaviour&>(script).GetEnabled()));
    });
    TakeLog();
    CleanupAllObjects();
    SetScriptComponentQueries(nullptr);
    std::vector<std::string> cleaned;
    for (const std::string& entry : TakeLog())
    {
        if (entry.rfind("script cleanup", 0) == 0)
            cleaned.push_back(entry);
    }
    // The running script is left alone; the two late ones keep their id order.
    ASSERT_EQ(cleaned.size(), 3u);
    // First although it was attached after the late script, so the execution order decides and not
    // the order of creation.
    EXPECT_EQ(cleaned[0], "script cleanup EarlyScript enabled=1");
    // Both late scripts have order 5, so only the class is compared and not which of the two comes
    // first.
    EXPECT_EQ(cleaned[1].rfind("script cleanup LateScript", 0), 0u);
    EXPECT_EQ(cleaned[2].rfind("script cleanup LateScript", 0), 0u);
    // One late script is enabled and the other is not, so differing lines prove that each was
    // cleaned up, rather than one of them twice.
    EXPECT_NE(cleaned[1], cleaned[2]);
}
} // namespace
