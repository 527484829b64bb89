#pragma once
// The player's OpenGL ES device as tests wrap it to look at presented
// frames: the shell's back buffer read back through the device's own
// framebuffer cache, and the factory that makes a device subclass for a
// device type the way the player's factory makes its own.
//
//     class PeekingDevice final : public GfxDeviceGLES
//     {
//         void PresentFrame() override { ReadGLESBackBuffer(*this, m_Frame); GfxDeviceGLES::PresentFrame(); }
//     };
//     SetGLESGfxDeviceFactoryForTests(&MakeGLESDeviceForTests<PeekingDevice>);
#include <cstdint>
#include <new>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESShell.h"

struct GLESBackBufferPixels
{
    int32_t width = 0;
    int32_t height = 0;
    // RGBA8, the bottom row first, as GL reads rows.
    std::vector<uint8_t> rgba;
};

// False (pixels emptied) when the back buffer has no registered framebuffer or no size.
bool ReadGLESBackBuffer(GfxDeviceGLES& device, GLESBackBufferPixels& pixels);

// Null when the device does not initialise at the type's context level.
template <class Device>
GfxDevice* MakeGLESDeviceForTests(int32_t deviceType)
{
    const int32_t level = ChooseContextLevelGLES(deviceType, GetGfxDeviceGLESShell().getSelectedRenderingAPI());
    void* memory = AllocateMemory(sizeof(Device), alignof(Device), kMemGfxDevice, 0, __FILE__, __LINE__);
    auto* device = new (memory) Device();
    if (device->Init(level))
        return device;
    device->~Device();
    FreeMemory(device, kMemGfxDevice);
    return nullptr;
}
