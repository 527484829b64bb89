#pragma once
// The OpenGL ES device factory that device creation calls for the OpenGL ES
// and OpenGL Core types. For now it makes the OpenGL ES stand-in device (a
// null device), so the player runs headless; tests swap it to make a plain
// null device or to fail.
#include <cstdint>

class GfxDevice;

GfxDevice* CreateGfxDeviceGLES(int32_t deviceType);

using GLESGfxDeviceFactory = GfxDevice* (*)(int32_t deviceType);
// Null restores the stand-in.
void SetGLESGfxDeviceFactoryForTests(GLESGfxDeviceFactory factory);
