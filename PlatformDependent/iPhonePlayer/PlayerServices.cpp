/*
 * Keeps one table of function pointers through which callers reach the engine. The active table
 * starts as a copy of the real one and is replaced whole when tests install their own. Two
 * wrappers adapt what a plain pointer cannot express: a call on the preload manager, and device
 * creation that also sets up the shell's wait for presents.
 */
#include "PlatformDependent/iPhonePlayer/PlayerServices.h"
#include "PlatformDependent/iPhonePlayer/ScriptingStart.h"
#include "Platform/Shell/ShellScreenshot.h"
#include "Runtime/GfxDevice/GfxDevice.h"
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

// Frames handed to a render thread are presented there, later; a direct
// device has nothing on its way.
void WaitForRenderThreadPresents()
{
    // The shell keeps this function as a hook, so it has to cope with a call made while no device
    // exists.
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // The fence goes in behind the commands queued so far, so waiting for it waits for them too.
    device.WaitOnCPUFence(device.InsertCPUFence());
}

// The shell's screenshots wait for the frames on their way.
GfxDevice* InitializeGfxDeviceForShell()
{
    GfxDevice* device = InitializeGfxDevice();
    // A failed creation passes null, which also withdraws a hook left from an earlier device.
    ShellSetPresentSync(device ? &WaitForRenderThreadPresents : nullptr);
    return device;
}

constexpr PlayerServices kRealServices{
    .initializeRuntime = &PlayerInitializeRuntime,
    .cleanupRuntime = &PlayerCleanupRuntime,
    .startScripting = &StartScriptingRuntime,
    .initEngineNoGraphics = &PlayerInitEngineNoGraphics,
    .initializeGfxDevice = &InitializeGfxDeviceForShell,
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

// Initialized at compile time, so static constructors elsewhere can already use the table.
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
