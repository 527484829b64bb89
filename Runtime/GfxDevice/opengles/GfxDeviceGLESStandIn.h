#pragma once
// The engine's device while the OpenGL ES API is chosen: the null device,
// with the OpenGL ES device's part around the frame. Made, it sets up the
// master context and reads the context's API and extensions; each frame
// starts with the engine's colour buffer cleared to black and ends in a
// present through the platform layer.

class GfxDevice;

GfxDevice* CreateGfxDeviceGLESStandIn();
