// Submitting a custom event with 10 parameters (limit check, timestamps,
// JSON text, record, hand-over) against writing the same JSON object with
// the engine's JSON writer alone. Goal: at most 3 times the baseline's time.
// The hand-over here is the service's pending list (emptied between
// batches), since no dispatcher service runs in the benchmark.
#include <benchmark/benchmark.h>
#include <string>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/QuarnAnalytics/CoreStats/QuarnAnalytics.h"

namespace
{
using namespace QuarnEngine::Analytics;

struct BenchAnalytics : QuarnAnalytics
{
    // Empties the pending list and opens a fresh hourly budget.
    void Drain()
    {
        DiscardPendingEvents();
        m_LimitStates.clear();
    }
};

const char* const kKeys[10] = {"level", "score", "time", "coins", "lives", "stage", "mode", "hints", "combo", "rank"};

void BM_SubmitCustomEventWithTenParameters(benchmark::State& state)
{
    BenchAnalytics service;
    service.SetServiceEnabled(core::string("analytics"), true);
    int submitted = 0;
    for (auto _ : state)
    {
        BaseAnalyticsEventWithParam event("levelDone", 0);
        for (int i = 0; i < 10; ++i)
            event.AddParam(kKeys[i], i * 37);
        benchmark::DoNotOptimize(service.SendEvent(event, "", 1, false, false));
        if (++submitted == 5000)
        {
            state.PauseTiming();
            service.Drain();
            submitted = 0;
            state.ResumeTiming();
        }
    }
    service.Drain();
}
BENCHMARK(BM_SubmitCustomEventWithTenParameters);

void BM_WriteTenParameterObjectBaseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        JSONWrite writer;
        for (int i = 0; i < 10; ++i)
        {
            int32_t value = i * 37;
            writer.TransferInt32(value, kKeys[i]);
        }
        core::string out;
        writer.OutputToString(out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_WriteTenParameterObjectBaseline);
} // namespace
