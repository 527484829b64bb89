// The engine's start in stages and its shutdown.
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "PlatformDependent/iPhonePlayer/MotionSensors.h"
#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystemHandler.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryState.h"
#include "PlatformDependent/iPhonePlayer/EngineSaving.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/PlayerServices.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Scripting/AsyncOperation.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ProcessExit.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
constexpr uint32_t kSeedMultiplier = 1812433253u;

// Shared by the stages below: how the first scene was loaded, the pending load operation, and
// whether shutdown has begun.
EngineEntryState gState;

// Start-up failures print their text and end the process; false then (when a
// test's exit hook returns).
bool Fail(const char* text)
{
    ConsolePrintf("   %s\n", text);
    ExitProcess(1);
    return false;
}

bool StartScripting()
{
    // Fail returns false, so the whole expression is false when scripting did not start and the
    // process exit returned.
    return GetPlayerServices().startScripting(GetDataFolderPath()) || Fail("KAVEX initialization failed");
}

// The player settings' "defaultScreenOrientation" as a screen orientation; 0 for none.
int32_t StartOrientation(int32_t defaultScreenOrientation)
{
    // The setting's numbering is its own and needs this table: 2 is landscape right and 3
    // landscape left. An unlisted value gives 0, which makes the caller request nothing.
    switch (defaultScreenOrientation)
    {
        case 0: return kScreenPortrait;
        case 1: return kScreenPortraitUpsideDown;
        case 2: return kScreenLandscapeRight;
        case 3: return kScreenLandscapeLeft;
        case 4: return kScreenAutoRotation;
        default: return 0;
    }
}

void ApplyStartOrientation(const PlayerSettingsForPlatform& settings)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (!screen)
        return;
    // The four permissions are set before any orientation is requested, so that a request for
    // autorotation (setting 4) finds them in place. They apply even when no orientation is
    // requested.
    screen->AllowOrientation(kAutorotatePortrait, settings.allowedAutorotateToPortrait);
    screen->AllowOrientation(kAutorotatePortraitUpsideDown, settings.allowedAutorotateToPortraitUpsideDown);
    screen->AllowOrientation(kAutorotateLandscapeRight, settings.allowedAutorotateToLandscapeRight);
    screen->AllowOrientation(kAutorotateLandscapeLeft, settings.allowedAutorotateToLandscapeLeft);
    if (const int32_t orientation = StartOrientation(settings.defaultScreenOrientation))
        screen->AskOrientation(orientation);
}
} // namespace

EngineEntryState& GetEngineEntryState()
{
    return gState;
}

void EngineInitScripting()
{
    // The result can be ignored here, since a failure has already been printed and sent to the
    // process exit.
    StartScripting();
}

// Needs EngineStartRuntime to have run, because scripting starts from the Data folder it chose;
// the bundle path only replaces that folder for the engine initialization. Each failure returns at
// once, so no later step runs on a half-started engine if the exit hook returns.
void EngineInitWithoutGraphics(const char* bundlePath)
{
    const core::string bundle(bundlePath ? bundlePath : "", kMemTempAlloc);
    // The runtime start chose the Data folder; in the bundle's layout it is bundle/Data.
    const char* dataFolder = GetDataFolderPath();
    const core::string data = dataFolder[0] ? core::string(dataFolder, kMemTempAlloc) : AppendPathName(bundle, "Data");

    if (!StartScripting())
        return;
    MountAssetCatalogHandler();
    const PlayerServices& player = GetPlayerServices();
    if (!player.initEngineNoGraphics(data, bundle))
    {
        Fail("engine initialization failed");
        return;
    }
    // The settings are asked for only once engine initialization has succeeded; without them the
    // screen manager keeps its own orientation state.
    PlayerSettingsForPlatform settings;
    if (player.getPlayerSettings(settings))
        ApplyStartOrientation(settings);
}

