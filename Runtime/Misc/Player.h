#pragma once
// The player's side of the process lifecycle as it stands today, called by the
// platform layer: the runtime, the graphics stage, the first scene, one frame,
// pause, focus, low memory, the deep link and the clean-up. Without scenes,
// player settings or an input manager yet, each does the part that exists.
// Main thread only. (The stage without graphics is PlayerInitEngineNoGraphics,
// Runtime/Misc/PlayerInitEngine.h.)
#include <cstdint>

class AsyncOperation;

constexpr int32_t kPlayerRunning = 0;
constexpr int32_t kPlayerPausing = 1;
constexpr int32_t kPlayerPaused = 2;

// The runtime services (RuntimeInitialize) once per process; a repeated call does nothing.
void PlayerInitializeRuntime();
// Their clean-up (RuntimeCleanup); nothing when the runtime was not initialised here.
void PlayerCleanupRuntime();

// The graphics-dependent start after the device exists; true.
bool PlayerInitEngineGraphics();
// There are no scenes to load yet: null either way.
AsyncOperation* PlayerLoadFirstScene(bool async);
// One frame: the platform's deferred events, then the memory maintenance.
void PlayerLoop();
// One splash-only frame: nothing is drawn yet.
void PlayerRenderSplashFrame(bool present);
// "OnApplicationQuit" to every active game object, then the asynchronous reader
// and the scripting root stop; true.
bool PlayerCleanup(bool force);

int32_t GetPlayerPause();
// kPlayerRunning or kPlayerPaused; a pausing request while paused does nothing.
void SetPlayerPause(int32_t state, bool notify);
bool GetPlayerFocus();
// When the value changes (or force): stores it, resets the touch input when
// focus is lost, tells the managed Application and sends "OnApplicationFocus".
void SetPlayerFocus(bool focus, bool force);
// Tells the managed Application of the warning when scripting is up.
void PlayerLowMemory();
// Keeps the address that opened the application and, when scripting is up,
// tells the managed Application.
void SetPlayerAbsoluteURL(const char* url);
const char* GetPlayerAbsoluteURL();

// The input manager's quit-request flags: quit (the process ends) and stop
// (the frames end). Both false until the input manager exists.
bool IsPlayerQuitRequested();
bool IsPlayerStopRequested();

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
