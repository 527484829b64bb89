/*
 * Builds the graphics device for a threading mode: either the real device alone or a client in
 * front of it. The real device is made first, because only the finished object can tell whether it
 * may sit behind a client or run on a render thread; if not, the mode is lowered and stored. The
 * real device and its owner thread are registered before the client starts, and failure paths undo
 * what was built.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClientCreate.h"
#include <new>
#include <pthread.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kClientCreateSourceFile = "Runtime/GfxDevice/threaded/GfxDeviceClientCreate";

// Devices live in memory from the engine's allocator, so the destructor is called by hand and the
// memory returned under the same label.
void DestroyCreatedDevice(GfxDevice* device)
{
    device->~GfxDevice();
    FreeMemory(device, kMemGfxDevice);
}
} // namespace

GfxDevice* CreateClientGfxDevice(GfxThreadingMode mode, int32_t deviceType, uint32_t /*flags*/)
{
    if (IsGfxThreadingModeDirect(mode))
    {
        GfxDevice* device = CreateRealGfxDevice(deviceType);
        if (device)
        {
            SetRealGfxDevice(device);
            SetRealGfxDeviceThreadOwner(pthread_self());
        }
        return device;
    }
    bool threaded = mode >= kGfxThreadingModeThreaded && mode <= kGfxThreadingModeNativeJobs;
    ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    GfxDevice* made = CreateRealGfxDevice(deviceType);
    if (!made)
        return nullptr;
    auto* real = dynamic_cast<GfxThreadableDevice*>(made);
    if (!real)
    {
        // Only threadable devices run behind a client: this one runs directly.
        SubmitLogEntry(MakeLogEntry("The graphics device cannot run behind a device client; it runs directly", kLogModeError,
                                    kClientCreateSourceFile, __LINE__));
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        SetRealGfxDevice(made);
        SetRealGfxDeviceThreadOwner(pthread_self());
        return made;
    }
    // Settled before the client is built, since its constructor takes the mode and the context
    // step below depends on threaded.
    if (threaded && !real->CanRunOnRenderThread())
    {
        ConsolePrintf("GfxDevice: the device cannot run on a render thread; rendering stays on the main thread\n");
        mode = kGfxThreadingModeNonThreaded;
        threaded = false;
        SetGfxThreadingMode(mode);
    }
    void* memory = AllocateMemory(sizeof(GfxDeviceClient), 32, kMemGfxDevice, 0, kClientCreateSourceFile, __LINE__);
    if (!memory)
    {
        DestroyCreatedDevice(made);
        return nullptr;
    }
    // From here the client adopts the real device, so later failures destroy only the client.
    auto* client = new (memory) GfxDeviceClient(mode, real);
    SetRealGfxDevice(real);
    SetRealGfxDeviceThreadOwner(pthread_self());
    // The creating thread makes the context current; Start hands it to the render thread.
    if (threaded)
        real->AcquireContext();
    if (!client->Start())
    {
        // The client owns the real device and destroys it with itself.
        SetRealGfxDevice(nullptr);
        DestroyCreatedDevice(client);
        return nullptr;
    }
    return client;
}
