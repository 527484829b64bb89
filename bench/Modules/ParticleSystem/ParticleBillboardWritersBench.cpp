// The view-aligned billboard writer (no pivot, rotation z only) for 100,000
// particles in the custom layout of 4 streams (position, normal, colour,
// UV: 36 bytes a vertex), the renderer's default list, which the writer
// takes as the fixed layout it equals, against a memcpy of the same 14.4 MB
// of output in the same run. The goal is at most 4 times the memcpy's time.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/ParticleBillboardWriters.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr int32_t kBillboardBenchParticles = 100000;

// Input, settings and buffers for one benchmark run. Both benchmarks build their own, so neither
// sees the other's output.
struct BillboardBenchSetup
{
    BillboardBenchSetup() : particles(kMemTempAlloc), modules(kMemTempAlloc), scratch(kBillboardBenchParticles, false, false)
    {
        particles.Reserve(kBillboardBenchParticles);
        particles.Resize(kBillboardBenchParticles);
        // Particles lie along a line and grow with their index: number 50,000 sits at about (50,
        // 55, 60) with size 6. Velocities are zero, and the one rotation filled in is z, the case
        // this writer handles.
        for (int32_t i = 0; i < kBillboardBenchParticles; ++i)
        {
            const float v = static_cast<float>(i);
            for (int a = 0; a < 3; ++a)
            {
                particles.position[a][i] = v * (0.001f + 0.0001f * a);
                particles.velocity[a][i] = particles.animatedVelocity[a][i] = 0.0f;
            }
            particles.rotation[2][i] = v * 0.01f;
            particles.startSize[0][i] = 1.0f + 0.0001f * v;
            particles.agePercent[i] = 50.0f;
            particles.randomSeed[i] = static_cast<uint32_t>(i) * 2654435761u;
            particles.color[i] = 0xFFFFFFFFu;
            scratch.m_Colors[i] = ColorRGBA(255, 255, 255, 255);
        }
        const uint8_t list[] = {kParticleVertexStreamPosition, kParticleVertexStreamNormal, kParticleVertexStreamColor, kParticleVertexStreamUV,
                                kParticleVertexStreamCount};
        std::memcpy(settings.m_ActiveVertexStreams, list, sizeof(list));
        ParticleVertexLayout layout;
        // Stride and block size come from the stream list rather than from constants. This has to
        // run before the buffers are sized, because OutputBytes multiplies by m_VertexStride.
        ComputeParticleVertexLayout(settings.m_ActiveVertexStreams, true, false, 0, layout, 0);
        settings.m_UseCustomVertexStreams = true;
        settings.m_VertexStride = layout.vertexStride;
        settings.m_BlockSize = layout.blockSize;
        settings.m_RenderAlignment = kParticleRenderSpaceView;
        // A camera at z = -10 with unrotated axes, looking along +z at the particles. The depth
        // plane matches it: for a point (x, y, z) it gives -z - 10, which is 0 at the camera and
        // -10 at the origin.
        view.m_ViewToWorld.SetBasisAndPosition(Vector3f(0, 0, -10), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        view.m_DepthPlane = Vector4f(0, 0, -1, -10);
        view.m_MaxSizePerDepth = 0.5f;
        view.m_NormalBase = Vector3f(0, 0, 1);
        output.resize(OutputBytes());
        // Filling both buffers here also touches their memory before the timing starts, so
        // first-use page faults do not count against the writer or the memcpy.
        source.resize(OutputBytes(), 1);
    }
    // Four vertices a particle: 100,000 * 4 * 36 = 14,400,000 bytes. Valid only once the
    // constructor has set the stride.
    size_t OutputBytes() const { return size_t(kBillboardBenchParticles) * 4 * settings.m_VertexStride; }

    ParticleSystemParticles particles;
    ParticleSystemModules modules;
    ParticleGeometryScratch scratch;
    ParticleGeometryView view;
    ParticleSystemRendererData settings;
    std::vector<uint8_t> output;
    std::vector<uint8_t> source;
};

void BM_WriteAlignedBillboardsNoPivot(benchmark::State& state)
{
    BillboardBenchSetup setup;
    // Looked up once, so the loop times the writer and not the selection.
    const ParticleBillboardWriterFunction writer = GetParticleBillboardWriter(kWriteAlignedBillboardsNoPivot);
    for (auto _ : state)
    {
        writer(setup.output.data(), setup.view, setup.settings, setup.modules, setup.particles, setup.scratch);
        benchmark::DoNotOptimize(setup.output.data());
        benchmark::ClobberMemory();
    }
    // Both benchmarks report the same bytes per iteration, so their rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(setup.OutputBytes()));
}
BENCHMARK(BM_WriteAlignedBillboardsNoPivot)->Unit(benchmark::kMicrosecond);

// The baseline: the same output bytes copied.
void BM_WriteAlignedBillboardsNoPivotMemcpyBaseline(benchmark::State& state)
{
    // The full setup is built although only the buffers are used, because their size follows from
    // the computed stride.
    BillboardBenchSetup setup;
    for (auto _ : state)
    {
        std::memcpy(setup.output.data(), setup.source.data(), setup.OutputBytes());
        benchmark::DoNotOptimize(setup.output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(setup.OutputBytes()));
}
BENCHMARK(BM_WriteAlignedBillboardsNoPivotMemcpyBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
