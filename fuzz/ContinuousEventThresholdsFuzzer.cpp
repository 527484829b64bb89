// Arbitrary text as a continuous event's histogram thresholds (the remote
// configuration's "histogram_thresholds"), read by every typed event data,
// followed by samples that walk the resulting buckets and an emission that
// writes them. Any text must give sorted bounds of the right length and
// never a crash or a read past the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "Modules/QuarnAnalytics/ContinuousEvent/EventData.h"
#include "Modules/QuarnAnalytics/Public/Events/BaseAnalyticsEvent.h"
#include "Modules/QuarnAnalytics/Public/RemoteSettings/ConfigValue.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "fuzz/Support/SilentConsole.h"

namespace
{
using namespace QuarnEngine::Analytics;
using namespace QuarnEngine::Analytics::ContinuousEvent;

struct WritingDispatcher : IEventDataDispatcher
{
    void Dispatch(EventData& eventData) override
    {
        BaseAnalyticsEventWithParam event("fuzz", 0);
        eventData.WriteParams(event);
        core::string text;
        event.GetParamWriter().OutputToString(text);
    }
};

template <class T>
void Exercise(const EventDataConfig& config, const uint8_t* data, size_t size)
{
    EventDataT<T> eventData(nullptr);
    eventData.Configure(core::string("fuzz.thresholds.v1"), true, config);
    const HistogramT<T>& histogram = eventData.GetHistogram();
    if (histogram.bounds.size() != histogram.counts.size())
        std::abort();
    for (size_t i = 1; i < histogram.bounds.size(); ++i)
    {
        if (histogram.bounds[i] < histogram.bounds[i - 1])
            std::abort();
    }
    for (size_t i = 0; i < size && i < 64; ++i)
        eventData.AddSample(static_cast<T>(static_cast<int8_t>(data[i]) * 3));
    WritingDispatcher dispatcher;
    eventData.Emit(dispatcher);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = [] {
        RuntimeInitialize();
        return SilenceConsole();
    }();
    if (!sStarted)
        return 0;
    EventDataConfig config;
    config.collectorName = "fuzz";
    config.period = 1.0f;
    config.histogramThresholds = core::string(reinterpret_cast<const char*>(data), size);
    Exercise<float>(config, data, size);
    Exercise<double>(config, data, size);
    Exercise<int>(config, data, size);
    Exercise<unsigned long long>(config, data, size);
    Exercise<long long>(config, data, size);
    return 0;
}
