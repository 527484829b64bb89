// On Mesa's software rasteriser: a cached bind that changes nothing against
// the glBindTexture it saves, and recycling pool buffers against making and
// deleting GL buffers of the same sizes.
#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <cstdlib>
#include "Platform/Shell/ShellGLContext.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Each size is four times the one before, so one iteration of either buffer benchmark covers five
// buffers, from 256 bytes to 64 KiB.
const int64_t kPoolBenchSizes[] = {256, 1024, 4096, 16384, 65536};

// The call layer on a surfaceless context, made once; null without a driver.
ApiGLES* BenchApi()
{
    // The lambda runs on the first call only. A null result is kept as well, so after one failure
    // the other benchmarks skip without trying again.
    static ApiGLES* api = [] () -> ApiGLES* {
        // Mesa reads these variables when it loads its driver, so they must be set before the
        // context is made. The last argument overwrites values already in the environment.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        if (ShellGLUnavailableReason())
            return nullptr;
        ShellGLContext* context = ShellGLContextCreate(3, nullptr);
        if (!context || !ShellGLContextSetCurrent(context))
            return nullptr;
        FILE* quiet = std::fopen("/dev/null", "w");
        FILE* previous = GetConsoleStream();
        SetConsoleStream(quiet);
        auto* made = new ApiGLES();
        int32_t level = kGLESLevelES30;
        made->Init(level);
        made->Reset();
        // The old stream goes back before the null one is closed, or later log output would be
        // written to a closed file.
        SetConsoleStream(previous);
        std::fclose(quiet);
        return made;
    }();
    return api;
}

void BM_CachedBindTextureUnchanged(benchmark::State& state)
{
    ApiGLES* api = BenchApi();
    if (!api)
        return state.SkipWithError("no OpenGL ES driver");
    const uint32_t texture = api->CreateTexture();
    // This untimed bind makes every bind in the loop a repeat of the same unit, name and target.
    api->BindTexture(0, texture, GL_TEXTURE_2D);
    for (auto _ : state)
    {
        api->BindTexture(0, texture, GL_TEXTURE_2D);
        benchmark::ClobberMemory();
    }
    uint32_t name = texture;
    api->DeleteTexture(name);
}
BENCHMARK(BM_CachedBindTextureUnchanged);

void BM_GLBindTextureBaseline(benchmark::State& state)
{
    ApiGLES* api = BenchApi();
    if (!api)
        return state.SkipWithError("no OpenGL ES driver");
    const uint32_t texture = api->CreateTexture();
    api->BindTexture(0, texture, GL_TEXTURE_2D);
    for (auto _ : state)
    {
        // The call goes straight to the entry point, past the call layer, with the name already
        // bound above, so this too is a bind that changes nothing.
        api->gl.glBindTexture(GL_TEXTURE_2D, texture);
        benchmark::ClobberMemory();
    }
    uint32_t name = texture;
    api->DeleteTexture(name);
}
BENCHMARK(BM_GLBindTextureBaseline);

void BM_PoolAcquireReleaseRecycled(benchmark::State& state)
{
    if (!BenchApi())
        return state.SkipWithError("no OpenGL ES driver");
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    // One buffer of each size gets its storage here and goes back to the pool, so the timed loop
    // starts with a buffer to reuse for every size.
    for (int64_t size : kPoolBenchSizes)
    {
        DataBufferGLES* buffer = pool.Acquire(size, 0, false);
        buffer->Allocate(size, nullptr);
        pool.Release(buffer);
    }
    for (auto _ : state)
        for (int64_t size : kPoolBenchSizes)
        {
            DataBufferGLES* buffer = pool.Acquire(size, 0, false);
            benchmark::DoNotOptimize(buffer);
            pool.Release(buffer);
        }
    DataBuffersGLES::Destroy();
}
BENCHMARK(BM_PoolAcquireReleaseRecycled);

void BM_GLGenBufferDataDeleteBaseline(benchmark::State& state)
{
    ApiGLES* api = BenchApi();
    if (!api)
        return state.SkipWithError("no OpenGL ES driver");
    for (auto _ : state)
        for (int64_t size : kPoolBenchSizes)
        {
            uint32_t buffer = 0;
            api->gl.glGenBuffers(1, &buffer);
            api->gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
            // The null pointer asks for storage without an upload, so no copying of data is timed.
            api->gl.glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STATIC_DRAW);
            api->gl.glDeleteBuffers(1, &buffer);
        }
    // The loop changed the array buffer binding without the call layer's knowledge, so its state
    // is reset before another benchmark uses it.
    api->Reset();
}
BENCHMARK(BM_GLGenBufferDataDeleteBaseline);
} // namespace
