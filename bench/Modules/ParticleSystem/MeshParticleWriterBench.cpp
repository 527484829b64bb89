// The view-aligned mesh writer on the vertex path: 1,000 particles of a
// 200-vertex mesh with normals and one UV set (positions, normals, colours,
// UVs and 32-bit indices), against its baseline in the same run: a scalar
// loop of the same formulas over the same transforms into the same layout.
// The goal is at least 2.5 times the baseline's throughput.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/ParticleMeshParticles.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "bench/Modules/ParticleSystem/ParticleBenchObjectModel.h"

namespace
{
constexpr uint32_t kMeshBenchParticles = 1000;
constexpr uint32_t kMeshBenchVertices = 200;
constexpr uint32_t kMeshBenchIndices = 600;
// Position, normal, colour, UV.
constexpr uint32_t kMeshBenchStride = 36;

// The table borrows the indices vector's buffer through m_IndexData. Growing that vector after
// construction could leave the pointer dangling, and a copy of the struct would still point into
// the original's buffer, so one instance is built and used in place.
struct MeshWriterBench
{
    // Becomes true as the constructor's last step. While it is false, mesh is null and the table
    // is not filled in, so callers test it before using anything else.
    bool ready = false;
    Mesh* mesh = nullptr;
    ParticleSystemParticles particles{kMemTempAlloc};
    ParticleSystemModules modules{kMemTempAlloc};
    ParticleSystemRendererData settings;
    ParticleMeshTable table;
    ParticleGeometryView view;
    std::vector<uint32_t> indices;

