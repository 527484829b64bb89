#include "PlatformDependent/iPhonePlayer/PlayerServices.h"
#include "PlatformDependent/iPhonePlayer/ScriptingStart.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerInitEngine.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/PreloadManager/PreloadManager.h"

namespace
{
void UpdatePreloading()
{
    GetPreloadManager().UpdatePreloading();
}

constexpr PlayerServices kRealServices{
    .initializeRuntime = &PlayerInitializeRuntime,
    .cleanupRuntime = &PlayerCleanupRuntime,
    .startScripting = &StartScriptingRuntime,
    .initEngineNoGraphics = &PlayerInitEngineNoGraphics,
    .initializeGfxDevice = &InitializeGfxDevice,
    .destroyGfxDevice = &DestroyGfxDevice,
    .initEngineGraphics = &PlayerInitEngineGraphics,
    .loadFirstScene = &PlayerLoadFirstScene,
    .updatePreloading = &UpdatePreloading,
    .loop = &PlayerLoop,
    .renderSplashFrame = &PlayerRenderFrame,
    .cleanup = &PlayerCleanup,
    .getPause = &GetPlayerPause,
    .setPause = &SetPlayerPause,
    .setFocus = &SetPlayerFocus,
    .lowMemory = &PlayerLowMemory,
    .setAbsoluteURL = &SetPlayerAbsoluteURL,
    .getTargetFrameRate = &GetTargetFrameRate,
    .isQuitRequested = &IsPlayerQuitRequested,
    .isStopRequested = &IsPlayerStopRequested,
    .getPlayerSettings = &GetPlayerSettingsForPlatform,
};

constinit PlayerServices gServices = kRealServices;
} // namespace

PlayerServices MakePlayerServices()
{
    return kRealServices;
}

const PlayerServices& GetPlayerServices()
{
    return gServices;
}

void SetPlayerServicesForTests(const PlayerServices* services)
{
    gServices = services ? *services : kRealServices;
}
