// Submitting a custom event with 10 parameters (limit check, timestamps,
// JSON text, record, hand-over) against writing the same JSON object with
// the engine's JSON writer alone. Goal: at most 3 times the baseline's time.
// Two hand-overs: the service's pending list (emptied between batches), and
// a running service's hand-over to a data producer whose jobs run inline
// (its container closed and saved between batches, outside the timing).
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/QuarnAnalytics.h"
#include "Modules/QuarnAnalytics/Dispatcher/CloudJobScheduler.h"
#include "Modules/QuarnAnalytics/Dispatcher/DataProducer.h"
#include "Platform/Device/PlatformPaths.h"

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

// The timed submissions; every 5000 the service drains, outside the timing.
template <class Service>
void SubmitTenParameterEvents(benchmark::State& state, Service& service)
{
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

void BM_SubmitCustomEventWithTenParameters(benchmark::State& state)
{
    BenchAnalytics service;
    SubmitTenParameterEvents(state, service);
}
BENCHMARK(BM_SubmitCustomEventWithTenParameters);

// Runs every job at once on the caller's thread.
struct InlineScheduler : CloudJobScheduler
{
    bool Schedule(JobFunc function, void* userData) override
    {
        function(userData);
        return true;
    }
};

// A running service whose records go to its own producer over the inline
// scheduler, in a library folder of its own.
struct InlineProducerAnalytics : QuarnAnalytics
{
    explicit InlineProducerAnalytics(const std::string& folder)
    {
        GetDispatcherService().Initialize(core::string("bench"), 0);
        producer.Initialize(core::string(folder.c_str()), &scheduler);
        producer.Start(core::string("{\"h\":1}"), 1000000, 0);
        SetState(kRunning);
    }
    ~InlineProducerAnalytics() override
    {
        Shutdown();
        producer.Shutdown();
    }
    bool HandOverToProducer(DispatchEventData* record) override { return producer.QueueEvent(record); }
    // Closes and saves the container and opens a fresh hourly budget.
    void Drain()
    {
        producer.Flush();
        m_LimitStates.clear();
    }

    InlineScheduler scheduler;
    DataProducer producer;
};

void BM_SubmitCustomEventWithTenParametersToInlineProducer(benchmark::State& state)
{
    char pattern[] = "/tmp/quarn-submission-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = pattern;
    SetPlatformLibraryFolder(folder.c_str());
    ResetPlatformPathsForTests();
    {
        InlineProducerAnalytics service(folder + "/archive");
        SubmitTenParameterEvents(state, service);
    }
    SetPlatformLibraryFolder(nullptr);
    ResetPlatformPathsForTests();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SubmitCustomEventWithTenParametersToInlineProducer);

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