    MeshWriterBench()
    {
        if (!StartParticleBenchObjectModel())
            return;
        mesh = NewRegisteredObject<Mesh>();
        std::vector<Vector3f> positions(kMeshBenchVertices), normals(kMeshBenchVertices, Vector3f(0, 1, 0));
        std::vector<float> uvs(2 * kMeshBenchVertices);
        // A flat grid 10 vertices wide and 20 high. Vertex 57, for example, gets position (7, 5,
        // 0.5) and UV (0.7, 0.25).
        for (uint32_t i = 0; i < kMeshBenchVertices; ++i)
        {
            positions[i] = Vector3f(float(i % 10), float(i / 10), 0.5f);
            uvs[2 * i] = float(i % 10) * 0.1f;
            uvs[2 * i + 1] = float(i / 10) * 0.05f;
        }
        mesh->SetVertices(positions.data(), kMeshBenchVertices);
        mesh->SetNormals(normals.data(), kMeshBenchVertices);
        mesh->SetUVs(0, uvs.data(), 2, kMeshBenchVertices);
        // 7 and 200 share no factor, so each run of 200 indices visits every vertex once in a
        // scattered order (0, 7, 14, ... 196, 3, ...), and the 600 indices cover the mesh three
        // times.
        for (uint32_t i = 0; i < kMeshBenchIndices; ++i)
            indices.push_back((i * 7) % kMeshBenchVertices);

        particles.Resize(kMeshBenchParticles);
        // Values repeat with short periods, so each run sees the same input: particle 18 has 18 %
        // 17 = 1 and gets (0.25, 0.5, 0.75) for position and both velocities. The seed product
        // wraps modulo 2^32, and the odd factor keeps the seeds distinct.
        for (uint32_t i = 0; i < kMeshBenchParticles; ++i)
        {
            for (int a = 0; a < 3; ++a)
                particles.position[a][i] = particles.velocity[a][i] = particles.animatedVelocity[a][i] = float(i % 17) * 0.25f * float(a + 1);
            particles.rotation[2][i] = float(i) * 0.01f;
            particles.startSize[0][i] = 1.0f + float(i % 5) * 0.1f;
            particles.agePercent[i] = 50.0f;
            particles.randomSeed[i] = i * 2654435761u;
            particles.color[i] = 0xFFFFFFFFu;
        }

        // The stream count value closes the list after the four streams. Only these five bytes are
        // copied; the rest of the settings array keeps its defaults.
        const uint8_t list[] = {kParticleVertexStreamPosition, kParticleVertexStreamNormal, kParticleVertexStreamColor, kParticleVertexStreamUV,
                                kParticleVertexStreamCount};
        std::memcpy(settings.m_ActiveVertexStreams, list, sizeof(list));
        settings.m_UVStreamCount = 1;
        settings.m_VertexStride = kMeshBenchStride;
        table.m_MeshCount = 1;
        table.m_Entries[0].m_SharedData = mesh->GetSharedMeshData();
        // Taken after the last push_back, because a reallocation would move the buffer.
        table.m_Entries[0].m_IndexData = indices.data();
        table.m_Entries[0].m_IndexCount = kMeshBenchIndices;
        table.m_Entries[0].m_IndexFormat = 1;
        // Rebased indices reach 999 * 200 + 199 = 199,999, more than 16 bits can hold, so the
        // output needs 32-bit indices.
        table.m_OutputIndexFormat = 1;
        // 200,000 vertices and 600,000 indices. MeshWriterOutput sizes its buffers from these two
        // totals, so they must match what the writers emit.
        table.m_VertexCount = kMeshBenchParticles * kMeshBenchVertices;
        table.m_IndexCount = kMeshBenchParticles * kMeshBenchIndices;
        ready = true;
    }
};

// Both benchmarks get the same instance and so identical input. The first call pays for the setup,
// before a timed loop starts.
MeshWriterBench& GetMeshWriterBench()
{
    // Never destroyed: the object model it lives in ends first.
    static MeshWriterBench* bench = new MeshWriterBench();
    return *bench;
}

// The output buffers of one run and the particles' colours.
struct MeshWriterOutput
{
    // Needs a bench that is ready, since the sizes come from its table: 200,000 * 36 = 7.2 MB of
    // vertices and 2.4 MB of indices.
    explicit MeshWriterOutput(const MeshWriterBench& b)
        : vertices(size_t(b.table.m_VertexCount) * kMeshBenchStride), indices(b.table.m_IndexCount), scratch(kMeshBenchParticles, false, false)
    {
        for (uint32_t i = 0; i < kMeshBenchParticles; ++i)
            scratch.m_Colors[i] = ColorRGBA(255, 200, 100, 255);
    }
    std::vector<uint8_t> vertices;
    std::vector<uint32_t> indices;
    ParticleGeometryScratch scratch;
};

void BM_WriteViewAlignedMeshParticles(benchmark::State& state)
{
    MeshWriterBench& b = GetMeshWriterBench();
    // The return matters as much as the error: without a ready bench the table has no mesh data to
    // write from.
    if (!b.ready)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    MeshWriterOutput out(b);
    std::vector<uint8_t>& vertices = out.vertices;
    std::vector<uint32_t>& indices = out.indices;
    const ParticleGeometryScratch& scratch = out.scratch;
    for (auto _ : state)
    {
        // Each iteration overwrites the same buffers from their start, so no allocation falls into
        // the timed loop.
        WriteViewAlignedMeshParticles(b.table, b.view, b.particles, scratch, b.settings, b.modules, vertices.data(), indices.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    // Counted in particles in both benchmarks, so the throughput goal is the ratio of their items
    // per second.
    state.SetItemsProcessed(state.iterations() * kMeshBenchParticles);
}
BENCHMARK(BM_WriteViewAlignedMeshParticles)->Unit(benchmark::kMicrosecond);

void BM_WriteViewAlignedMeshParticlesScalarBaseline(benchmark::State& state)
{
    MeshWriterBench& b = GetMeshWriterBench();
    if (!b.ready)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    MeshWriterOutput out(b);
    std::vector<uint8_t>& vertices = out.vertices;
    std::vector<uint32_t>& indices = out.indices;
    const ParticleGeometryScratch& scratch = out.scratch;
    MeshParticleTransformInputs in;
    for (int a = 0; a < 3; ++a)
        in.sizes[a] = b.particles.startSize[a].data();
    MeshParticleBasis basis;
    basis.forward = Vector3f(0, 0, -1);
    ParticleStreamTargets targets;
    // The stream list is the same for the whole run, so this call is made once, outside the
    // timing. Each particle's source then points at the same block and targets, which must outlive
    // the loop.
    uint8_t block[16];
    WriteParticleVertexStreams(b.settings.m_ActiveVertexStreams, block, 0, false, b.view, &b.table, b.particles, scratch, targets, false, 0);
    for (auto _ : state)
    {
        // Nothing in this loop advances cursor, so the scalar writer has to move it on by one
        // particle's 200 * 36 = 7,200 bytes.
        uint8_t* cursor = vertices.data();
        // Hides the MeshWriterOutput of the same name; its buffers are reached through the
        // references bound above.
        uint32_t* out = indices.data();
        for (uint32_t p = 0; p < kMeshBenchParticles; ++p)
        {
            const MeshParticleTransform t = ComputeMeshParticleTransform(p, b.particles, in, basis);
            const MeshParticleVertexSource source{p, scratch.m_Colors[p], 0, block, &targets};
            WriteMeshParticleVerticesScalar(b.table.m_Entries[0], source, b.settings, t, cursor);
            // Moves the mesh's indices to this particle's own vertices: for particle 3 the base is
            // 600, so mesh index 7 becomes 607.
            const uint32_t base = p * kMeshBenchVertices;
            for (uint32_t k = 0; k < kMeshBenchIndices; ++k)
                *out++ = b.indices[k] + base;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMeshBenchParticles);
}
BENCHMARK(BM_WriteViewAlignedMeshParticlesScalarBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
