// Begin/end of a marker nobody observes against the same loop without them.
#include <benchmark/benchmark.h>
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
ProfilerMarker gBenchMarker(kProfilerCategoryScripts, "Bench.Unobserved");

void BM_LoopBaseline(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state)
    {
        ++value;
        // Forces value to be produced in each pass; otherwise the compiler could fold the whole
        // loop away.
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_LoopBaseline);

void BM_UnobservedBeginEnd(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state)
    {
        // The pair encloses the same work as the baseline, so the difference between the two times
        // is the cost of begin plus end.
        ProfilerBegin(gBenchMarker);
        ++value;
        benchmark::DoNotOptimize(value);
        ProfilerEnd(gBenchMarker);
    }
}
BENCHMARK(BM_UnobservedBeginEnd);
}
