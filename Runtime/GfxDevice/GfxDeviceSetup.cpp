#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include <new>
#include "PlatformDependent/iPhonePlayer/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/ShellCallbacks.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESStandIn.h"
#include "Runtime/Graphics/Mesh/DynamicGeometryArena.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/GfxDevice/GfxDeviceSetup";

// The current device and the one that executes commands: the same device
// while rendering is not threaded.
GfxDevice* gGfxDevice = nullptr;
GfxDevice* gRealGfxDevice = nullptr;

GfxDevice* CreateGfxDevice(int32_t renderer)
{
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
        return CreateGfxDeviceGLESStandIn();
    if (renderer != kGfxRendererNull)
        return nullptr;
    void* memory = AllocateMemory(sizeof(GfxDeviceNull), alignof(GfxDeviceNull), kMemGfxDevice, 0, kSourceFile, __LINE__);
    return new (memory) GfxDeviceNull();
}

bool gFailCapsForTests = false;
} // namespace

// The null device's capabilities: no sRGB, no OpenGL ES, clip depth -1..1,
// 32-bit indices and instancing, no native render passes and no GPU fences.
void FillNullDeviceCaps()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps = GraphicsCaps();
    SetGraphicsCapsRendererString(caps, "Null Device");
    caps.renderer = kGfxRendererNull;
    caps.has32BitIndexBuffer = true;
    caps.maxTextureSize = 16384;
    caps.hasMipMaxLevel = true;
    caps.usesClipDepthMinusOneToOne = true;
    caps.hasInstancing = true;
    caps.maxConstantBufferSize = 65536;
}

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
    GfxDevice* device = CreateGfxDevice(GetGfxDeviceTypeForRenderingAPI(EngineGetSelectedRenderingAPI()));
    if (!device)
        return nullptr;
    SetRealGfxDevice(device);
    SetGfxDevice(device);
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
    GfxDevice* device = gRealGfxDevice ? gRealGfxDevice : gGfxDevice;
    if (!device)
        return;
    GetDynamicGeometryArena().Release(*device);
    gGfxDevice = nullptr;
    gRealGfxDevice = nullptr;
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

void SetGfxDevice(GfxDevice* device)
{
    gGfxDevice = device;
}

// Without a separate real device the current one executes its commands.
GfxDevice& GetRealGfxDevice()
{
    return gRealGfxDevice ? *gRealGfxDevice : *gGfxDevice;
}

void SetRealGfxDevice(GfxDevice* device)
{
    gRealGfxDevice = device;
}

void ResetGfxDeviceForTests()
{
    DestroyGfxDevice();
}
