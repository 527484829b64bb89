// The one-line services of the shell: screen state, input and sensors, device
// facts. Those whose engine owner does not exist yet (the platform screen
// manager's safe area, cut-outs and orientation requests; the legacy input
// manager; the input-system back end) are named no-ops that answer defaults.
#include "PlatformDependent/iPhonePlayer/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/PlatformPaths.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
void ScreenManagerSize(int32_t* width, int32_t* height)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (width)
        *width = screen ? screen->GetWidth() : 0;
    if (height)
        *height = screen ? screen->GetHeight() : 0;
}
} // namespace

// No rendering size is requested apart from the screen's: the current one.
void EngineGetWantedRenderingSize(int32_t* width, int32_t* height) { ScreenManagerSize(width, height); }
void EngineGetSystemScreenSize(int32_t* width, int32_t* height) { ScreenManagerSize(width, height); }
int32_t EngineUpdateScreenSize(int32_t, int32_t, int32_t orientation) { return orientation; }
void EngineUpdateSafeArea(float, float, float, float) {}
void EngineUpdateCutouts(const float*, const float*, const float*, const float*, int32_t) {}

int32_t EngineGetEffectiveOrientation()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetScreenOrientation() : 0;
}

bool EngineIsOrientationEnabled(int32_t orientation)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (!screen || orientation < kScreenPortrait || orientation > kScreenLandscapeRight)
        return false;
    return (screen->GetEnabledAutorotationOrientations() & (1 << (orientation - 1))) != 0;
}

bool EngineIsOrientationRequestPending() { return false; }
bool EngineIsAutorotationRequested() { return false; }
bool EngineAutorotationSettingsChanged() { return false; }
void EngineClearOrientationRequest() {}
bool EngineHideHomeIndicator() { return false; }
bool EngineDeferSystemGesturesTop() { return false; }
bool EngineDeferSystemGesturesLeft() { return false; }
bool EngineDeferSystemGesturesBottom() { return false; }
bool EngineDeferSystemGesturesRight() { return false; }

void EngineSetJoystickAxis(int32_t, int32_t, float) {}
void EngineSetJoystickButton(int32_t, bool) {}
void EngineSetKeyState(int32_t, bool) {}
void EngineSendKeyCommand(const char*) {}
int32_t EngineKeyCodeFromName(const char*) { return -1; }
void EngineSetGyroRotationRate(float, float, float) {}
void EngineSetDeviceMotionRotationRate(float, float, float) {}
void EngineSetGravity(float, float, float) {}
void EngineSetUserAcceleration(float, float, float) {}
void EngineSetAttitude(float, float, float, float) {}
void EngineAddAcceleration(float, float, float, double) {}
bool EngineIsGyroAvailable() { return false; }
void EngineSetViewTouchMode(ShellView*, int32_t) {}

// Empty when the folder is unavailable.
core::string EngineGetDocumentsPath()
{
    const char* path = PlatformDocumentsPath();
    return core::string(path ? path : "", kMemString);
}

core::string EngineGetCachesPath()
{
    const char* path = PlatformCachesPath();
    return core::string(path ? path : "", kMemString);
}

bool EngineUseOSAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->m_UseOSAutorotation;
}

int32_t EngineGetAccelerometerFrequency()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->m_AccelerometerFrequency : 0;
}
