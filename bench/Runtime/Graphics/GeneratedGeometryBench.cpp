// Generated geometry against plain baselines in the same run:
// - reserving 100,000 chunks of 4 vertices x 24 bytes from the thread's
//   dynamic buffer (reserve, then the chunk's offset; the whole buffer is
//   taken back at once) against malloc and free of the same 96 bytes;
//   goal: at most 0.5 times the baseline;
// - the batched transform of 100,000 sprite vertices (position, colour, uv)
//   against a plain per-vertex loop with a 4 x 4 matrix, the colour and the
//   uv copied; goal: at most 1 times the baseline.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/BatchedVertexTransform.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// Times two separate kinds of geometry work, each beside a baseline that handles the same sizes.
// The chunk pair shares only the constants below. The three sprite benchmarks each build their own
// SpriteBenchData before timing starts, and its constructor gives them identical input, so the
// batched call, the generic call and the hand-written loop read and write the same layout. No
// benchmark here uses data left by another, so they can run in any order or alone.
constexpr int kGeometryBenchChunks = 100000;
constexpr uint32_t kGeometryBenchChunkVertices = 4;
constexpr uint32_t kGeometryBenchStride = 24;
constexpr uint32_t kGeometryBenchSpriteVertices = 100000;

void BM_ReserveDynamicChunks(benchmark::State& state)
{
    GfxDeviceNull device;
    device.SetRendererForTests(4);
    ResetDynamicBufferReservationForTests(device);
    const GeometryBufferHandle thread{nullptr, false, kGeometryBufferVertex, nullptr, nullptr};
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (int i = 0; i < kGeometryBenchChunks; ++i)
        {
            ReserveDynamicBufferSpace(device, kGeometryBufferVertex, kGeometryBenchChunkVertices, kGeometryBenchStride);
            // The offset belongs to the chunk just reserved, so it is read before the next
            // reservation. Summing the offsets gives each query a result that is used after the
            // loop.
            sum += GetGeometryBufferOffset(thread);
        }
        benchmark::DoNotOptimize(sum);
    }
    // The device is a local, so the reservation state is reset once more while the device still
    // exists.
    ResetDynamicBufferReservationForTests(device);
}
BENCHMARK(BM_ReserveDynamicChunks);

void BM_MallocFreeChunksBaseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int i = 0; i < kGeometryBenchChunks; ++i)
        {
            // 4 x 24 = 96 bytes. Without the DoNotOptimize on the pointer, the compiler may remove
            // a malloc and free pair whose memory is not used.
            void* chunk = std::malloc(kGeometryBenchChunkVertices * kGeometryBenchStride);
            benchmark::DoNotOptimize(chunk);
            std::free(chunk);
        }
    }
}
BENCHMARK(BM_MallocFreeChunksBaseline);

struct SpriteBenchData
{
    Matrix4x4f world;
    // Five floats per vertex, position then uv, so 20 bytes; the destination takes 24 bytes per
    // vertex: position at 0, colour at 12, uv at 16.
    std::vector<float> source;
    std::vector<uint8_t> destination;
    ColorRGBA color = ColorRGBA(200, 150, 100, 255);

    SpriteBenchData() : source(kGeometryBenchSpriteVertices * 5), destination(kGeometryBenchSpriteVertices * 24)
    {
        world.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Vector3f(2, 2, 2));
        // Values repeat every 97 floats and run from 0 to 24 in steps of 0.25; float 100 gets 3 x
        // 0.25 = 0.75. As 97 is not a multiple of 5, neighbouring repeats fall on different
        // components.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<float>(i % 97) * 0.25f;
    }
};

void BM_BatchedSpriteTransform(benchmark::State& state)
{
    SpriteBenchData data;
    const uint64_t flags = MakeBatchedTransformFlags(kBatchedWriteColor | kBatchedNegateGeneratedAxes, data.color.GetUInt32());
    for (auto _ : state)
    {
        // Both source pointers step by 20 bytes through the same interleaved array; the second
        // starts three floats in, at the uv, of which 8 bytes are copied.
        TransformVerticesForBatching(data.destination.data(), data.world, kGeometryBenchSpriteVertices, data.source.data(), 20,
                                     data.source.data() + 3, 20, 8, flags);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BatchedSpriteTransform);

void BM_GenericSpriteTransform(benchmark::State& state)
{
    SpriteBenchData data;
    const uint64_t flags = MakeBatchedTransformFlags(kBatchedWriteColor | kBatchedNegateGeneratedAxes, data.color.GetUInt32());
    for (auto _ : state)
    {
        // The arguments match those of the batched benchmark exactly, so the two timings differ
        // only by the function called.
        TransformVerticesGeneric(data.destination.data(), data.world, kGeometryBenchSpriteVertices, data.source.data(), 20,
                                 data.source.data() + 3, 20, 8, flags);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GenericSpriteTransform);

void BM_PlainSpriteLoopBaseline(benchmark::State& state)
{
    SpriteBenchData data;
    for (auto _ : state)
    {
        const float* in = data.source.data();
        uint8_t* out = data.destination.data();
        // The matrix is stored by columns: row 0 of the result is m[0] * x + m[4] * y + m[8] * z +
        // m[12], with the translation in elements 12 to 14.
        const float* m = data.world.m_Data;
        for (uint32_t v = 0; v < kGeometryBenchSpriteVertices; ++v, in += 5, out += 24)
        {
            float p[3];
            for (int row = 0; row < 3; ++row)
                p[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row];
            std::memcpy(out, p, 12);
            std::memcpy(out + 12, &data.color, 4);
            std::memcpy(out + 16, in + 3, 8);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainSpriteLoopBaseline);
} // namespace
