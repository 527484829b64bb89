/*
 * Checks that creating a GLES 3 device gives a client whose render thread runs only if the real
 * device allows it. The test swaps in its own device factory, asks for threaded mode and compares
 * the console text, the mode left behind and the thread that owns the real device. A created
 * device then goes through one frame and is destroyed. Factory and threading mode are global
 * settings, so both are saved first and put back at the end.
 */
#include <gtest/gtest.h>
#include <new>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClientCreate.h"
#include "tests/Support/LogCapture.h"

namespace
{
// A device whose context stays on the thread that made it.
class ClientCreateMainThreadDevice : public GfxDeviceNull
{
public:
    bool CanRunOnRenderThread() const override { return false; }
};

template <class Device>
GfxDevice* MakeClientCreateDevice(int32_t /*deviceType*/)
{
    // Uses the engine allocator and placement new, as DestroyGfxDevice and not the test ends the
    // life of the device.
    void* memory = AllocateMemory(sizeof(Device), alignof(Device), kMemGfxDevice, 0, __FILE__, __LINE__);
    return new (memory) Device();
}

GfxDevice* FailClientCreateDevice(int32_t /*deviceType*/)
{
    return nullptr;
}

struct ClientCreateCase
{
    const char* name;
    GLESGfxDeviceFactory factory;
    bool made;
    // Compared whole, so one extra or missing console line fails the case.
    const char* console;
    // The mode after a successful creation; a failed one keeps the caller's.
    GfxThreadingMode modeAfter;
    bool renderThread;
};

TEST(GfxDeviceClientCreate, TheClientStartsItsRenderThreadWhereTheDeviceCanFollow)
{
    const ClientCreateCase cases[] = {
        {"threadable", &MakeClientCreateDevice<GfxDeviceNull>, true, "GfxDevice: creating device client; threaded=1\n",
         kGfxThreadingModeThreaded, true},
        {"main thread only", &MakeClientCreateDevice<ClientCreateMainThreadDevice>, true,
         "GfxDevice: creating device client; threaded=1\n"
         "GfxDevice: the device cannot run on a render thread; rendering stays on the main thread\n",
         kGfxThreadingModeNonThreaded, false},
        {"failing", &FailClientCreateDevice, false, "GfxDevice: creating device client; threaded=1\n", kGfxThreadingModeThreaded, false},
    };
    const GfxThreadingMode saved = GetGfxThreadingMode();
    const GLESGfxDeviceFactory savedFactory = GetGLESGfxDeviceFactoryForTests();
    for (const ClientCreateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetGLESGfxDeviceFactoryForTests(c.factory);
        // Set again for each case, because the main-thread-only case leaves the mode at
        // non-threaded.
        SetGfxThreadingMode(kGfxThreadingModeThreaded);
        GfxDevice* device = nullptr;
        {
            // The capture ends with the creation; what the frame below prints is not compared.
            ScopedConsoleCapture console;
            device = CreateGfxDeviceOfType(kGfxRendererOpenGLES3x, 0);
            EXPECT_EQ(console.Text(), c.console);
        }
        EXPECT_EQ(device != nullptr, c.made);
        EXPECT_EQ(GetGfxThreadingMode(), c.made ? c.modeAfter : kGfxThreadingModeThreaded);
        if (device)
        {
            auto* client = static_cast<GfxDeviceClient*>(device);
            EXPECT_EQ(client->IsThreaded(), c.renderThread);
            EXPECT_NE(&GetRealGfxDevice(), device);
            // With a render thread running, this thread has given up the real device; without one
            // it still owns it.
            EXPECT_EQ(IsRealGfxDeviceThreadOwner(), !c.renderThread);
            SetGfxDevice(device);
            device->BeginFrame();
            device->EndFrame();
            device->PresentFrame();
            device->FinishRendering();
            DestroyGfxDevice();
            EXPECT_TRUE(IsRealGfxDeviceThreadOwner()) << "the destroying thread owns the device after";
        }
        EXPECT_FALSE(IsGfxDeviceCreated());
    }
    SetGLESGfxDeviceFactoryForTests(savedFactory);
    SetGfxThreadingMode(saved);
}
} // namespace
