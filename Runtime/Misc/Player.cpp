/*
 * Carries the player from start to shutdown: it brings up the runtime and graphics, loads the
 * first scene, draws and presents frames, and handles pause, focus, quitting and clean-up. The
 * flags in gPlayer connect the steps: the platform's render switches are kept there for the frame
 * systems to read, drawing sets frameRendered and presenting clears it. Clean-up first asks
 * NotifyPlayerQuit and goes no further when the quit is refused. Managers fetched by pointer may
 * be missing, and the step that needs one is then left out.
 */
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameManagerLoading.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderCameras.h"
#include "Runtime/Graphics/SplashScreenRender.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Misc/DebuggerPrompts.h"
#include "Runtime/Misc/EngineCleanup.h"
#include "Runtime/Misc/EngineInitialize.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/PlatformLayer.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingRoot_Kavex.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderTimeValues.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/Player";
constexpr const char* kGlobalGameManagers = "globalgamemanagers";
constexpr const char* kGlobalGameManagersAssets = "globalgamemanagers.assets";
constexpr const char* kFirstLevel = "level0";
constexpr const char* kFirstSharedAssets = "sharedassets0.assets";
constexpr uint32_t kAllManagerSlots = 0xffffffffu;
// Cursor-lock reasons: the player runs, the application has focus.
constexpr int32_t kCursorLockRunning = 1 << 1;
constexpr int32_t kCursorLockFocus = 1 << 4;

// The process-wide player state. The defaults describe a player that runs, has focus and may draw,
// so SetPlayerFocus(true, false) as a first call changes only the cursor lock.
struct PlayerState
{
    bool runtimeInitialized = false;
    int32_t pause = kPlayerRunning;
    bool focus = true;
    bool renderThisFrame = true;
    bool skipRenderingThisFrame = false;
    // Starts true before anything is drawn, so a present at the start of a frame is allowed from
    // the first frame on.
    bool frameRendered = true;
    bool firstPresentPending = true;
};
PlayerState gPlayer;
constinit PlayerFrameStats gFrameStats{};
RuntimeStatic<core::string> gAbsoluteURL(kMemManager, "Player", "AbsoluteURL", RuntimeStaticCreation::kOnFirstUse);

// The parameter type travels with the value and has to be the bool type, because the value itself
// is stored as 1 or 0.
void SendBoolMessage(const MessageIdentifier& message, bool value)
{
    MessageData data;
    data.type = GetMessageParameterType(kMessageParameterBool);
    data.value = value ? 1 : 0;
    SendMessageToActiveGameObjects(message, data);
}

void InvokeApplicationMethod(ScriptingMethodPtr method)
{
    // A method that the managed class lacks is null and is passed over.
    if (method)
        ScriptingInvocation(method).Invoke();
}

// A managed Application without the method has nothing against the quit.
bool ScriptsWantToQuit()
{
    // Without the core scripting classes there is nobody to object either, so the answer is yes.
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (!core || !core->Application_Internal_ApplicationWantsToQuit)
        return true;
    return CoreScriptingInvokers::Application_Internal_ApplicationWantsToQuit();
}

// Gives the cursor back to the system. It withdraws the running reason for the lock; the focus
// reason belongs to SetPlayerFocus.
void ResetCursorForQuit()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (!screen)
        return;
    screen->UpdatePlatformCursor();
    screen->SetCursorVisible(false);
    screen->SetCursorLockState(0);
    screen->AllowCursorLock(kCursorLockRunning, false);
}

// The hook is called in pairs around a present: 1 just before it and 0 just after.
void CallBeforePresentHook(int32_t presenting)
{
    if (PlayerLoopPresentHook hook = GetPlayerLoopSystemTable().hooks.beforePresent)
        hook(presenting);
}

