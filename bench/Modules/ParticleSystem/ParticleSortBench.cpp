// Sorting 100,000 particles by distance, drawn farthest first, against its
// baseline in the same run: std::sort of the same {index, key} pairs by key.
// The goal is at most 1.2 times the baseline's time. Both sort a fresh copy
// of the same scattered distance keys each iteration.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemSort.h"

namespace
{
constexpr uint32_t kSortBenchParticles = 100000;

// The keys a distance sort makes: minus the squared distance to the eye of
// particles scattered through a 100-unit box.
const std::vector<ParticleSortEntry>& DistanceKeys()
{
    static const std::vector<ParticleSortEntry> keys = [] {
        std::mt19937 random(17);
        std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
        std::vector<ParticleSortEntry> entries(kSortBenchParticles);
        for (uint32_t i = 0; i < kSortBenchParticles; ++i)
        {
            const float x = coordinate(random), y = coordinate(random), z = coordinate(random) + 80.0f;
            entries[i] = ParticleSortEntry{i, -(x * x + y * y + z * z)};
        }
        return entries;
    }();
    return keys;
}

void BM_ParticleSortDescendingOfOneHundredThousandDistances(benchmark::State& state)
{
    std::vector<ParticleSortEntry> entries(kSortBenchParticles);
    for (auto _ : state)
    {
        state.PauseTiming();
        entries = DistanceKeys();
        state.ResumeTiming();
        ParticleSortDescending(entries.data(), entries.data() + entries.size(), entries.size());
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_ParticleSortDescendingOfOneHundredThousandDistances)->Unit(benchmark::kMicrosecond);

void BM_StdSortBaselineOfTheSameDistances(benchmark::State& state)
{
    std::vector<ParticleSortEntry> entries(kSortBenchParticles);
    for (auto _ : state)
    {
        state.PauseTiming();
        entries = DistanceKeys();
        state.ResumeTiming();
        // Farthest first: the most negative key leads.
        std::sort(entries.begin(), entries.end(), [](const ParticleSortEntry& a, const ParticleSortEntry& b) { return a.key < b.key; });
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_StdSortBaselineOfTheSameDistances)->Unit(benchmark::kMicrosecond);
} // namespace
