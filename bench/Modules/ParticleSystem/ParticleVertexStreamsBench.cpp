// The per-particle stream pass for 100,000 particles and 8 one-float
// streams against its baseline in the same run: a plain loop copying the
// same source arrays into the same interleaved 32-byte records. The goal is
// at least half the baseline's throughput.
#include <benchmark/benchmark.h>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemVertexStreams.h"

namespace
{
constexpr int32_t kStreamBenchParticles = 100000;
// Bytes per particle: eight floats of four bytes. The baseline's step of 8 floats and the block
// size both depend on it.
constexpr uint32_t kStreamBenchRecord = 32;
// Size X, rotation Z, inverse start lifetime, custom 1 X, custom 2 X, noise
// total X, noise step X, angular velocity Z.
const uint8_t kStreamBenchList[kParticleStreamListBytes] = {12, 15, 22, 31, 35, 39, 42, 17, kParticleVertexStreamCount};

// Source data shared by both benchmarks. Each of the eight arrays holds the particle index plus
// its own offset from 0 to 7, so the streams differ from one another.
struct StreamBenchParticles
{
    StreamBenchParticles() : particles(kMemTempAlloc)
    {
        // The uses are declared before Reserve and Resize, so that the optional arrays are sized
        // with the rest; the loop below writes to them by index.
        particles.SetUsesCustomData(0);
        particles.SetUsesCustomData(1);
        particles.SetUsesAccumulatedNoise();
        particles.SetUsesCurrentNoise();
        particles.SetUsesRotationalSpeed();
        particles.Reserve(kStreamBenchParticles);
        particles.Resize(kStreamBenchParticles);
        particles.count = kStreamBenchParticles;
        for (int32_t i = 0; i < kStreamBenchParticles; ++i)
        {
            // The largest value stored is 100,006, well below 2^24, so each one is exact as a
            // float.
            const float v = static_cast<float>(i);
            particles.startSize[0][i] = v;
            particles.rotation[2][i] = v + 1;
            particles.invStartLifetime[i] = v + 2;
            particles.customData[0][0][i] = v + 3;
            particles.customData[1][0][i] = v + 4;
            particles.accumulatedNoise[0][i] = v + 5;
            particles.currentNoise[0][i] = v + 6;
            particles.rotationalSpeed[2][i] = v + 7;
        }
    }
    // The order must match kStreamBenchList, or the baseline would write a different record
    // layout. k must be 0 to 7 and is not checked.
    const float* Sources(int k) const
    {
        const ParticleSystemParticles& p = particles;
        const float* sources[8] = {p.startSize[0].data(),       p.rotation[2].data(),         p.invStartLifetime.data(),
                                   p.customData[0][0].data(),   p.customData[1][0].data(),    p.accumulatedNoise[0].data(),
                                   p.currentNoise[0].data(),    p.rotationalSpeed[2].data()};
        return sources[k];
    }
    ParticleSystemParticles particles;
};

void BM_WriteParticleVertexStreams(benchmark::State& state)
{
    StreamBenchParticles source;
    // 100,000 * 32 / 4 gives 800,000 floats. The block is allocated once, so allocation is not
    // timed.
    std::vector<float> block(kStreamBenchParticles * kStreamBenchRecord / 4);
    ParticleGeometryView view;
    ParticleGeometryScratch scratch(kStreamBenchParticles, false, false);
    ParticleStreamTargets targets;
    for (auto _ : state)
    {
        WriteParticleVertexStreams(kStreamBenchList, reinterpret_cast<uint8_t*>(block.data()), kStreamBenchRecord, false, view, nullptr,
                                   source.particles, scratch, targets, false, 0);
        benchmark::DoNotOptimize(block.data());
        // Together with DoNotOptimize on the pointer, this makes the compiler treat the block as
        // read after each pass, so the writes cannot be removed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStreamBenchParticles);
}
BENCHMARK(BM_WriteParticleVertexStreams)->Unit(benchmark::kMicrosecond);

void BM_WriteParticleVertexStreamsBaseline(benchmark::State& state)
{
    StreamBenchParticles source;
    std::vector<float> block(kStreamBenchParticles * kStreamBenchRecord / 4);
    // Fetched before the timed loop because Sources rebuilds its table on each call.
    const float* sources[8];
    for (int k = 0; k < 8; ++k)
        sources[k] = source.Sources(k);
    for (auto _ : state)
    {
        float* out = block.data();
        // Particle by particle, moving out by one record each time. Particle 2 starts at float 16
        // and receives the values 2 to 9.
        for (int32_t p = 0; p < kStreamBenchParticles; ++p, out += 8)
            for (int k = 0; k < 8; ++k)
                out[k] = sources[k][p];
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStreamBenchParticles);
}
BENCHMARK(BM_WriteParticleVertexStreamsBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
