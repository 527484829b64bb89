// On Mesa's software rasteriser: the device's upload of a 1024 x 1024 RGBA8
// texture with its full chain against making the same texture with
// glTexImage2D per level directly. Each upload of the device starts a new GL
// texture (its storage is immutable), so the baseline makes one too.
#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <vector>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "bench/Support/GLESBenchDevice.h"

namespace
{
constexpr int32_t kUploadBenchSize = 1024;
constexpr int32_t kUploadBenchLevels = 11;
constexpr TextureID kUploadBenchTexture = 4242;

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
    GfxDeviceGLES* device = GetGLESBenchDevice();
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
    GfxDeviceGLES* device = GetGLESBenchDevice();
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
