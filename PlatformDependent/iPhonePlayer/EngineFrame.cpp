// One engine frame per display refresh, and the frame's input and requests.
#include "PlatformDependent/iPhonePlayer/MotionSensors.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryState.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInput.h"
#include "PlatformDependent/iPhonePlayer/PlayerServices.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Scripting/AsyncOperation.h"
#include "Runtime/Misc/DeferredUIRequests.h"
#include "Runtime/Input/PlatformLayer.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
constexpr int kDefaultTargetFrameRate = 30;

// Until the first scene is active: the load advances behind the splash
// screen, which is held opaque once its logos are over until the load is
// done; the frame in which it is done runs the first player loop.
void RunSplashFrame(EngineEntryState& state, const PlayerServices& player)
{
    if (!IsSplashScreenFadingOrDone())
    {
        player.updatePreloading();
        player.renderSplashFrame(true);
        return;
    }
    AsyncOperation* operation = state.firstSceneOperation;
    if (!state.firstSceneActivationAllowed)
    {
        state.firstSceneActivationAllowed = true;
        if (operation)
            operation->SetAllowSceneActivation(true);
        SetSplashScreenPaused(true);
    }
    player.updatePreloading();
    if (operation && !operation->IsDone())
    {
        player.renderSplashFrame(true);
        return;
    }
    if (operation)
        operation->Release();
    state.firstSceneOperation = nullptr;
    state.firstSceneLoaded = true;
    SetSplashScreenPaused(false);
    player.loop();
}
} // namespace

void EngineRunFrame()
{
    EngineEntryState& state = GetEngineEntryState();
    const PlayerServices& player = GetPlayerServices();
    SetBatchmode(false);
    SetIsWorldPlaying(true);
    // Rendering is always on and never skipped on this platform.
    SetPlayerRenderFlags(true, false);
    if (state.firstSceneLoaded)
        player.loop();
    else
        RunSplashFrame(state, player);

    if (player.isQuitRequested())
    {
        EngineShutdown();
        AppControllerQuit();
    }
    else if (player.isStopRequested())
    {
        EngineShutdown();
        AppControllerDestroyDisplayLink();
    }
}

void EngineUpdateInput()
{
    EngineEntryState& state = GetEngineEntryState();
    if (GetPlayerServices().getPause() != kPlayerRunning || !IsSplashScreenDone())
        return;
    if (!state.inputStarted)
    {
        ResetTouchInput();
        state.inputStarted = true;
    }
    ReadGyroscope();
    ReadAccelerometer();
    if (NewInputBackend* backend = GetNewInputBackend())
        UpdateNewInputDevices(*backend);
    PublishTouches();
}

void EngineProcessDeferredRequests()
{
    ApplyDeferredUIRequests();
}

void EngineOrientationChanged()
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().FinishRendering();
}

int EngineGetTargetFrameRate()
{
    // A loaded VR device sets the target to its refresh rate (0 while inactive, read as the default).
    const int32_t target = GetPlayerServices().getTargetFrameRate();
    return target < 1 ? kDefaultTargetFrameRate : target;
}

int EngineGetRenderingAPIs(int capacity, int* out)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (!settings || capacity <= 0 || !out)
        return 0;
    const dynamic_array<int32_t>& apis = settings->GetGraphicsAPIs();
    const int count = apis.size() < static_cast<size_t>(capacity) ? static_cast<int>(apis.size()) : capacity;
    for (int i = 0; i < count; ++i)
        out[i] = apis[i];
    return count;
}
