/*
 * Brings the engine core up in two stages and remembers in one flag whether the graphics stage has
 * run. The first stage starts the job system, registers and initializes the types, then sets up
 * the persistent manager, the asynchronous readers, the modules and the player loop on top of
 * them. The second finishes class initialization and creates the graphics-side managers. It ends
 * by handing colour space and quality values on and invoking initializedEngineGraphics.
 */
#include "Runtime/Misc/EngineInitialize.h"
#include "Runtime/BaseClasses/BaseBehaviourManager.h"
#include "Runtime/BaseClasses/ExecutionOrderManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/AsyncReadbackManager.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Misc/QualitySettingsEngineServices.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/RegisterAllClasses.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// Plain bool without a lock, since start and tear-down share one thread. It turns true shortly
// before the end of InitializeEngineGraphics and stays so until ClearEngineGraphicsStarted.
bool gGraphicsStarted = false;

// Registered on beforeLoadFirstScene without user data, so that a repeated
// graphics start finds it there.
void WarmUpGraphicsSettingsShaders()
{
    // The settings are looked up when the callback fires, so no pointer from registration time is
    // kept; without settings nothing is warmed up.
    if (GraphicsSettings* settings = GetGraphicsSettings())
        WarmUpPreloadedShaders(*settings);
}
} // namespace

namespace
{
// The built-in resource files live beside the data, under their own names.
void RemapBuiltinResourcePaths()
{
    PersistentManager& persistent = GetPersistentManager();
    VirtualFileSystem* fileSystem = GetFileSystem();
    const core::string application = fileSystem ? fileSystem->GetApplicationContentsPath() : core::string(kMemTempAlloc);
    const core::string resources = AppendPathName(application, "Data/quarn default resources");
    // Data names the file in either spelling.
    persistent.SetPathRemap("library/quarn default resources", resources.c_str());
    persistent.SetPathRemap("Library/quarn default resources", resources.c_str());
    // Maps the lower-case spelling, resources/quarn_builtin_extra, to the one with the capital R.
    // Unlike the default resources, the target gets no application path in front.
    const core::string extra("Resources/quarn_builtin_extra", kMemTempAlloc);
    persistent.SetPathRemap(ToLower(extra).c_str(), extra.c_str());
}
} // namespace

bool InitializeEngineNoGraphics()
{
    SetMainThreadID(GetCurrentThreadID());
    // Class registration may already schedule jobs.
    StartJobSystem();
    CreateBatchDeleteObjects();

    RegisterAllClasses();
    TypeManager::Get()->InitializeAllTypes();

    CreatePerClassLoadOrderTable();
    RegisterAwakeBuckets();
    InitPersistentManager();
    // Must follow InitPersistentManager, because the remaps are stored in that manager.
    RemapBuiltinResourcePaths();
    ManagedAttributeManager::Initialize();
    CollectNativeClassAttributes();
    CreateAsyncReadManager();
    CreateAsyncUploadManager();

    GetMessageHandler().SetRootTypeAndNumberMessages(Object::GetClassType());
    InitGameManagerTypes();
    InstallQualitySettingsEngineServices();
    RenderBufferManager::InitializeClass();

    ModuleRegistry& modules = GetModuleRegistry();
    InitializeModules(modules);
    modules.initialize.Invoke();

    CreateScreenManager();
    InitializeBehaviourManagers();
    // The second half, CallPostInitializeClasses, waits for InitializeEngineGraphics, so class
    // set-up at this point comes before the graphics stage.
    TypeManager::Get()->CallInitializeClasses();
    RegisterPlayerLoopSystems();
    return true;
}

bool InitializeEngineGraphics()
{
    if (gGraphicsStarted)
        return true;
    ConsolePrintf("Initialize engine version: %s\n", GetQuarnVersionWithChangeset());

    EnsureGraphicsStatics();
    InitializeGlobalMaximumLOD();
    CreateShaderPassContext();
    TypeManager::Get()->CallPostInitializeClasses();
    GetMessageHandler().Initialize();

    InitializeBuiltinResources();
    ResolveStaticVertexFormats();
    LoadErrorShader();
    CustomRenderTextureManager::Create();
    AsyncReadbackManager::Create();
    CreateSkinnedMeshRendererManager();

    if (GraphicsSettings* settings = GetGraphicsSettings())
    {
        CallbackArray<>& beforeLoadFirstScene = GlobalCallbacks::Get().beforeLoadFirstScene;
        // Without this test, a start after a tear-down could register the function a second time
        // and warm the shaders up twice.
        if (!beforeLoadFirstScene.IsRegistered(&WarmUpGraphicsSettingsShaders))
            beforeLoadFirstScene.Register(&WarmUpGraphicsSettingsShaders);
        settings->SelectShaderDefinesForCurrentPlatform();
    }

    // Set before the callbacks at the end, so a subscriber that asks IsEngineGraphicsStarted gets
    // true, and one that calls InitializeEngineGraphics again returns at the guard instead of
    // recursing.
    gGraphicsStarted = true;
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetColorSpaceLinear(GetActiveColorSpace() == 1);
    // The device and the screen are set up anew: the level's values go to them again.
    if (QualitySettings* quality = GetQualitySettings())
        quality->ApplySettings(-1, false);
    // Comes last so that subscribers find the colour space and the quality values already applied.
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    return true;
}

bool IsEngineGraphicsStarted()
{
    return gGraphicsStarted;
}

// Resets the flag and releases nothing; the next InitializeEngineGraphics then runs its whole
// sequence again, Create calls included.
void ClearEngineGraphicsStarted()
{
    gGraphicsStarted = false;
}