// The overlay of one display: the per-display GUI, then the splash screen, with sRGB writes off.
void DrawDisplayOverlay(GfxDevice& device, int32_t display)
{
    // The caller's sRGB state is saved and put back at the end, since the overlay is drawn in the
    // middle of a frame.
    const bool sRGB = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    if (PlayerLoopDisplayHook gui = GetPlayerLoopSystemTable().hooks.perDisplayGUI)
        gui(display);
    DrawSplashScreen();
    device.SetSRGBWrite(sRGB);
}
} // namespace

void PlayerInitializeRuntime()
{
    if (gPlayer.runtimeInitialized)
        return;
    // Set before the call, so a nested call returns at once instead of initialising twice.
    gPlayer.runtimeInitialized = true;
    RuntimeInitialize();
}

void PlayerCleanupRuntime()
{
    if (!gPlayer.runtimeInitialized)
        return;
    gPlayer.runtimeInitialized = false;
    // The services go first, then the player loop, and the memory clean-up comes last because the
    // steps before it still release what they own.
    RuntimeCleanupServices();
    FreePlayerLoop();
    RuntimeCleanupMemory();
}

// Each stage needs the one before it, and the first failure prints its reason to the console and
// returns false. Stages already done are not undone here.
bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // An empty string means that the GPU is supported; otherwise the text is the reason. The check
    // comes before the graphics managers load, so an unsupported GPU stops the start early.
    const core::string gpu = CheckGPUSupport(GetGraphicsCaps(), GetRequiredGLESLevel(), GetActiveColorSpace());
    if (!gpu.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: GPU not supported; %s\n", gpu.c_str());
        return false;
    }
    WaitForManagedDebugger();
    // The same convention: the text is empty on success and an error message otherwise.
    const core::string error = LoadGlobalGameManagersGraphics(kGlobalGameManagers, kGlobalGameManagersAssets, kAllManagerSlots);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    SetBuiltinTimeValues(-1.0f);
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetSRGBWrite(GetActiveColorSpace() == 1);
    GlobalCallbacks::Get().initializedPlayerGraphics.Invoke();
    return true;
}

// Null does not mean failure. It is returned for a synchronous load and also when the VR device
// shows its own splash screen, in which case no load has been started here.
AsyncOperation* PlayerLoadFirstScene(bool async)
{
    // An empty active scene has to exist before the listeners run, so that whatever they create
    // has a scene to go to.
    GetSceneManager().CreateAndActivateEmptyScene();
    GlobalCallbacks::Get().beforeLoadFirstScene.Invoke();
    // A VR device that shows its own splash screen loads the first scene from there.
    if (IVRDevice* vr = GetIVRDevice(); vr && vr->IsSplashScreenWanted())
    {
        vr->CreateSplashScreen();
        return nullptr;
    }
    return PlayerLoadLevel(async);
}

// Starts the load of the first level. The async form returns the operation to follow; the other
// form returns null after LoadScene.
AsyncOperation* PlayerLoadLevel(bool async)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    // Objects kept across scene loads are detached before the first scene comes in, and the time
    // manager is reset so that the scene starts with fresh time.
    scenes.GetDontDestroyOnLoadScene().DetachAllRoots();
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);
    const BuildSettings* build = GetBuildSettingsPtr();
    // The path is only the scene's name in the build list. With no build settings or an empty list
    // it is empty, and the load still goes by the fixed level and shared-assets file names.
    const char* path = build && !build->GetScenes().empty() ? build->GetScenes()[0].c_str() : "";
    SceneLoadRequest request;
    request.loadMode = kLoadFirstScene;
    const GUID none{};
    if (async)
        return scenes.LoadSceneAsync(path, kFirstLevel, kFirstSharedAssets, none, 0, request, nullptr);
    request.mustCompleteNextFrame = true;
    scenes.LoadScene(path, kFirstLevel, kFirstSharedAssets, none, 0, request);
    return nullptr;
}

