#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include <new>
#include "PlatformDependent/iPhonePlayer/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/ShellCallbacks.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESStandIn.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/GfxDevice/GfxDeviceSetup";

// Without a threaded proxy the current and the underlying device are one.
GfxDevice* gGfxDevice = nullptr;

GfxDevice* CreateGfxDevice(int32_t renderer)
{
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
        return CreateGfxDeviceGLESStandIn();
    if (renderer != kGfxRendererNull)
        return nullptr;
    void* memory = AllocateMemory(sizeof(GfxDeviceNull), alignof(GfxDeviceNull), kMemGfxDevice, 0, kSourceFile, __LINE__);
    return new (memory) GfxDeviceNull();
}

// The null device's capabilities: no sRGB, no OpenGL ES.
void FillNullDeviceCaps()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps = GraphicsCaps();
    SetGraphicsCapsRendererString(caps, "Null Device");
    caps.renderer = kGfxRendererNull;
}

bool gFailCapsForTests = false;
} // namespace

int32_t GetGfxDeviceTypeForRenderingAPI(int32_t renderingAPI)
{
    switch (renderingAPI)
    {
        case kRenderingAPIOpenGLES2: return kGfxRendererOpenGLES20;
        case kRenderingAPIOpenGLES3: return kGfxRendererOpenGLES3x;
        case kRenderingAPIMetal: return kGfxRendererMetal;
        default: return kGfxRendererNull;
    }
}

GfxDevice* InitializeGfxDevice()
{
    DestroyGfxDevice();
    gGfxDevice = CreateGfxDevice(GetGfxDeviceTypeForRenderingAPI(EngineGetSelectedRenderingAPI()));
    if (!gGfxDevice)
        return nullptr;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.initializedGfxDevice.Invoke();
    if (gFailCapsForTests)
    {
        DestroyGfxDevice();
        return nullptr;
    }
    FillNullDeviceCaps();
    callbacks.gfxCapsInitialized.Invoke();
    ShellGfxInitedCallback();
    return gGfxDevice;
}

void SetGfxDeviceCapsFailForTests(bool fail)
{
    gFailCapsForTests = fail;
}

void DestroyGfxDevice()
{
    GfxDevice* device = gGfxDevice;
    if (!device)
        return;
    gGfxDevice = nullptr;
    device->~GfxDevice();
    FreeMemory(device, kMemGfxDevice);
}

bool IsGfxDeviceCreated()
{
    return gGfxDevice != nullptr;
}

GfxDevice& GetGfxDevice()
{
    return *gGfxDevice;
}

GfxDevice& GetRealGfxDevice()
{
    return *gGfxDevice;
}

void ResetGfxDeviceForTests()
{
    DestroyGfxDevice();
}
