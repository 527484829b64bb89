// One frame of 50 continuous events, each sampled from its collector with a
// 9-threshold histogram, against a plain Welford loop over the same 50
// samples (goal: at most 2 times the loop's time), with the floor the two
// clock readings around each collector set beside them. And one frame
// statistics sample against an empty player-loop system call (goal: at most
// 2 times), with the floor of its arithmetic beside them, inline and as one
// call a frame on stored values.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include "Modules/PerformanceReporting/FrameStatistics.h"
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Factory.h"
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Manager.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Threads/TimeTicks.h"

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

// The floor the clock sets: a sample's collector is timed by a tick reading
// before and one after it, two of the engine's monotonic clock per event.
void BM_ContinuousEventsClockFloor(benchmark::State& state)
{
    uint64_t sum = 0;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFramesPerBatch; ++frame)
            for (int i = 0; i < kContinuousEvents; ++i)
            {
                const uint64_t begin = GetTimeTicks();
                sum += GetTimeTicks() - begin;
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerBatch);
}
BENCHMARK(BM_ContinuousEventsClockFloor);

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

// The floor of a frame's sample: the running mean and variance, the two
// moving averages, the counters and the window of AddFrame, in single
// precision and in its order, inline. The mean's subtract, divide and add
// form one chain from frame to frame that no order of the same operations
// shortens (the sum would differ in its last bits otherwise).
void BM_FrameStatisticsArithmeticFloor(benchmark::State& state)
{
    float mean = 0.0f, m2 = 0.0f, drawCalls = 0.0f, batches = 0.0f, window = 0.0f, total = 0.0f;
    int32_t frames = 0;
    float dt = 0.016f;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFramesPerBatch; ++frame)
        {
            benchmark::DoNotOptimize(dt);
            total += dt;
            drawCalls = drawCalls * 0.9f;
            batches = batches * 0.9f;
            frames += 1;
            const float oldMean = mean;
            mean = mean + (dt - mean) / static_cast<float>(frames);
            m2 = m2 + (dt - oldMean) * (dt - mean);
            window += dt;
        }
    }
    benchmark::DoNotOptimize(mean);
    benchmark::DoNotOptimize(m2);
    benchmark::DoNotOptimize(drawCalls + batches + window + total);
    state.SetItemsProcessed(state.iterations() * kFramesPerBatch);
}
BENCHMARK(BM_FrameStatisticsArithmeticFloor);

// The same floor as a frame meets it: one call a frame on the values kept in
// an object, so the mean's chain runs through a store and a load per frame.
struct StoredFrameState
{
    float mean, m2, drawCalls, batches, window, total;
    int32_t frames;
};
__attribute__((noinline)) void StoredFrameStep(StoredFrameState* s, float dt)
{
    s->total += dt;
    s->drawCalls = s->drawCalls * 0.9f;
    s->batches = s->batches * 0.9f;
    s->frames += 1;
    const float oldMean = s->mean;
    s->mean = s->mean + (dt - s->mean) / static_cast<float>(s->frames);
    s->m2 = s->m2 + (dt - oldMean) * (dt - s->mean);
    s->window += dt;
}
void BM_FrameStatisticsStoredStateFloor(benchmark::State& state)
{
    StoredFrameState stored{};
    float dt = 0.016f;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFramesPerBatch; ++frame)
        {
            benchmark::DoNotOptimize(dt);
            StoredFrameStep(&stored, dt);
        }
    }
    benchmark::DoNotOptimize(stored);
    state.SetItemsProcessed(state.iterations() * kFramesPerBatch);
}
BENCHMARK(BM_FrameStatisticsStoredStateFloor);
} // namespace
