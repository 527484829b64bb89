#pragma once
// Platform facts kept by the shell that engine code reads, and the small
// functions through which the shell's views, surfaces, sensors and keyboard
// read engine settings and hand data to the engine. Main thread only.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class ShellScreen;
class ShellView;

// The engine's list of displays: an entry keeps its index while its screen
// stays connected; a cleared entry (screen gone) is reused first.
constexpr int32_t kMaxEngineDisplays = 8;

struct EngineDisplayInfo
{
    ShellScreen* nativeDisplay = nullptr; // null: cleared
    int32_t renderingWidth = 0;
    int32_t renderingHeight = 0;
};

// Clears the entries whose screen is not among the displays, adds the new
// ones (a ninth is left out), marks every entry's sizes for re-reading and
// raises the deferred displays-changed event.
void EngineUpdateDisplayList(ShellScreen* const* displays, int32_t count);
// The display list changed: the scripts get the new list and their
// displays-updated event.
void EngineDisplaysChanged();
// The display's sizes are read again at the next GetDisplayInfo.
void EngineInvalidateDisplay(const ShellScreen* display);
// Null for a negative, too large or cleared index; the first call after a
// change reads the rendering size from the shell.
EngineDisplayInfo* GetDisplayInfo(int32_t index);
bool IsPrimaryDisplay(int32_t index);
// The entries in use or cleared.
int32_t GetEngineDisplayCount();
// The entry's screen without reading its sizes; null when cleared or out of range.
ShellScreen* GetEngineDisplayNative(int32_t index);
void ResetEngineDisplayListForTests();

// Rendering parameters of the display surfaces.
// The quality level's anti-aliasing (else the default), at most 4; below 2 is 1.
int32_t EngineGetDesiredMSAASampleCount(int32_t defaultSamples);
bool EngineGetSRGBRequested();
bool EngineGetWideColorRequested();
bool EngineIsWideColorSupported();
// 0 (sRGB) always; 3 (Display P3) with wide colour.
bool EngineIsColorGamutSupported(int32_t gamut);
// "framebufferDepthMemorylessMode" 1, or 2 with the hint, on a device with memoryless textures.
bool EngineGetMemorylessDepthRequested(bool hint);
bool EngineGetDisableDepthAndStencil();
bool EngineGetMetalFramebufferOnly();
bool EngineGetPreserveFramebufferAlpha();
// The content scale for a fixed target pixel density, or -1 when the
// density scaling is off or would not lower the resolution.
float EngineGetFixedDPIScale(const ShellScreen* screen);
// The rendering API the shell selected (ShellSelectedRenderingAPI); the
// OpenGL ES device asks under its own name.
int EngineGetSelectedRenderingAPI();
int EngineGetSelectedRenderingAPIGLES();

// No relative mouse position on this platform: 0, with both outputs 0.
int32_t EngineRelativeMouseAt(const ShellScreen* display, int32_t* x, int32_t* y);

// Screen and orientation state of the platform screen manager (zeros and
// false without one; the orientation comes back unchanged).
// Per side the scripts' requested size when set, else the rendering size.
void EngineGetWantedRenderingSize(int32_t* width, int32_t* height);
// The drawable's size in pixels as the main view last reported it.
void EngineGetSystemScreenSize(int32_t* width, int32_t* height);
int32_t EngineUpdateScreenSize(int32_t pixelWidth, int32_t pixelHeight, int32_t orientation);
void EngineUpdateSafeArea(float x, float y, float width, float height);
void EngineUpdateCutouts(const float* x, const float* y, const float* width, const float* height, int32_t count);
// The pending request's orientation, else the current one; above 4 is 1.
int32_t EngineGetEffectiveOrientation();
// Orientation 1 to 4: its bit in the screen manager's auto-rotation set.
bool EngineIsOrientationEnabled(int32_t orientation);
bool EngineIsOrientationRequestPending();
bool EngineIsAutorotationRequested();
bool EngineAutorotationSettingsChanged();
void EngineClearOrientationRequest();
bool EngineHideHomeIndicator();
bool EngineDeferSystemGesturesTop();
bool EngineDeferSystemGesturesLeft();
bool EngineDeferSystemGesturesBottom();
bool EngineDeferSystemGesturesRight();

// Input and sensors: joystick axes and buttons, key names, motion readings and
// view touch modes reach the legacy input; keys and key commands are not
// taken yet.
void EngineSetJoystickAxis(int32_t joystick, int32_t axis, float value);
void EngineSetJoystickButton(int32_t keyCode, bool pressed);
void EngineSetKeyState(int32_t keyCode, bool pressed);
void EngineSendKeyCommand(const char* command);
// The key code of a key name; 0 for unknown names.
int32_t EngineKeyCodeFromName(const char* name);
void EngineSetGyroRotationRate(float x, float y, float z);
void EngineSetDeviceMotionRotationRate(float x, float y, float z);
void EngineSetGravity(float x, float y, float z);
void EngineSetUserAcceleration(float x, float y, float z);
void EngineSetAttitude(float x, float y, float z, float w);
void EngineAddAcceleration(float x, float y, float z, double timestamp);
bool EngineIsGyroAvailable();
void EngineSetViewTouchMode(ShellView* view, int32_t mode);

// Device facts, paths and settings.
core::string EngineGetDocumentsPath();
core::string EngineGetCachesPath();
bool EngineUseOSAutorotation();
int32_t EngineGetAccelerometerFrequency();
// The player setting "iosUseCustomAppBackgroundBehavior": the project
// handles resigning active itself; false while no settings are loaded.
bool EngineUseCustomAppBackgroundBehavior();
// The player setting "productName": the game's name; empty while no settings are loaded.
core::string EngineGetProductName();
