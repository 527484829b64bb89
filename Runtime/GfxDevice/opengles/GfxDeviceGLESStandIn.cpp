/*
 * Runs the null device and adds GL work around its frames, passing state to the shared GLES device
 * object. Construction makes the master context and hands over its handle, API and extensions;
 * each frame then makes that context current, clears, and presents. All of this hangs on
 * m_HasContext, so without a context only the null device's behaviour remains. The count of
 * presents is kept outside the object and reported with the engine's frame number and time.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESStandIn.h"
#include <GLES3/gl3.h>
#include <new>
#include "PlatformDependent/iPhonePlayer/EngineServices.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
const char* const kGfxDeviceGLESStandInFile = "Runtime/GfxDevice/opengles/GfxDeviceGLESStandIn";

// Shared by all devices of this kind and not reset when one is made; presents without a context
// are not counted.
uint64_t gPresentedFrames = 0;

class GfxDeviceGLESStandIn final : public GfxDeviceNull
{
public:
    GfxDeviceGLESStandIn()
    {
        // Returning here leaves m_HasContext false, which turns off the GL part of every later
        // call, the destructor included.
        if (!CreateMasterGraphicsContext())
            return;
        GfxDeviceGLES& gles = GetGfxDeviceGLES();
        gles.SetCurrentContext(CurrentGraphicsContext());
        // The API asked for, whatever newer version the driver hands out.
        gles.SetContextAPI(EngineGetSelectedRenderingAPI() == kRenderingAPIOpenGLES3 ? 3 : 2);
        if (const GLubyte* extensions = glGetString(GL_EXTENSIONS))
            gles.SetExtensionString(reinterpret_cast<const char*>(extensions));
        m_HasContext = true;
    }

    ~GfxDeviceGLESStandIn() override
    {
        if (!m_HasContext)
            return;
        MakeCurrentGraphicsContext();
        ReleaseMasterGraphicsContext();
    }

    void BeginFrame() override
    {
        GfxDeviceNull::BeginFrame();
        // If the context cannot be made current, the clear is skipped, so it does not land in some
        // other context.
        if (!m_HasContext || !MakeCurrentGraphicsContext())
            return;
        GfxDeviceGLES& gles = GetGfxDeviceGLES();
        gles.SetCurrentContext(CurrentGraphicsContext());
        gles.ClearToBlack(gles.GetBackBufferColor());
    }

    void PresentFrame() override
    {
        GfxDeviceNull::PresentFrame();
        if (!m_HasContext)
            return;
        PresentGraphicsContext();
        ++gPresentedFrames;
    }

    // The shell draws its surfaces with the master context on the main thread,
    // and the context does not follow the device to another thread yet.
    bool CanRunOnRenderThread() const override { return false; }

private:
    bool m_HasContext = false;
};
} // namespace

// The object is built in memory from the engine's allocator under kMemGfxDevice, not by a plain
// new.
GfxDevice* CreateGfxDeviceGLESStandIn()
{
    void* memory = AllocateMemory(sizeof(GfxDeviceGLESStandIn), alignof(GfxDeviceGLESStandIn), kMemGfxDevice, 0, kGfxDeviceGLESStandInFile,
                                  __LINE__);
    return new (memory) GfxDeviceGLESStandIn();
}

GLESFrameStatistics GetGLESFrameStatistics()
{
    GLESFrameStatistics statistics;
    statistics.presentedFrames = gPresentedFrames;
    if (TimeManager* time = GetTimeManagerPtr())
    {
        statistics.engineFrame = time->GetFrameCount();
        statistics.frameTime = time->GetDeltaTime();
    }
    return statistics;
}