// The order matters: the device comes first, then the screen manager's blit texture, then the
// engine's graphics, and input last. A failed stage ends the sequence.
void EngineInitGraphics()
{
    const PlayerServices& player = GetPlayerServices();
    if (!player.initializeGfxDevice())
    {
        Fail("gfx device intialization failed");
        return;
    }
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ObtainLowerResBlitTexture();
    if (!player.initEngineGraphics())
    {
        Fail("gfx intialization failed");
        return;
    }
    PlayerSettingsForPlatform settings;
    const bool haveSettings = player.getPlayerSettings(settings);
    // Missing settings count as the old input manager being in use, so the sensors start unless
    // the settings explicitly disable it.
    if (!haveSettings || !settings.disableOldInputManagerSupport)
        StartMotionSensors();
    InputInit();
}

void EngineLoadFirstScene()
{
    // Published before the world starts playing, so that waking scripts already see the displays.
    EnginePublishDisplayList();
    // The player's world plays from its first scene on: its scripts wake into the managers.
    SetIsWorldPlaying(true);
    const PlayerServices& player = GetPlayerServices();
    // Without a splash screen, or with a VR device, the scene is loaded directly and marked as
    // loaded right here.
    if (!IsSplashScreenEnabled() || GetIVRDevice())
    {
        player.loadFirstScene(false);
        gState.firstSceneLoaded = true;
        return;
    }
    // Behind the splash screen the load runs as an operation whose activation is held back, so the
    // scene cannot appear early. firstSceneLoaded stays false on this path, and the operation is
    // kept in gState.
    gState.firstSceneOperation = player.loadFirstScene(true);
    if (gState.firstSceneOperation)
        gState.firstSceneOperation->SetAllowSceneActivation(false);
}

// Does nothing until the script classes are available, so it can be called before scripting is
// complete.
void EnginePublishDisplayList()
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (!core || !core->Display_RecreateDisplayList || !common || !common->intPtr)
        return;
    // One native pointer per entry of the display list, null for a cleared one,
    // so that every display keeps its index.
    const int32_t count = GetEngineDisplayCount();
    ScriptingArrayPtr displays = Scripting::NewScriptingArray(common->intPtr, sizeof(void*), count);
    void** pointers = Scripting::GetScriptingArrayStart<void*>(displays);
    for (int32_t i = 0; i < count && pointers; ++i)
    {
        pointers[i] = GetEngineDisplayNative(i);
    }
    ScriptingInvocation invocation(core->Display_RecreateDisplayList);
    invocation.Arguments().AddArray(displays);
    invocation.Invoke();
}

// Runs once; later calls return immediately.
void EngineShutdown()
{
    if (gState.shutDown)
        return;
    // Set before the teardown starts, so that a nested call made during the clean-up returns
    // instead of destroying things twice.
    gState.shutDown = true;
    UnmountAssetCatalogHandler();
    const PlayerServices& player = GetPlayerServices();
    player.cleanup(true);
    InputShutdown();
    // The display buffers are released while the graphics device still exists, and the runtime
    // goes only after the device.
    DestroyDisplayRenderBuffers();
    player.destroyGfxDevice();
    player.cleanupRuntime();
    // Also what the scripts' quit messages changed, when the clean-up was refused.
    EngineWillExit();
}

void EngineSetConsolePrintHook(EngineConsolePrintHook hook)
{
    SetConsolePrintHook(hook);
}

void EngineSetTimeSource(double (*source)())
{
    SetTimeSinceStartupSource(source);
}

// Has no effect, on particle systems either, while there is no global random state.
void EngineSetRandomSeed(uint32_t seed)
{
    Rand* state = GetGlobalRandomState();
    if (!state)
        return;
    state->x = seed;
    // Each word is derived from the one before, wrapping at 32 bits. The added 1 keeps a zero seed
    // from giving an all-zero state: seed 0 gives x = 0, y = 1, z = 1812433254.
    state->y = kSeedMultiplier * state->x + 1;
    state->z = kSeedMultiplier * state->y + 1;
    state->w = kSeedMultiplier * state->z + 1;
    // Must follow the four assignments, since the particle systems take their seeds from the new
    // state.
    SeedParticleSystemsFromGlobalRandom();
}

void ResetEngineEntryForTests()
{
    // gState holds a reference to the operation, which would leak if the state were overwritten
    // first.
    if (gState.firstSceneOperation)
        gState.firstSceneOperation->Release();
    gState = EngineEntryState();
}
