// On Mesa's software rasteriser: the device's upload of a 1024 x 1024 RGBA8
// texture with its full chain against making the same texture with
// glTexImage2D per level directly. Each upload of the device starts a new GL
// texture (its storage is immutable), so the baseline makes one too.
#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>
#include "Platform/Shell/ShellGLContext.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESShell.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr int32_t kUploadBenchSize = 1024;
constexpr int32_t kUploadBenchLevels = 11;
constexpr TextureID kUploadBenchTexture = 4242;

ShellGLContext* gUploadBenchContext = nullptr;

bool UploadBenchMakeCurrent()
{
    return ShellGLContextSetCurrent(gUploadBenchContext);
}
bool UploadBenchCreateMaster(int32_t)
{
    return UploadBenchMakeCurrent();
}
int32_t UploadBenchSelectedAPI()
{
    return 3;
}
void UploadBenchClearCurrent()
{
    ShellGLContextSetCurrent(nullptr);
}
void* UploadBenchCurrentContext()
{
    return ShellGLContextGetCurrent();
}
void UploadBenchNothing() {}
bool UploadBenchNever()
{
    return false;
}
bool UploadBenchAlways()
{
    return true;
}
const GfxDeviceGLESShell kUploadBenchShell = {
    &UploadBenchSelectedAPI, &UploadBenchCreateMaster, &UploadBenchMakeCurrent, &UploadBenchClearCurrent, &UploadBenchCurrentContext,
    &UploadBenchNothing,     &UploadBenchNothing,      &UploadBenchNever,       &UploadBenchAlways,
};

// The device on a surfaceless context, made once; null without a driver.
GfxDeviceGLES* UploadBenchDevice()
{
    static GfxDeviceGLES* device = [] () -> GfxDeviceGLES* {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        if (ShellGLUnavailableReason())
            return nullptr;
        gUploadBenchContext = ShellGLContextCreate(3, nullptr);
        if (!gUploadBenchContext || !ShellGLContextSetCurrent(gUploadBenchContext))
            return nullptr;
        FILE* quiet = std::fopen("/dev/null", "w");
        FILE* previous = GetConsoleStream();
        SetConsoleStream(quiet);
        SetGfxDeviceGLESShell(&kUploadBenchShell);
        GfxDeviceGLES* made = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        SetConsoleStream(previous);
        std::fclose(quiet);
        return made;
    }();
    return device;
}

std::vector<uint8_t> UploadBenchChain()
{
    size_t bytes = 0;
    for (int32_t level = 0; level < kUploadBenchLevels; ++level)
    {
        const size_t size = static_cast<size_t>(kUploadBenchSize >> level);
        bytes += size * size * 4;
    }
    return std::vector<uint8_t>(bytes, 0x5A);
}

void BM_DeviceUploadTexture2D1024WithMips(benchmark::State& state)
{
    GfxDeviceGLES* device = UploadBenchDevice();
    if (!device)
        return state.SkipWithError("no OpenGL ES driver");
    const std::vector<uint8_t> chain = UploadBenchChain();
    for (auto _ : state)
    {
        device->UploadTexture2D(kUploadBenchTexture, 2, chain.data(), chain.size(), kUploadBenchSize, kUploadBenchSize, 8,
                                kUploadBenchLevels, 0);
        device->GetApi().gl.glFinish();
    }
    device->DeleteTexture(kUploadBenchTexture);
}
BENCHMARK(BM_DeviceUploadTexture2D1024WithMips)->Unit(benchmark::kMillisecond);

void BM_GLTexImage2D1024WithMipsBaseline(benchmark::State& state)
{
    GfxDeviceGLES* device = UploadBenchDevice();
    if (!device)
        return state.SkipWithError("no OpenGL ES driver");
    const GLEntryPoints& gl = device->GetApi().gl;
    const std::vector<uint8_t> chain = UploadBenchChain();
    GLuint texture = 0;
    for (auto _ : state)
    {
        gl.glDeleteTextures(1, &texture);
        gl.glGenTextures(1, &texture);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        const uint8_t* pixels = chain.data();
        for (int32_t level = 0; level < kUploadBenchLevels; ++level)
        {
            const int32_t size = kUploadBenchSize >> level;
            gl.glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            pixels += static_cast<size_t>(size) * size * 4;
        }
        gl.glFinish();
    }
    gl.glDeleteTextures(1, &texture);
    device->GetApi().Reset();
}
BENCHMARK(BM_GLTexImage2D1024WithMipsBaseline)->Unit(benchmark::kMillisecond);
} // namespace
