#pragma once
// Creation and destruction of the process's graphics device.
#include <cstdint>

class GfxDevice;

// The shell's rendering API values.
constexpr int32_t kRenderingAPINone = 0;
constexpr int32_t kRenderingAPIOpenGLES2 = 2;
constexpr int32_t kRenderingAPIOpenGLES3 = 3;
constexpr int32_t kRenderingAPIMetal = 4;

// 2, 3, 4 give the OpenGL ES 2, OpenGL ES 3 and Metal device types; any other
// value the null device.
int32_t GetGfxDeviceTypeForRenderingAPI(int32_t renderingAPI);

// Creates the device for the platform's selected rendering API and installs
// it; last, tells the shell that graphics are ready. Null (nothing installed,
// the shell not told) when no device of that type can be made: this build has
// only the null device, which the OpenGL ES APIs get with the OpenGL ES
// device's stand-in around it.
GfxDevice* InitializeGfxDevice();
// Fires initializedGfxDevice once the device exists, fills the capabilities
// and fires gfxCapsInitialized. On the switch the capabilities fail: the device
// is destroyed again and the result is null (tests).
void SetGfxDeviceCapsFailForTests(bool fail);
// Fills the graphics caps with the null device's answers.
void FillNullDeviceCaps();
// Destroys the installed device; nothing without one.
void DestroyGfxDevice();
