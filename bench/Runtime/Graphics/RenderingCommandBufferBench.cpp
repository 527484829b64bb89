// A command buffer of 10,000 SetGlobalFloat records executed on the null
// device (state made, commands read, device state put back) against the same
// 10,000 ShaderPropertySheet::SetFloat calls on a pass context's sheet, over
// the same 16 names, in one run (goal: within 1.5x).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandRecords.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "bench/Runtime/Graphics/GraphicsBenchObjectModel.h"

namespace
{
// Times 10,000 float property writes, once as direct calls on a property sheet and once as a
// prebuilt command buffer replayed through the null device. Both loops pick the name for record i
// as i % 16 from one shared table and keep one context alive across rounds. Recording happens
// before the timed loop, so only execution is measured, and both report 10,000 items per round.
constexpr int32_t kRecords = 10000;
constexpr int32_t kNames = 16;

struct Names
{
    ShaderPropertyID ids[kNames];
    Names()
    {
        for (int32_t i = 0; i < kNames; ++i)
        {
            char name[16];
            std::snprintf(name, sizeof(name), "_Bench%d", i);
            ids[i] = PropertyIDFromName(name);
        }
    }
};

// Built on the first call rather than at program start, so the names are looked up after the
// caller has started the object model.
const Names& BenchNames()
{
    static const Names names;
    return names;
}

void BM_PropertySheetSetFloat(benchmark::State& state)
{
    StartGraphicsBenchObjectModel();
    const Names& names = BenchNames();
    ShaderPassContext context;
    for (auto _ : state)
    {
        // 10,000 writes over 16 names come to 625 per name; the last, i = 9999, lands on ids[15].
        for (int32_t i = 0; i < kRecords; ++i)
            context.properties.SetFloat(names.ids[i % kNames], float(i));
        benchmark::DoNotOptimize(&context);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_PropertySheetSetFloat);

void BM_CommandBufferSetGlobalFloat(benchmark::State& state)
{
    StartGraphicsBenchObjectModel();
    GfxDeviceNull device;
    // The device lives on this stack frame, so the pointer set here has to be cleared before the
    // function returns.
    SetGfxDevice(&device);
    const Names& names = BenchNames();
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer, "Bench");
    for (int32_t i = 0; i < kRecords; ++i)
    {
        const SetGlobalFloatRecord record{names.ids[i % kNames].index, float(i)};
        std::memcpy(buffer->AppendCommand(kRenderingCommandSetGlobalFloat, sizeof(record)), &record, sizeof(record));
    }
    ShaderPassContext context;
    for (auto _ : state)
    {
        ExecuteCommandBufferWithState(*buffer, context, nullptr, false, nullptr, kRenderingCommandGraphicsQueue, nullptr);
        benchmark::DoNotOptimize(&context);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
    buffer->Release();
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_CommandBufferSetGlobalFloat);
} // namespace
