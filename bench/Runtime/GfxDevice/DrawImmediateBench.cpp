// 768 immediate-mode vertices (one full chunk, drawn and reopened) against a
// memcpy of the same 768 x 88 bytes: the goal is at most three times the copy.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

namespace
{
constexpr int kImmediateBenchVertices = static_cast<int>(DrawImmediate::kChunkVertices);

// A device that encodes nothing: the null device's draw and buffer-write end
// would format log lines, which no real device does.
class ImmediateBenchDevice : public GfxDeviceNull
{
public:
    void DrawBuffers(GfxBuffer*, uint32_t, GfxBuffer* const*, const int32_t*, int32_t, const DrawBuffersRange*, int32_t,
                     VertexDeclaration*) override
    {
    }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
};

void BM_DrawImmediateChunkOfVertices(benchmark::State& state)
{
    ImmediateBenchDevice device;
    GpuProgram* fragment = device.CreateGpuProgram(1, "fragment", nullptr);
    GpuProgram* programs[kShaderTypeCount] = {nullptr, fragment};
    device.SetShadersThreadable(programs, nullptr, nullptr);
    // The real devices run the base class's immediate mode; the null device
    // only adds its log lines, which are left out here.
    DrawImmediate immediate(device);
    immediate.Begin(kPrimitiveTriangles, 0x19);
    immediate.Color(1, 0.5f, 0.25f, 1);
    for (auto _ : state)
    {
        for (int i = 0; i < kImmediateBenchVertices; ++i)
            immediate.Vertex(static_cast<float>(i), 1, 2);
        benchmark::ClobberMemory();
    }
    immediate.End();
    device.SetShadersThreadable(nullptr, nullptr, nullptr);
    device.DestroyGpuProgram(fragment);
    state.SetItemsProcessed(state.iterations() * kImmediateBenchVertices);
}

void BM_MemcpyOfAChunkBaseline(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(kImmediateBenchVertices) * sizeof(ImmediateVertexData);
    std::vector<uint8_t> source(bytes, 1);
    std::vector<uint8_t> destination(bytes);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(source.data());
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kImmediateBenchVertices);
}
} // namespace

BENCHMARK(BM_DrawImmediateChunkOfVertices);
BENCHMARK(BM_MemcpyOfAChunkBaseline);