// Draws one frame for the single display. With present false the device's frame is left open, and
// the caller must end and present it, as the PresentAfterDraw system does.
void PlayerRenderFrame(bool present)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // HandleInvalidState gets one chance to recover the device. If that fails the frame is dropped
    // before any state changes, so frameRendered keeps its old value.
    if (!device.IsValidState() && !device.HandleInvalidState())
    {
        SubmitLogEntry(MakeLogEntry("Skipped rendering frame because GfxDevice is in invalid state (device lost)", kLogModeLog,
                                    kSourceFile, __LINE__));
        return;
    }
    device.SetSRGBWrite(GetActiveColorSpace() == 1);
    RenderManager& render = GetRenderManager();
    // Offscreen cameras render before the back buffer is made active, so their results are ready
    // for the display's cameras.
    render.RenderOffscreenCameras();
    device.SetBackBufferActive();
    // A frame may already be open at this point, so one is begun only when none is.
    if (!device.IsInsideFrame())
        device.BeginFrame();

    // One display on this platform.
    constexpr int32_t kDisplay = 0;
    device.RecreateBackBuffer(kDisplay);
    device.SetActiveDisplay(kDisplay);
    render.RenderCameras(kDisplay);
    if (PlayerLoopDisplayHook perDisplay = GetPlayerLoopSystemTable().hooks.perDisplay)
        perDisplay(kDisplay);
    // The overlay comes after the cameras and the per-display hook, which puts the GUI and the
    // splash screen on top of the scene.
    DrawDisplayOverlay(device, kDisplay);

    device.FlushPresentIfTiming(0);
    device.SetBackBufferActive();
    // Draw requests live for one frame, also those of cameras that did not render.
    ClearAllIntermediateRenderers();
    gPlayer.frameRendered = true;
    if (present)
    {
        // The frame is closed here, so the check in PlayerPresentFrame does not end it a second
        // time.
        device.EndFrame();
        PlayerPresentFrame();
    }
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->EndOfFrameForDisplay(kDisplay);
}

void PlayerPresentFrame()
{
    // When the VR device takes the present, the normal path below with its own present is left
    // out.
    if (IVRDevice* vr = GetIVRDevice(); vr && vr->TakePresent())
        return;
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        // Presenting needs a closed frame, and callers may arrive with one still open.
        if (device.IsInsideFrame())
            device.EndFrame();
        device.SetInvertProjectionMatrix(false);
        device.PresentFrameWithInterval(-1);
    }
    // Cleared so that the same image is not presented again at the start of the next frame.
    gPlayer.frameRendered = false;
}

// Presents after drawing when the decision is 1. With 0 the present is left to the start of the
// next frame, except the very first time: two calls with 0 present once, on the first. With -1,
// which stands for no device, nothing is presented.
void PlayerPresentAfterDraw(int32_t presentDecision)
{
    if (presentDecision == 1 || (presentDecision == 0 && gPlayer.firstPresentPending))
    {
        CallBeforePresentHook(1);
        PlayerPresentFrame();
        CallBeforePresentHook(0);
    }
    // Cleared even when nothing was presented, so the exception for the first frame is used up by
    // the first call.
    gPlayer.firstPresentPending = false;
}

// Announces the quit and returns whether it goes ahead. The input manager's request flag carries
// the vote: it is raised first, a refusal clears it, and the flag is read at the end.
bool NotifyPlayerQuit(bool forceQuit)
{
    // Without player settings no game is loaded, so there is nobody to tell and the quit goes
    // ahead.
    if (!GetPlayerSettingsPtr())
        return true;
    InputManager* input = GetInputManagerPtr();
    if (input)
        input->RequestQuit(0);
    MessageData none;
    SendMessageToActiveGameObjects(kOnApplicationQuit, none);
    // Scripts are asked even when the quit is forced, but then their answer has no effect. Without
    // an input manager there is no flag to clear, so a refusal cannot hold the quit back.
    if (!ScriptsWantToQuit() && !forceQuit && input)
        input->ClearQuitRequest();
    // Example: a refusal clears the quit flag, and with no stop requested the result is false. If
    // a stop is requested, the quit goes ahead despite the refusal.
    if (!forceQuit && input && !input->ShouldQuit() && !input->ShouldStop())
        return false;

    // From here on the quit is final, so the managed quit notice and the teardown steps run only
    // for a quit that really happens.
    if (const CoreScriptingClasses* core = GetCoreScriptingClasses())
        InvokeApplicationMethod(core->Application_Internal_ApplicationQuit);
    if (IAudio* audio = GetIAudio())
        audio->ShutdownVideoTextures();
    ResetCursorForQuit();
    // Loading stops before the scenes still being loaded are unloaded, so that no new one is added
    // meanwhile.
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->Stop();
    GetSceneManager().UnloadAllLoadingScenes();
    return true;
}

