#pragma once
// The player's side of the process lifecycle, called by the platform layer in
// this order: PlayerInitializeRuntime, PlayerInitEngineNoGraphics
// (Runtime/Misc/PlayerInitEngine.h), the graphics device, PlayerInitEngineGraphics,
// PlayerLoadFirstScene, one PlayerLoop (Runtime/Misc/PlayerLoop.h) per frame;
// SetPlayerPause, SetPlayerFocus and PlayerLowMemory on platform events;
// PlayerCleanup, the device's destruction and PlayerCleanupRuntime at the end.
// A failed stage returns false after printing its message. Main thread only.
#include <cstdint>

class AsyncOperation;

constexpr int32_t kPlayerRunning = 0;
constexpr int32_t kPlayerPausing = 1;
constexpr int32_t kPlayerPaused = 2;

// The runtime (RuntimeInitialize) once; a repeated call does nothing.
void PlayerInitializeRuntime();
// Nothing unless the runtime is initialised: the static clean-ups, the file
// system, the player loop, the allocators' end of process, the log output.
void PlayerCleanupRuntime();

// The graphics-dependent start once the device exists: InitializeEngineGraphics,
// the GPU check, the managed-debugger prompt, every global manager with the
// assets of "globalgamemanagers.assets", the shader time, sRGB writes, and
// initializedPlayerGraphics.
bool PlayerInitEngineGraphics();
// An empty active scene, beforeLoadFirstScene, then PlayerLoadLevel.
AsyncOperation* PlayerLoadFirstScene(bool async);
// Build scene 0 ("level0" with "sharedassets0.assets") as the first scene:
// the operation when asynchronous, else null once it is loaded.
AsyncOperation* PlayerLoadLevel(bool async);

// The frame's rendering: the cameras, the displays, then, when present, the
// frame's end and present. An unrecoverable device skips the frame.
void PlayerRenderFrame(bool present);
// Ends the device's frame and swaps; the frame is no longer pending.
void PlayerPresentFrame();
// Presents on decision 1, or on 0 while the first present is pending.
void PlayerPresentAfterDraw(int32_t presentDecision);

// "OnApplicationQuit" and the managed quit notices; false when scripts refuse
// a quit that is not forced.
bool NotifyPlayerQuit(bool forceQuit);
// The quit, then the player's and the engine's clean-up; false when refused.
bool PlayerCleanup(bool forceQuit);

int32_t GetPlayerPause();
void SetPlayerPause(int32_t state, bool sendEvents);
bool GetPlayerFocus();
void SetPlayerFocus(bool focus, bool force);
// lowMemory, then the managed Application's CallLowMemory.
void PlayerLowMemory();
// Keeps the address that opened the application and, when scripting is up,
// tells the managed Application.
void SetPlayerAbsoluteURL(const char* url);
const char* GetPlayerAbsoluteURL();
// The player settings' runInBackground; false without them.
bool GetPlayerRunInBackground();

// The frame's rendering switches the platform layer writes before each frame.
void SetPlayerRenderFlags(bool renderThisFrame, bool skipRenderingThisFrame);
bool IsPlayerRenderingThisFrame();
bool IsPlayerSkippingRenderingThisFrame();
bool IsPlayerFrameRendered();
bool IsPlayerFirstPresentPending();

// Seven 64-bit values and one 32-bit value; nothing writes them.
struct PlayerFrameStats
{
    uint64_t values[7];
    uint32_t count;
};
const PlayerFrameStats* GetPlayerFrameStats();

// The input manager's quit-request flags: quit (the process ends) and stop
// (the frames end). False without an input manager.
bool IsPlayerQuitRequested();
bool IsPlayerStopRequested();
int32_t GetPlayerExitCode();

// The player settings' fields that the platform layer reads at start-up.
struct PlayerSettingsForPlatform
{
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    // 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left, 4 auto-rotation.
    int32_t defaultScreenOrientation = 4;
    bool disableOldInputManagerSupport = false;
    bool enableNativePlatformBackendsForNewInputSystem = false;
    bool iosUseCustomAppBackgroundBehavior = false;
};
// False, and the record untouched, while no player settings are loaded.
bool GetPlayerSettingsForPlatform(PlayerSettingsForPlatform& out);

void ResetPlayerStateForTests();
