// A frame of XR statistics: four threads push 10^4 values between them while
// the main thread drains with EndFrame, against the same traffic through a
// std::mutex and a std::vector (the goal: at most the locked queue's time).
// The fixed queue holds about 2000 values, so the main thread drains as the
// writers push, as a plug-in's threads and the frame loop would overlap.
// A third row gives the locked queue the ring's fixed 2048 records: a full
// queue refuses the push and the writer yields and retries, as it does with
// the ring, where the vector grows while the main thread is descheduled.
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdarg>
#include <mutex>
#include <thread>
#include <vector>
#include "Modules/XR/Stats/XRStats.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr int kStatsBenchWriters = 4;
constexpr int kStatsBenchPerWriter = 10000 / kStatsBenchWriters;
int gStatsBenchHandle = 0;

template <class Push, class Drain>
void RunStatsFrame(Push push, Drain drain)
{
    std::atomic<int> running{kStatsBenchWriters};
    std::vector<std::thread> writers;
    writers.reserve(kStatsBenchWriters);
    for (int w = 0; w < kStatsBenchWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kStatsBenchPerWriter; ++i)
                while (!push(static_cast<uint32_t>(w), static_cast<float>(i)))
                    std::this_thread::yield();
            running.fetch_sub(1, std::memory_order_release);
        });
    while (running.load(std::memory_order_acquire) > 0)
        drain();
    drain();
    for (std::thread& writer : writers)
        writer.join();
}

void BM_XRStatsFourWritersAndEndFrame(benchmark::State& state)
{
    // A writer that outruns the drain gets the full-queue warning and retries;
    // the console stays quiet, the warning's cost stays in the figure.
    SetConsolePrintHook([](int32_t, const char*, va_list) { return 0; });
    XRStats::Shutdown();
    XRStats& stats = GetXRStats();
    stats.RegisterStatsSubsystem(&gStatsBenchHandle);
    const char* names[kStatsBenchWriters] = {"w0", "w1", "w2", "w3"};
    uint32_t indices[kStatsBenchWriters];
    for (int w = 0; w < kStatsBenchWriters; ++w)
        indices[w] = stats.RegisterStatDefinition(&gStatsBenchHandle, names[w], 0);
    for (auto _ : state)
        RunStatsFrame([&](uint32_t w, float value) { return GetXRStats().SetStatFloat(indices[w], value) == 0; },
                      [&] { stats.EndFrame(); });
    state.SetItemsProcessed(state.iterations() * kStatsBenchWriters * kStatsBenchPerWriter);
    XRStats::Shutdown();
    SetConsolePrintHook(nullptr);
}
BENCHMARK(BM_XRStatsFourWritersAndEndFrame)->UseRealTime();

void BM_XRStatsMutexVectorBaseline(benchmark::State& state)
{
    std::mutex lock;
    std::vector<XRStatRecord> queue, drained;
    std::vector<float> values(kStatsBenchWriters, 0.0f);
    for (auto _ : state)
        RunStatsFrame(
            [&](uint32_t w, float value) {
                std::lock_guard<std::mutex> guard(lock);
                queue.push_back({w, value, 0});
                return true;
            },
            [&] {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    drained.swap(queue);
                }
                for (const XRStatRecord& record : drained)
                    values[record.index] = record.value;
                drained.clear();
            });
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kStatsBenchWriters * kStatsBenchPerWriter);
}
BENCHMARK(BM_XRStatsMutexVectorBaseline)->UseRealTime();

void BM_XRStatsMutexFixedQueueBaseline(benchmark::State& state)
{
    std::mutex lock;
    std::vector<XRStatRecord> queue, drained;
    queue.reserve(XRStatsQueue::kCapacity);
    drained.reserve(XRStatsQueue::kCapacity);
    std::vector<float> values(kStatsBenchWriters, 0.0f);
    for (auto _ : state)
        RunStatsFrame(
            [&](uint32_t w, float value) {
                std::lock_guard<std::mutex> guard(lock);
                if (queue.size() == XRStatsQueue::kCapacity)
                    return false;
                queue.push_back({w, value, 0});
                return true;
            },
            [&] {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    drained.swap(queue);
                }
                for (const XRStatRecord& record : drained)
                    values[record.index] = record.value;
                drained.clear();
            });
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kStatsBenchWriters * kStatsBenchPerWriter);
}
BENCHMARK(BM_XRStatsMutexFixedQueueBaseline)->UseRealTime();
} // namespace
