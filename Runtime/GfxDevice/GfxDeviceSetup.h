#pragma once
// Creation and destruction of the process's graphics device.
#include <cstdint>
#include <pthread.h>

class GfxDevice;

// The shell's rendering API values.
constexpr int32_t kRenderingAPINone = 0;
constexpr int32_t kRenderingAPIOpenGLES2 = 2;
constexpr int32_t kRenderingAPIOpenGLES3 = 3;
constexpr int32_t kRenderingAPIMetal = 4;

// 2, 3, 4 give the OpenGL ES 2, OpenGL ES 3 and Metal device types; any other
// value the null device type, which no factory makes.
int32_t GetGfxDeviceTypeForRenderingAPI(int32_t renderingAPI);

// Decides the threading mode, creates the device for the platform's rendering
// API, reads its present timing and installs it; sets up what depends on the
// device, hooks the present timing points into the player loop and, last,
// tells the shell that graphics are ready. Null (the threading mode restored,
// nothing installed, the shell not told) when no device of that type can be
// made: this build has the OpenGL ES factory only.
GfxDevice* InitializeGfxDevice();
// Makes the device of the type through the device client or directly, as the
// threading mode adjusted for the type asks; null restores the mode.
GfxDevice* CreateGfxDeviceOfType(int32_t deviceType, uint32_t flags);
// The device that executes commands, made by the type's factory; the calling
// thread becomes its owner.
GfxDevice* CreateRealGfxDevice(int32_t deviceType);
// The device's present timing: its default, or the "gfx-jobs-sync" option when
// that names a timing exactly.
void ParseGfxPresentTimingOption(GfxDevice& device);

// Tests: the rendering API device creation uses in place of the shell's
// choice; kRenderingAPIFromShell (the default) asks the shell.
constexpr int32_t kRenderingAPIFromShell = -1;
void SetGfxDeviceRenderingAPIForTests(int32_t renderingAPI);
int32_t GetGfxDeviceRenderingAPIForTests();

// On the switch the capabilities fail after the device exists: the device is
// destroyed again and the result is null (tests).
void SetGfxDeviceCapsFailForTests(bool fail);
// Fills the graphics caps with the null device's answers.
void FillNullDeviceCaps();
// Destroys the installed device and frees the texture id map's pages; nothing
// without one.
void DestroyGfxDevice();
// Destroys a separate real device; nothing when it is the current device.
void DestroyRealGfxDevice();

// The thread that owns the real device (the main thread until set); passed on
// to the real device when one exists.
void SetRealGfxDeviceThreadOwner(pthread_t thread);
