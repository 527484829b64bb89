// The emission cache of a mesh of 100,000 triangles (counting, checking and
// weighing every triangle, then the lookup table) against a plain loop that
// sums the same triangles' areas, in the same run. The goal is at most twice
// the baseline.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include "bench/Modules/ParticleSystem/ParticleBenchObjectModel.h"
#include "Modules/ParticleSystem/Modules/ShapeEmissionCache.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Vector3.h"

namespace
{
// Times two passes over one random indexed mesh that is built on first use. GetCacheBenchMesh
// stores the same positions and indices twice, in a SharedMeshData for BuildMeshEmissionCache and
// in plain vectors for the area loop, so both passes see identical triangles. Both benchmarks
// fetch the mesh before their timed loop, which keeps its construction out of the measurement, and
// both report triangles as items, so their rates compare directly.
constexpr uint32_t kCacheBenchTriangles = 100000;
constexpr uint32_t kCacheBenchVertices = 60000;

struct CacheBenchMesh
{
    // Null means the object model did not start. The vectors are then empty, so a benchmark must
    // test this pointer before it indexes them.
    SharedMeshData* data = nullptr;
    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
};

CacheBenchMesh& GetCacheBenchMesh()
{
    // The static runs the lambda once, on the first call, so a failed start is remembered too and
    // both benchmarks skip.
    static CacheBenchMesh mesh = [] {
        CacheBenchMesh made;
        if (!StartParticleBenchObjectModel())
            return made;
        std::mt19937 engine(142u);
        std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
        // Both bounds are inclusive, so the largest index is 59,999, the last vertex. Corners are
        // drawn independently, so a triangle may repeat a vertex and have zero area.
        std::uniform_int_distribution<uint32_t> vertex(0, kCacheBenchVertices - 1);
        made.positions.resize(kCacheBenchVertices);
        for (Vector3f& p : made.positions)
            p = Vector3f(coordinate(engine), coordinate(engine), coordinate(engine));
        made.indices.resize(size_t(kCacheBenchTriangles) * 3);
        for (uint32_t& index : made.indices)
            index = vertex(engine);
        made.data = SharedMeshData::Create(kMemTempAlloc);
        const uint32_t positionOnly = 1u << kShaderChannelPosition;
        made.data->GetVertexData().Resize(kCacheBenchVertices, positionOnly, ~positionOnly & kShaderChannelsAll, kChannelIndexOrder,
                                          kDefaultChannelFormats);
        const StridedChannel channel = made.data->GetVertexData().GetChannelPointer(kShaderChannelPosition);
        // Copied vertex by vertex because the channel's stride need not equal sizeof(Vector3f).
        for (uint32_t v = 0; v < kCacheBenchVertices; ++v)
            std::memcpy(channel.pointer + size_t(v) * channel.stride, &made.positions[v], sizeof(Vector3f));
        made.data->SetIndexFormat(kMeshIndexFormat32);
        dynamic_array<uint8_t>& buffer = made.data->GetIndexBuffer();
        // Four bytes per 32-bit index, 300,000 * 4 = 1,200,000 bytes. The copy below fills them
        // all, so no uninitialized byte remains.
        buffer.resize_uninitialized(made.indices.size() * 4);
        std::memcpy(buffer.data(), made.indices.data(), buffer.size());
        SubMesh subMesh;
        subMesh.indexCount = uint32_t(made.indices.size());
        made.data->GetSubMeshes().push_back(subMesh);
        return made;
    }();
    return mesh;
}

void BM_ShapeEmissionCacheBuild(benchmark::State& state)
{
    CacheBenchMesh& mesh = GetCacheBenchMesh();
    if (!mesh.data)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    dynamic_array<MeshPrimitive> primitives(kMemTempAlloc);
    dynamic_array<MeshPrimitiveLookup> lookup(kMemTempAlloc);
    float total = 0.0f;
    int32_t kind = 0;
    uint32_t used = 0;
    MeshEmissionCacheRequest request;
    request.buildLookup = true;
    for (auto _ : state)
    {
        const bool valid = BuildMeshEmissionCache(*mesh.data, request, {primitives, lookup, total, kind, used});
        benchmark::DoNotOptimize(valid);
        benchmark::DoNotOptimize(total);
        // Makes the compiler assume memory is read here, so the writes to the arrays cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCacheBenchTriangles));
}

// The triangles' areas summed from plain arrays.
void BM_TriangleAreaSumBaseline(benchmark::State& state)
{
    CacheBenchMesh& mesh = GetCacheBenchMesh();
    if (!mesh.data)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    const Vector3f* p = mesh.positions.data();
    const uint32_t* index = mesh.indices.data();
    for (auto _ : state)
    {
        float total = 0.0f;
        for (uint32_t t = 0; t < kCacheBenchTriangles; ++t)
        {
            const Vector3f a = p[index[3 * t]], b = p[index[3 * t + 1]], c = p[index[3 * t + 2]];
            // Half the cross product's length is the area: corners (0,0,0), (2,0,0) and (0,3,0)
            // give a cross product of (0,0,6) and an area of 3.
            total += 0.5f * Magnitude(Cross(b - a, c - a));
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCacheBenchTriangles));
}
} // namespace

BENCHMARK(BM_ShapeEmissionCacheBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TriangleAreaSumBaseline)->Unit(benchmark::kMicrosecond);