bool PlayerCleanup(bool forceQuit)
{
    // The state is written directly rather than through SetPlayerPause, so audio, scripts and
    // listeners get no pause notice during a quit.
    gPlayer.pause = kPlayerPaused;
    if (!NotifyPlayerQuit(forceQuit))
    {
        gPlayer.pause = kPlayerRunning;
        return false;
    }
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerCleanup.Invoke();
    // Goes before the engine and the persistent manager, which loading depends on.
    DestroyPreloadManager();
    PlayerPrefsSync();
    // The platform's input-system objects: none exist on this platform.
    CleanupEngine();
    CleanupPersistentManager();
    // Its reads go through the reader: it goes first.
    DestroyAsyncUploadManager();
    DestroyAsyncReadManager();
    // No cached layout may outlive the domain that its script classes came from.
    callbacks.clearSerializationCaches.Invoke();
    ShutdownScriptingRoot();
    ShutdownJobSystem();
    ClearConversionsAtShutdown();
    return true;
}

int32_t GetPlayerPause()
{
    return gPlayer.pause;
}

// Moves between running, pausing and paused. Pausing already halts audio and directors, but only
// running and paused are reported to the VR device and the listeners. A change from 1 to 2 passes;
// from 2 to 1 is ignored, as is a repeated state.
void SetPlayerPause(int32_t state, bool sendEvents)
{
    // The VR device may hold a pause of its own that the application cannot lift.
    IVRDevice* vr = GetIVRDevice();
    if (vr && !vr->FilterPauseChange(gPlayer.pause, state))
        return;
    if (state == gPlayer.pause || (state == kPlayerPausing && gPlayer.pause == kPlayerPaused) || !GetBuildSettingsPtr())
        return;
    const bool paused = state != kPlayerRunning;
    if (IAudio* audio = GetIAudio())
        audio->SetApplicationPause(paused);
    GetDirectorManager().OnApplicationPause(paused);
    if (TimeManager* time = GetTimeManagerPtr())
        time->MarkFixedNextDelta();
    // The cursor is hidden only once the pause is complete, but the running reason for its lock is
    // withdrawn as soon as pausing begins.
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen && state == kPlayerPaused)
        screen->SetCursorVisible(false);
    if (screen)
        screen->AllowCursorLock(kCursorLockRunning, state == kPlayerRunning);
    // Stored before the notices below, so a listener that asks GetPlayerPause sees the new state.
    gPlayer.pause = state;
    if (vr && (state == kPlayerRunning || state == kPlayerPaused))
        vr->OnPauseChanged(state == kPlayerPaused);
    if (state != kPlayerPausing && sendEvents)
        GlobalCallbacks::Get().playerPauseChanged.Invoke(state == kPlayerPaused);
}

bool GetPlayerFocus()
{
    return gPlayer.focus;
}

void SetPlayerFocus(bool focus, bool force)
{
    // Comes before the early return, so the screen manager follows the focus even when the value
    // has not changed or no build settings are loaded.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->AllowCursorLock(kCursorLockFocus, focus);
    if (!GetBuildSettingsPtr() || (focus == gPlayer.focus && !force))
        return;
    // Stored before scripts are told, so their handlers read the new value.
    gPlayer.focus = focus;
    if (!focus)
        ResetTouchInput();
    if (GetScriptingManager())
        CoreScriptingInvokers::Application_InvokeFocusChanged(focus);
    SendBoolMessage(kOnApplicationFocus, focus);
}

