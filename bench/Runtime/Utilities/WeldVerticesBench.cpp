// Vertex welding of 1,000,000 positions of which 30% repeat an earlier one,
// against a weld through std::unordered_map keyed by the three bit patterns
// (reserved up front). Both compact the positions in place, fill the remap and
// rewrite one index per vertex; restoring the input is not timed.
#include <benchmark/benchmark.h>
#include <bit>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>
#include "Runtime/Math/WeldVertices.h"

namespace
{
constexpr uint64_t kWeldBenchVertexCount = 1000000;

struct WeldBenchMesh
{
    dynamic_array<Vector3f> positions{kMemDynamicArray};
    dynamic_array<uint32_t> indices{kMemDynamicArray};
};

// Plain vectors: the input outlives the runtime's memory manager.
struct WeldBenchInputMesh
{
    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
};

// Generated once from a fixed seed, so both welds work on the same mesh.
const WeldBenchInputMesh& WeldBenchInput()
{
    static const WeldBenchInputMesh mesh = [] {
        WeldBenchInputMesh m;
        std::mt19937 random(132);
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
        std::uniform_real_distribution<float> chance(0.0f, 1.0f);
        for (uint64_t i = 0; i < kWeldBenchVertexCount; ++i)
        {
            // Copies any earlier position, which may itself be a copy. The test for i > 0 keeps
            // the modulo from dividing by zero.
            if (i > 0 && chance(random) < 0.3f)
                m.positions.push_back(m.positions[random() % i]);
            else
                m.positions.push_back(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
        }
        // Random corners rather than real triangles; all lie below the vertex count, so each is a
        // valid position in the remap.
        for (uint64_t i = 0; i < kWeldBenchVertexCount; ++i)
            m.indices.push_back(static_cast<uint32_t>(random() % kWeldBenchVertexCount));
        return m;
    }();
    return mesh;
}

// A weld shrinks the positions and rewrites the indices in place, so both arrays are resized and
// copied back before each run.
void RestoreWeldBenchInput(WeldBenchMesh& work)
{
    const WeldBenchInputMesh& input = WeldBenchInput();
    work.positions.resize(input.positions.size());
    work.indices.resize(input.indices.size());
    std::memcpy(work.positions.data(), input.positions.data(), input.positions.size() * sizeof(Vector3f));
    std::memcpy(work.indices.data(), input.indices.data(), input.indices.size() * sizeof(uint32_t));
}

// Compares bits instead of float values: 0.0 and -0.0 stay apart, while NaNs with equal bits
// match.
struct PositionBits
{
    uint32_t x, y, z;
    bool operator==(const PositionBits&) const = default;
};

// Multiplying between the xors makes the order of the coordinates count, and the last
// multiplication spreads z over the high bits too.
struct PositionBitsHash
{
    size_t operator()(const PositionBits& p) const
    {
        uint64_t h = p.x;
        h = h * 0x9E3779B97F4A7C15ull ^ p.y;
        h = h * 0x9E3779B97F4A7C15ull ^ p.z;
        return static_cast<size_t>(h * 0x9E3779B97F4A7C15ull);
    }
};

// Returns true if any vertices were merged. The remap is filled in either case.
bool WeldWithUnorderedMap(dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices, dynamic_array<int32_t>& remap)
{
    const uint64_t n = positions.size();
    std::unordered_map<PositionBits, int32_t, PositionBitsHash> firstSeen;
    firstSeen.reserve(n);
    remap.resize(n, true);
    int32_t welded = 0;
    for (uint64_t i = 0; i < n; ++i)
    {
        const Vector3f p = positions[i];
        const PositionBits key{std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y), std::bit_cast<uint32_t>(p.z)};
        // An insertion claims the next output slot, while a repeat finds the slot of its first
        // occurrence. Positions A, B, A, C give the remap 0, 1, 0, 2 and welded ends at 3.
        const auto [it, inserted] = firstSeen.emplace(key, welded);
        remap[i] = it->second;
        // welded never exceeds i, so this write cannot reach a position that is still to be read.
        if (inserted)
            positions[static_cast<uint64_t>(welded++)] = p;
    }
    // Without repeats every position was written onto itself and the remap is the identity, so the
    // indices are already right.
    if (static_cast<uint64_t>(welded) == n)
        return false;
    positions.resize(static_cast<uint64_t>(welded));
    for (uint32_t& index : indices)
        index = static_cast<uint32_t>(remap[index]);
    return true;
}

// Taking the weld as a template argument gives both rows the same loop around a direct call.
template <bool (*Weld)(dynamic_array<Vector3f>&, dynamic_array<uint32_t>&, dynamic_array<int32_t>&)>
void RunWeldBench(benchmark::State& state)
{
    WeldBenchMesh work;
    dynamic_array<int32_t> remap(kMemDynamicArray);
    for (auto _ : state)
    {
        state.PauseTiming();
        RestoreWeldBenchInput(work);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Weld(work.positions, work.indices, remap));
        benchmark::DoNotOptimize(work.positions.data());
    }
    // The vertex count left by the last iteration, shown so that the results of the two rows can
    // be compared.
    state.counters["output"] = static_cast<double>(work.positions.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWeldBenchVertexCount));
}

void BM_WeldVertices(benchmark::State& state)
{
    RunWeldBench<&WeldVertices>(state);
}

void BM_WeldVerticesUnorderedMap(benchmark::State& state)
{
    RunWeldBench<&WeldWithUnorderedMap>(state);
}
} // namespace

BENCHMARK(BM_WeldVertices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeldVerticesUnorderedMap)->Unit(benchmark::kMillisecond);
