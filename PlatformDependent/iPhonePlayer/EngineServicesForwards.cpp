// The one-line services of the shell: screen state, input and sensors, device
// facts. Those whose engine owner does not exist yet (the legacy input
// manager; the input-system back end) are named no-ops that answer defaults.
#include "Runtime/GfxDevice/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/MotionSensors.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/MotionInput.h"
#include "Platform/Device/PlatformPaths.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
// Screen edges of the defer-system-gestures mode.
constexpr int32_t kDeferTop = 1;
constexpr int32_t kDeferLeft = 2;
constexpr int32_t kDeferBottom = 4;
constexpr int32_t kDeferRight = 8;

bool DefersSystemGestures(int32_t edge)
{
    const ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    return screen && (screen->DeferSystemGesturesMode() & edge) != 0;
}

// The outputs are 0 without a screen manager.
void ScreenManagerSize(int32_t* width, int32_t* height, bool wanted)
{
    int32_t w = 0, h = 0;
    if (const ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr())
    {
        if (wanted)
            screen->GetWantedRenderingSize(w, h);
        else
        {
            w = static_cast<int32_t>(screen->GetSystemWidth());
            h = static_cast<int32_t>(screen->GetSystemHeight());
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}
} // namespace

void EngineGetWantedRenderingSize(int32_t* width, int32_t* height) { ScreenManagerSize(width, height, true); }
void EngineGetSystemScreenSize(int32_t* width, int32_t* height) { ScreenManagerSize(width, height, false); }

int32_t EngineUpdateScreenSize(int32_t pixelWidth, int32_t pixelHeight, int32_t orientation)
{
    ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    return screen ? screen->UpdateScreenSize(pixelWidth, pixelHeight, orientation) : orientation;
}

void EngineUpdateSafeArea(float x, float y, float width, float height)
{
    if (ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr())
        screen->UpdateSafeArea(x, y, width, height);
}

void EngineUpdateCutouts(const float* x, const float* y, const float* width, const float* height, int32_t count)
{
    if (ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr())
        screen->UpdateCutouts(x, y, width, height, count);
}

int32_t EngineGetEffectiveOrientation()
{
    const ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    const int32_t orientation = screen ? screen->EffectiveScreenOrientation() : 0;
    return orientation > kScreenLandscapeRight ? kScreenPortrait : orientation;
}

bool EngineIsOrientationEnabled(int32_t orientation)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (!screen || orientation < kScreenPortrait || orientation > kScreenLandscapeRight)
        return false;
    return (screen->GetAllowedOrientations() & (1 << (orientation - 1))) != 0;
}

bool EngineIsOrientationRequestPending()
{
    const ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    return screen && screen->IsOrientationRequestPending();
}

bool EngineIsAutorotationRequested()
{
    const ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    return screen && screen->IsAutorotationRequested();
}

bool EngineAutorotationSettingsChanged()
{
    const ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    return screen && screen->AutorotationSettingsChanged();
}

void EngineClearOrientationRequest()
{
    if (ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr())
        screen->ClearOrientationRequest();
}

bool EngineHideHomeIndicator()
{
    const ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    return screen && screen->HideHomeIndicator();
}

bool EngineDeferSystemGesturesTop() { return DefersSystemGestures(kDeferTop); }
bool EngineDeferSystemGesturesLeft() { return DefersSystemGestures(kDeferLeft); }
bool EngineDeferSystemGesturesBottom() { return DefersSystemGestures(kDeferBottom); }
bool EngineDeferSystemGesturesRight() { return DefersSystemGestures(kDeferRight); }

void EngineSetJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickAxis(joystick, axis, value);
}

// Controller buttons arrive as the keys of their names, by the road of the
// hardware keys' legacy half (the input-system back end has its own devices).
// The controllers are polled every frame, so their buttons report their state
// every frame: a release of a button the controllers do not hold changes no
// key and makes no key event (the GUI would run a pass for each). An
// any-joystick button held by an XR device alone is not theirs to release.
void EngineSetJoystickButton(int32_t keyCode, bool pressed)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings && settings->m_DisableOldInputManagerSupport)
        return;
    if (!pressed)
    {
        const InputManager* input = GetInputManagerPtr();
        const int32_t anyButton = keyCode - kJoystickButtonKeyBase;
        const bool anyJoystick = anyButton >= 0 && anyButton < kJoystickButtonsPerJoystick;
        if (input && keyCode >= 0 && keyCode < kKeyCodeCount &&
            !(anyJoystick ? input->IsAnyJoystickButtonHeldBy(InputManager::kAnyJoystickFromKeys, anyButton) : input->GetKey(keyCode)))
            return;
    }
    ProcessKeyEvent(keyCode, pressed);
}

void EngineSetKeyState(int32_t keyCode, bool pressed)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings && settings->m_EnableNativePlatformBackendsForNewInputSystem)
        SetHardwareKeyState(keyCode, pressed);
    if (!settings || !settings->m_DisableOldInputManagerSupport)
        ProcessKeyEvent(keyCode, pressed);
}

void EngineSendKeyCommand(const char* input)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings && settings->m_EnableNativePlatformBackendsForNewInputSystem)
        SendKeyCommandText(input ? input : "");
}
int32_t EngineKeyCodeFromName(const char* name) { return KeyCodeFromName(name); }
void EngineSetGyroRotationRate(float x, float y, float z) { SetGyroRotationRate(x, y, z); }
void EngineSetDeviceMotionRotationRate(float x, float y, float z) { SetDeviceMotionRotationRate(x, y, z); }
void EngineSetGravity(float x, float y, float z) { SetGravity(x, y, z); }
void EngineSetUserAcceleration(float x, float y, float z) { SetUserAcceleration(x, y, z); }
void EngineSetAttitude(float x, float y, float z, float w) { SetAttitude(x, y, z, w); }
void EngineAddAcceleration(float x, float y, float z, double timestamp) { AddAccelerationSample(x, y, z, timestamp); }
bool EngineIsGyroAvailable() { return IsGyroscopeAvailable(); }
void EngineSetViewTouchMode(ShellView* view, int32_t mode) { SetViewTouchMode(view, mode); }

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
