/*
 * Creates, installs and destroys the process's graphics device and answers which device a caller
 * should use. InitializeGfxDevice picks a threading mode and device type, has
 * CreateGfxDeviceOfType build the device directly or through the client, then installs it and sets
 * up what depends on it. Two process-wide pointers hold the current and the executing device, and
 * a thread-local one overrides the current device while a job draws. The two process-wide pointers
 * may name the same object, so teardown compares them before freeing.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include <cstring>
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigOptions.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceBootOptions.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GfxThreadingMode.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClientCreate.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerScriptUpdateHooks.h"
#include "Runtime/GfxDevice/null/NullDeviceFormatCaps.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// The current device and the one that executes commands: the same device
// while rendering is not threaded.
GfxDevice* gGfxDevice = nullptr;
// In direct mode this equals gGfxDevice and adds no second owner: DestroyGfxDevice frees the
// object and clears both pointers.
GfxDevice* gRealGfxDevice = nullptr;
// The device a thread's asynchronous jobs draw on, while they run there.
thread_local GfxDevice* tJobGfxDevice __attribute__((tls_model("initial-exec"))) = nullptr;
// The main thread: static initialisation runs on it.
pthread_t gRealGfxDeviceOwner = pthread_self();

bool gFailCapsForTests = false;
int32_t gRenderingAPIForTests = kRenderingAPIFromShell;

// The present timings "gfx-jobs-sync" can name, by value.
constexpr const char* kPresentTimingOptionTexts[] = {
    "end-of-frame", "after-script-update", "after-script-late-update", "wait-for-present",
};

// Called from the player loop once InitializeGfxDevice has hooked it in. The device is tested
// first because GetGfxDevice dereferences the current one unchecked.
void FlushPresentAfterScriptUpdate()
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().FlushPresentIfTiming(kGfxPresentTimingAfterScriptUpdate);
}

void FlushPresentAfterScriptLateUpdate()
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().FlushPresentIfTiming(kGfxPresentTimingAfterScriptLateUpdate);
}
} // namespace

// The null device's capabilities: no sRGB, no OpenGL ES, clip depth -1..1,
// 32-bit indices and instancing, no native render passes and no GPU fences;
// the texture formats the graphics script API's stand-ins convert.
void FillNullDeviceCaps()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Starts from default values so that nothing an earlier device reported survives; fields not
    // set below keep those defaults.
    caps = GraphicsCaps();
    SetGraphicsCapsRendererString(caps, "Null Device");
    caps.renderer = kGfxRendererNull;
    caps.has32BitIndexBuffer = true;
    caps.maxTextureSize = 16384;
    caps.hasMipMaxLevel = true;
    caps.usesClipDepthMinusOneToOne = true;
    caps.hasInstancing = true;
    caps.maxConstantBufferSize = 65536;
    FillNullDeviceFormatCaps(caps);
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

// The thread is remembered even without a real device, but a device created later is not told by
// itself. That is why the creation code calls this again after SetRealGfxDevice.
void SetRealGfxDeviceThreadOwner(pthread_t thread)
{
    gRealGfxDeviceOwner = thread;
    if (gRealGfxDevice)
        gRealGfxDevice->SetOwnerThread(uint64_t(thread));
}

bool IsRealGfxDeviceThreadOwner()
{
    return pthread_equal(gRealGfxDeviceOwner, pthread_self()) != 0;
}

// Only the OpenGL ES factory is built; the Metal type has none.
GfxDevice* CreateRealGfxDevice(int32_t deviceType)
{
    // Recorded before the factory runs, so IsRealGfxDeviceThreadOwner already holds on this thread
    // during creation.
    SetRealGfxDeviceThreadOwner(pthread_self());
    if (IsGfxDeviceTypeGLES(deviceType))
        return CreatePlayerGfxDeviceGLES(deviceType);
    return nullptr;
}

GfxDevice* CreateGfxDeviceOfType(int32_t deviceType, uint32_t flags)
{
    const GfxThreadingMode saved = GetGfxThreadingMode();
    const GfxThreadingMode mode = AdjustGfxThreadingModeForRenderer(saved, deviceType);
    // Set before anything is created, so code that asks for the mode during creation sees the
    // adjusted one. On success it stays, and InitializeGfxDevice reads it back.
    SetGfxThreadingMode(mode);
    GfxDevice* device = nullptr;
    if (IsGfxThreadingModeDirect(mode))
    {
        device = CreateRealGfxDevice(deviceType);
        if (device)
        {
            // The pointer has to be set first; only then does the owner call reach the new device.
            SetRealGfxDevice(device);
            SetRealGfxDeviceThreadOwner(pthread_self());
        }
    }
    else
        device = CreateClientGfxDevice(mode, deviceType, flags);
    if (!device)
        SetGfxThreadingMode(saved);
    return device;
}

void ParseGfxPresentTimingOption(GfxDevice& device)
{
    int32_t timing = device.GetDefaultPresentTiming();
    if (const char* text = gGfxJobsSync.Get())
    {
        // The position in the table is the timing value: "after-script-late-update" gives 2. The
        // comparison is exact, so "After-Script-Update" matches nothing and the default stays.
        for (int32_t value = 0; value < int32_t(sizeof(kPresentTimingOptionTexts) / sizeof(kPresentTimingOptionTexts[0])); ++value)
        {
            if (std::strcmp(text, kPresentTimingOptionTexts[value]) == 0)
                timing = value;
        }
    }
    device.SetPresentTiming(timing);
}

GfxDevice* InitializeGfxDevice()
{
    // A repeated call replaces the installed device; the old one goes before the threading mode is
    // chosen anew.
    DestroyGfxDevice();
    SetGfxThreadingMode(GetGfxThreadingModeFromOptions());
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Listeners run before the new device exists. gGfxDevice is null at this point, so they must
    // not reach for the current device.
    callbacks.initializedGfxDevice.Invoke();
    const int32_t api = gRenderingAPIForTests == kRenderingAPIFromShell ? EngineGetSelectedRenderingAPI() : gRenderingAPIForTests;
    const int32_t deviceType = GetGfxDeviceTypeForRenderingAPI(api);
    GfxDevice* device = CreateGfxDeviceOfType(deviceType, 0);
    if (!device)
        return nullptr;
    ParseGfxPresentTimingOption(*device);
    SetGfxDevice(device);
    if (GetGfxThreadingMode() == kGfxThreadingModeDirect)
    {
        SetRealGfxDevice(device);
        SetRealGfxDeviceThreadOwner(pthread_self());
    }
    // Tested after the device is installed because DestroyGfxDevice finds it through gGfxDevice.
    if (gFailCapsForTests)
    {
        DestroyGfxDevice();
        return nullptr;
    }
    // The OpenGL ES device filled the capabilities of its context.
    if (!IsGfxDeviceTypeGLES(device->GetRenderer()))
        FillNullDeviceCaps();
    BuiltinShaderParamNames::Initialize();
    // Runs after the capabilities and the built-in shader parameter names are ready, so listeners
    // can rely on both.
    callbacks.gfxCapsInitialized.Invoke();
    CreateGPUFencePool();
    device->SetBackBufferActive();
    SetPlayerScriptUpdateHooks(&FlushPresentAfterScriptUpdate, &FlushPresentAfterScriptLateUpdate);
    ShellGfxInitedCallback();
    return gGfxDevice;
}

// Read only by InitializeGfxDevice: a device that already exists keeps its type until the next
// initialisation.
void SetGfxDeviceRenderingAPIForTests(int32_t renderingAPI)
{
    gRenderingAPIForTests = renderingAPI;
}

int32_t GetGfxDeviceRenderingAPIForTests()
{
    return gRenderingAPIForTests;
}

void SetGfxDeviceCapsFailForTests(bool fail)
{
    gFailCapsForTests = fail;
}

void DestroyGfxDevice()
{
    if (!gGfxDevice)
        return;
    GfxDevice* device = gGfxDevice;
    // The fence pool and the dynamic buffers are released while the device is still alive and
    // installed; the destructor below has to come after them.
    DestroyGPUFencePool();
    // The frame's temporary buffers and every thread's dynamic buffers go while the device can delete them.
    CleanupDynamicBuffers();
    // Clears the second pointer when it names the same device, which would otherwise dangle. A
    // separate real device is left to DestroyRealGfxDevice.
    if (gRealGfxDevice == device)
        gRealGfxDevice = nullptr;
    // gGfxDevice is cleared only after this, so code the destructor calls can still reach the
    // device through GetGfxDevice.
    device->~GfxDevice();
    FreeMemory(device, kMemGfxDevice);
    gGfxDevice = nullptr;
    SetPlayerScriptUpdateHooks(nullptr, nullptr);
    GetTextureIdMap().FreeAllPages();
}

void DestroyRealGfxDevice()
{
    if (!gRealGfxDevice)
        return;
    GfxDevice* device = gRealGfxDevice;
    gRealGfxDevice = nullptr;
    // When both pointers name one device, only the real pointer is dropped. The object stays for
    // DestroyGfxDevice, and GetRealGfxDevice falls back to the current device.
    if (device == gGfxDevice)
        return;
    device->~GfxDevice();
    FreeMemory(device, kMemGfxDevice);
}

bool IsGfxDeviceCreated()
{
    return gGfxDevice != nullptr;
}

// A thread inside a GfxDeviceJobScope gets its job's device, any other thread the current one.
// Outside a scope a device must be installed.
GfxDevice& GetGfxDevice()
{
    GfxDevice* job = tJobGfxDevice;
    return job ? *job : *gGfxDevice;
}

// Keeps the device that was set before, so scopes can nest. The pointer is per thread: the scope
// has to end on the thread that opened it, innermost first.
GfxDeviceJobScope::GfxDeviceJobScope(GfxDevice& device) : m_Previous(tJobGfxDevice)
{
    tJobGfxDevice = &device;
}

GfxDeviceJobScope::~GfxDeviceJobScope()
{
    tJobGfxDevice = m_Previous;
}

// Only swaps the pointer. A device installed before is not destroyed, so it has to be dealt with
// first.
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
