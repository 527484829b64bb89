#pragma once
// The OpenGL ES device factories. CreateGfxDeviceGLES makes and initialises
// the OpenGL ES device for a device type (8, 11 or 17): null when the
// context cannot be made. The player's device creation calls
// CreatePlayerGfxDeviceGLES, which makes that device; tests swap it to make
// a recording null device or to fail.
#include <cstdint>

class GfxDevice;

GfxDevice* CreateGfxDeviceGLES(int32_t deviceType);
GfxDevice* CreatePlayerGfxDeviceGLES(int32_t deviceType);

using GLESGfxDeviceFactory = GfxDevice* (*)(int32_t deviceType);
// Null restores the OpenGL ES device.
void SetGLESGfxDeviceFactoryForTests(GLESGfxDeviceFactory factory);
GLESGfxDeviceFactory GetGLESGfxDeviceFactoryForTests();
