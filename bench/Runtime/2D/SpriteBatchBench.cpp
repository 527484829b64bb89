// The batched draw of 8,000 sprite quads (position, colour and first
// texture coordinate out) on the null device with two job workers, against a
// memcpy of the same output vertex bytes (goal: at most 10x the memcpy).
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/2D/Renderer/SpriteRendererJobs.h"
#include "Runtime/2D/Sprite.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/BatchRendering.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// One setup object, built on first use, feeds both benchmarks. It makes a single quad mesh, gives
// each of the 8,000 nodes a record that refers to it, and lists the nodes as instance records for
// DrawSpriteBatchGeometry. The memcpy benchmark uses just the two byte buffers, sized to the
// vertex bytes of the same quads, so the two throughput figures compare directly.
constexpr uint32_t kSpriteBenchQuads = 8000;
// Position 12, colour 4, texture coordinate 8.
constexpr uint32_t kSpriteBenchStride = 24;
// Three bits for the three attributes that make up the stride, 12 + 4 + 8 = 24; change the two
// together or the byte counts no longer match.
constexpr uint32_t kSpriteBenchChannels = 0x1 | 0x8 | 0x10;
constexpr int kSpriteBenchWorkers = 2;

struct SpriteBatchBenchSetup
{
    SpriteBatchBenchSetup()
    {
        FillNullDeviceCaps();
        device.SetLogging(false);
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        // Another benchmark may have left a job queue of a different size, so it is rebuilt unless
        // it already has two threads.
        if (GetJobQueueThreadCount() != kSpriteBenchWorkers)
        {
            DestroyJobQueue();
            CreateJobQueue("Job", "Worker", kSpriteBenchWorkers);
        }
        SpriteRenderData data(kMemSprites);
        SharedMeshData* quad = data.AcquireUniqueData();
        const Vector3f corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
        const Vector2f uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        // Two triangles that share the diagonal from corner 0 to corner 2.
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        SetSpriteVertexCount(*quad, 4);
        SetSpriteChannelData(*quad, kShaderChannelPosition, corners, 4);
        SetSpriteChannelData(*quad, kShaderChannelTexCoord0, uvs, 4);
        // The index count comes first because the copy below writes 6 * 2 = 12 bytes straight into
        // the index buffer.
        SetSpriteIndexCount(*quad, 6);
        std::memcpy(quad->GetIndexBuffer().data(), indices, sizeof(indices));
        SetSpriteSingleSubMesh(*quad);
        quad->Release();
        records.resize(kSpriteBenchQuads);
        for (uint32_t q = 0; q < kSpriteBenchQuads; ++q)
        {
            records[q].geometry = data.AcquireData();
            records[q].color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
            RenderNode& node = queue.GetNodes().emplace_back();
            node.worldMatrix.SetIdentity();
            // Lays the quads out 100 to a row: q = 250 lands at x 50, y 2, and 8,000 quads fill 80
            // rows.
            node.worldMatrix.Get(0, 3) = float(q % 100);
            node.worldMatrix.Get(1, 3) = float(q / 100);
            items.push_back(InstanceRecord::ForNode(q, 0));
        }
        // Nodes hold raw pointers into records, so that vector must not be resized from here on.
        for (uint32_t q = 0; q < kSpriteBenchQuads; ++q)
            queue.GetNodes()[q].customData = &records[q];
        // 8,000 quads * 4 vertices * 24 bytes = 768,000 bytes.
        output.resize(size_t(kSpriteBenchQuads) * 4 * kSpriteBenchStride);
        copySource.resize(output.size(), 1);
    }

    GfxDeviceNull device;
    RenderNodeQueue queue{kMemRenderer};
    std::vector<SpriteDrawRecord> records;
    std::vector<InstanceRecord> items;
    std::vector<uint8_t> output;
    std::vector<uint8_t> copySource;
};

SpriteBatchBenchSetup& GetSpriteBatchBenchSetup()
{
    // Never deleted, so the device made current in the constructor stays valid until the process
    // ends.
    static SpriteBatchBenchSetup* setup = new SpriteBatchBenchSetup();
    return *setup;
}

void BM_SpriteBatchGeometry8000Quads(benchmark::State& state)
{
    SpriteBatchBenchSetup& setup = GetSpriteBatchBenchSetup();
    const uint32_t mask = BatchRendering::FillBatchChannelMask(kSpriteBenchChannels);
    for (auto _ : state)
    {
        DrawSpriteBatchGeometry(setup.queue, setup.items.data(), kSpriteBenchQuads, mask);
        benchmark::ClobberMemory();
    }
    state.counters["jobThreads"] = GetJobQueueThreadCount();
    // The draw is not given this buffer; its size stands for the vertex bytes of one batch.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(setup.output.size()));
}

void BM_SpriteBatchMemcpyBaseline(benchmark::State& state)
{
    SpriteBatchBenchSetup& setup = GetSpriteBatchBenchSetup();
    for (auto _ : state)
    {
        std::memcpy(setup.output.data(), setup.copySource.data(), setup.output.size());
        benchmark::DoNotOptimize(setup.output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(setup.output.size()));
}
} // namespace

// Wall time is used because part of the work may run on job threads, which the main thread's CPU
// time would miss.
BENCHMARK(BM_SpriteBatchGeometry8000Quads)->UseRealTime();
BENCHMARK(BM_SpriteBatchMemcpyBaseline)->UseRealTime();
