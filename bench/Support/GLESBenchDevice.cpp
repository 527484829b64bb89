/*
 * Creates one OpenGL ES device on demand and gives every caller the same pointer, or the same null
 * if the first attempt failed. The first call selects software rendering, creates a context and
 * makes it current, installs the callback table and only then creates the device. The callbacks
 * that make the context current read gBenchContext, so it must be set before the device exists.
 */
#include "bench/Support/GLESBenchDevice.h"
#include <cstdio>
#include <cstdlib>
#include "Platform/Shell/ShellGLContext.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESShell.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
ShellGLContext* gBenchContext = nullptr;

bool BenchMakeCurrent()
{
    return ShellGLContextSetCurrent(gBenchContext);
}
bool BenchCreateMaster(int32_t)
{
    return BenchMakeCurrent();
}
int32_t BenchSelectedAPI()
{
    return 3;
}
void BenchClearCurrent()
{
    ShellGLContextSetCurrent(nullptr);
}
void* BenchCurrentContext()
{
    return ShellGLContextGetCurrent();
}
void BenchNothing() {}
bool BenchNever()
{
    return false;
}
bool BenchAlways()
{
    return true;
}
const GfxDeviceGLESShell kBenchShell = {
    &BenchSelectedAPI, &BenchCreateMaster, &BenchMakeCurrent, &BenchClearCurrent, &BenchCurrentContext,
    &BenchNothing,     &BenchNothing,      &BenchNever,       &BenchAlways,
};
} // namespace

GfxDeviceGLES* GetGLESBenchDevice()
{
    static GfxDeviceGLES* device = []() -> GfxDeviceGLES* {
        // Set before the first GL call, because Mesa reads these variables when it loads its
        // driver.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        if (ShellGLUnavailableReason())
            return nullptr;
        gBenchContext = ShellGLContextCreate(3, nullptr);
        if (!gBenchContext || !ShellGLContextSetCurrent(gBenchContext))
            return nullptr;
        FILE* quiet = std::fopen("/dev/null", "w");
        FILE* previous = GetConsoleStream();
        SetConsoleStream(quiet);
        SetGfxDeviceGLESShell(&kBenchShell);
        GfxDeviceGLES* made = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        // The previous stream goes back in before the quiet one is closed, so that no log line can
        // reach a closed file.
        SetConsoleStream(previous);
        std::fclose(quiet);
        return made;
    }();
    return device;
}
