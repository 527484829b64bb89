// One frame of 50 continuous events, each sampled from its collector with a
// 9-threshold histogram, against a plain Welford loop over the same 50
// samples (goal: at most 2 times the loop's time). And one frame statistics
// sample against an empty player-loop system call (goal: at most 2 times).
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include "Modules/PerformanceReporting/FrameStatistics.h"
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Factory.h"
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Manager.h"
#include "Runtime/Misc/PlayerLoopSystems.h"

namespace
{
using namespace QuarnEngine::Analytics;
using namespace QuarnEngine::Analytics::ContinuousEvent;

constexpr int kContinuousEvents = 50;
constexpr int kFramesPerBatch = 1000;

uint64_t gSampleSource = 0;
// Frame times in ms that wander over the histogram's range.
unsigned long long NextFrameTime()
{
    gSampleSource = gSampleSource * 6364136223846793005ull + 1442695040888963407ull;
    return 5 + (gSampleSource >> 58);
}

void BM_ContinuousEventsFiftyHistogramsPerFrame(benchmark::State& state)
{
    Manager manager(nullptr);
    FactoryForFunctorT<unsigned long long>* factory = new FactoryForFunctorT<unsigned long long>(&NextFrameTime);
    manager.RegisterCollectorFactory(core::string("col_bench"), factory);
    factory->Release();
    EventDataConfig config;
    config.collectorName = "col_bench";
    config.interval = 0.0f;
    config.period = 1.0e9f;
    config.histogramThresholds = "1000, 250, 142, 66, 33, 22, 16, 11, 8";
    for (int i = 0; i < kContinuousEvents; ++i)
        manager.ConfigureEvent(core::string(("perf.bench" + std::to_string(i) + ".v1").c_str()), true, config);
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFramesPerBatch; ++frame)
            manager.Update(0.016f);
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerBatch);
    manager.Clear();
}
BENCHMARK(BM_ContinuousEventsFiftyHistogramsPerFrame);

struct Welford
{
    double min = 1.0e300;
    double max = -1.0e300;
    double mean = 0.0;
    double m2 = 0.0;
    int64_t count = 0;
};

void BM_WelfordBaselineFiftySamplesPerFrame(benchmark::State& state)
{
    Welford statistics[kContinuousEvents];
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFramesPerBatch; ++frame)
        {
            for (Welford& s : statistics)
            {
                const double x = static_cast<double>(NextFrameTime());
                s.min = x < s.min ? x : s.min;
                s.max = x > s.max ? x : s.max;
                s.count += 1;
                const double d = x - s.mean;
                s.mean += d / static_cast<double>(s.count);
                s.m2 += d * (x - s.mean);
            }
            benchmark::DoNotOptimize(statistics);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerBatch);
}
BENCHMARK(BM_WelfordBaselineFiftySamplesPerFrame);

int gEmptySystemCalls = 0;
void EmptySystem()
{
    benchmark::DoNotOptimize(gEmptySystemCalls);
}

void BM_EmptyPlayerLoopSystemBaseline(benchmark::State& state)
{
    const char* const name = "EarlyUpdate/PerformanceAnalyticsUpdate";
    const PlayerLoopSystemCallback previous = FindPlayerLoopSystem(name);
    RegisterPlayerLoopSystem(name, &EmptySystem);
    const PlayerLoopSystemCallback system = FindPlayerLoopSystem(name);
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFramesPerBatch; ++frame)
        {
            benchmark::DoNotOptimize(system);
            system();
        }
    }
    RegisterPlayerLoopSystem(name, previous);
    state.SetItemsProcessed(state.iterations() * kFramesPerBatch);
}
BENCHMARK(BM_EmptyPlayerLoopSystemBaseline);

void BM_FrameStatisticsAddFrame(benchmark::State& state)
{
    FrameStatistics statistics;
    float dt = 0.016f;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFramesPerBatch; ++frame)
        {
            benchmark::DoNotOptimize(dt);
            statistics.AddFrame(dt);
        }
    }
    benchmark::DoNotOptimize(statistics);
    state.SetItemsProcessed(state.iterations() * kFramesPerBatch);
}
BENCHMARK(BM_FrameStatisticsAddFrame);
} // namespace