// Native listeners are told first, and they are told even without scripting.
void PlayerLowMemory()
{
    GlobalCallbacks::Get().lowMemory.Invoke();
    if (!GetScriptingManager())
        return;
    if (const CoreScriptingClasses* core = GetCoreScriptingClasses())
        InvokeApplicationMethod(core->Application_CallLowMemory);
}

void SetPlayerAbsoluteURL(const char* url)
{
    *gAbsoluteURL = url ? url : "";
    // The player settings keep it as the deep link and tell scripts.
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->SetDeepLinkURL(gAbsoluteURL->c_str());
    else if (GetScriptingManager())
        CoreScriptingInvokers::Application_InvokeDeepLinkActivated(gAbsoluteURL->c_str());
}

const char* GetPlayerAbsoluteURL()
{
    // Checking for creation first keeps a mere query from creating the string. The pointer is into
    // the stored string, so do not keep it across SetPlayerAbsoluteURL.
    return gAbsoluteURL.IsCreated() ? gAbsoluteURL->c_str() : "";
}

bool GetPlayerRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->m_RunInBackground;
}

// The two switches are independent. Both true means a frame that runs the rendering phase's
// bookkeeping without drawing.
void SetPlayerRenderFlags(bool renderThisFrame, bool skipRenderingThisFrame)
{
    gPlayer.renderThisFrame = renderThisFrame;
    gPlayer.skipRenderingThisFrame = skipRenderingThisFrame;
}

bool IsPlayerRenderingThisFrame()
{
    return gPlayer.renderThisFrame;
}

bool IsPlayerSkippingRenderingThisFrame()
{
    return gPlayer.skipRenderingThisFrame;
}

bool IsPlayerFrameRendered()
{
    return gPlayer.frameRendered;
}

bool IsPlayerFirstPresentPending()
{
    return gPlayer.firstPresentPending;
}

// Points at a static record, so the result is never null and stays valid for the whole run.
const PlayerFrameStats* GetPlayerFrameStats()
{
    return &gFrameStats;
}

bool IsPlayerQuitRequested()
{
    const InputManager* input = GetInputManagerPtr();
    return input && input->ShouldQuit();
}

bool IsPlayerStopRequested()
{
    const InputManager* input = GetInputManagerPtr();
    return input && input->ShouldStop();
}

// Without an input manager the code is 0, the usual value for success.
int32_t GetPlayerExitCode()
{
    const InputManager* input = GetInputManagerPtr();
    return input ? input->GetExitCode() : 0;
}

bool GetPlayerSettingsForPlatform(PlayerSettingsForPlatform& out)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!settings)
        return false;
    out.allowedAutorotateToPortrait = settings->m_AllowedAutorotateToPortrait;
    out.allowedAutorotateToPortraitUpsideDown = settings->m_AllowedAutorotateToPortraitUpsideDown;
    out.allowedAutorotateToLandscapeRight = settings->m_AllowedAutorotateToLandscapeRight;
    out.allowedAutorotateToLandscapeLeft = settings->m_AllowedAutorotateToLandscapeLeft;
    out.defaultScreenOrientation = settings->m_DefaultScreenOrientation;
    out.disableOldInputManagerSupport = settings->m_DisableOldInputManagerSupport;
    out.enableNativePlatformBackendsForNewInputSystem = settings->m_EnableNativePlatformBackendsForNewInputSystem;
    out.iosUseCustomAppBackgroundBehavior = settings->m_IosUseCustomAppBackgroundBehavior;
    return true;
}

void ResetPlayerStateForTests()
{
    // The runtime flag is kept because the runtime itself is not torn down here; losing it would
    // make PlayerCleanupRuntime do nothing.
    const bool runtime = gPlayer.runtimeInitialized;
    gPlayer = PlayerState();
    gPlayer.runtimeInitialized = runtime;
}
