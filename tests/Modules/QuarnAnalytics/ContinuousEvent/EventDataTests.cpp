#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/QuarnAnalytics/ContinuousEvent/EventData.h"
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Factory.h"
#include "Modules/QuarnAnalytics/Public/Events/BaseAnalyticsEvent.h"
#include "Modules/QuarnAnalytics/Public/RemoteSettings/ConfigValue.h"

namespace EventDataTests
{
using namespace QuarnEngine::Analytics;
using namespace QuarnEngine::Analytics::ContinuousEvent;

// Each dispatch as the parameters' JSON text.
struct RecordingDispatcher : IEventDataDispatcher
{
    void Dispatch(EventData& eventData) override
    {
        BaseAnalyticsEventWithParam event("test", 0);
        eventData.WriteParams(event);
        core::string text;
        event.GetParamWriter().OutputToString(text);
        sent.push_back(text.c_str());
    }
    std::vector<std::string> sent;
};

int gNextValue = 0;
unsigned long long NextValue()
{
    return static_cast<unsigned long long>(gNextValue++);
}

EventDataConfig Config(float interval, float period, const char* thresholds = "")
{
    EventDataConfig config;
    config.collectorName = "col";
    config.interval = interval;
    config.period = period;
    config.histogramThresholds = thresholds;
    return config;
}

TEST(ContinuousEventDataTest, MeanAndSampleVarianceAreWrittenAtEmissionAndAnEmptyPeriodSendsNothing)
{
    RecordingDispatcher dispatcher;
    EventDataT<double> data(nullptr);
    data.AddSample(1.0);
    data.AddSample(3.0);
    EXPECT_DOUBLE_EQ(data.GetMean(), 2.0);
    data.Emit(dispatcher);
    ASSERT_EQ(dispatcher.sent.size(), 1u);
    EXPECT_EQ(dispatcher.sent[0], R"({"min":1.0,"max":3.0,"mean":2.0,"variance":2.0,"count":2,"elapsed_time_ms":0})");
    EXPECT_EQ(data.GetCount(), 0);

    data.AddSample(5.0);
    data.Emit(dispatcher);
    EXPECT_NE(dispatcher.sent[1].find(R"("variance":0.0,"count":1)"), std::string::npos);
    // Three samples divide by two.
    for (double x : {1.0, 2.0, 6.0})
        data.AddSample(x);
    data.Emit(dispatcher);
    EXPECT_NE(dispatcher.sent[2].find(R"("variance":7.0,"count":3)"), std::string::npos);
    data.Emit(dispatcher);
    EXPECT_EQ(dispatcher.sent.size(), 3u);
    EXPECT_DOUBLE_EQ(data.GetMin(), 1.7976931348623157e308);
}

TEST(ContinuousEventDataTest, UpdateTakesOneSamplePerStepKeepsTheRemainderAndFreezesWhenDisabled)
{
    RecordingDispatcher dispatcher;
    gNextValue = 0;
    CollectorFunctorT<unsigned long long>* collector = new CollectorFunctorT<unsigned long long>(&NextValue);
    EventDataT<unsigned long long> data(collector);
    EXPECT_EQ(collector->GetRefCount(), 2);
    collector->Release();
    data.Configure(core::string("perf.x.v1"), true, Config(0.0f, 10.0f));
    data.Update(dispatcher, 0.1f);
    data.Update(dispatcher, 0.1f);
    EXPECT_EQ(data.GetCount(), 2); // interval 0: once per update

    data.Configure(core::string("perf.x.v1"), true, Config(1.0f, 10.0f));
    data.Reset(true);
    data.Update(dispatcher, 3.5f);
    EXPECT_EQ(data.GetCount(), 1);
    EXPECT_FLOAT_EQ(data.GetIntervalTimer(), 2.5f);
    data.Update(dispatcher, 0.0f);
    EXPECT_EQ(data.GetCount(), 2);

    data.Configure(core::string("perf.x.v1"), false, Config(1.0f, 10.0f));
    data.Update(dispatcher, 20.0f);
    EXPECT_EQ(data.GetCount(), 2);
    EXPECT_FLOAT_EQ(data.GetPeriodTimer(), 3.5f);

    data.Configure(core::string("perf.x.v1"), true, Config(1.0f, 10.0f));
    data.Update(dispatcher, 7.0f);
    ASSERT_EQ(dispatcher.sent.size(), 1u);
    EXPECT_NE(dispatcher.sent[0].find(R"("count":3,"elapsed_time_ms":10500,"collector_perf_ns":)"), std::string::npos)
        << dispatcher.sent[0];
    EXPECT_FLOAT_EQ(data.GetPeriodTimer(), 0.5f);
}

TEST(ContinuousEventDataTest, FloatHistogramSortsThresholdsAndWritesMembersInByteOrder)
{
    RecordingDispatcher dispatcher;
    EventDataT<float> data(nullptr);
    data.Configure(core::string("e"), true, Config(0.0f, 1.0f, "10, 5,20"));
    const HistogramT<float>& histogram = data.GetHistogram();
    ASSERT_EQ(histogram.bounds.size(), 4u);
    EXPECT_FLOAT_EQ(histogram.bounds[0], -3.4028235e38f);
    EXPECT_FLOAT_EQ(histogram.bounds[1], 5.0f);
    EXPECT_FLOAT_EQ(histogram.bounds[2], 10.0f);
    EXPECT_FLOAT_EQ(histogram.bounds[3], 20.0f);
    for (float x : {3.0f, 7.0f, 15.0f, 25.0f})
        data.AddSample(x);
    data.Emit(dispatcher);
    ASSERT_EQ(dispatcher.sent.size(), 1u);
    EXPECT_NE(dispatcher.sent[0].find(R"("histogram":{"10.000000":1,"20.000000":2,"5.000000":1})"), std::string::npos)
        << dispatcher.sent[0];
    EXPECT_EQ(dispatcher.sent[0].find("collector_perf_ns"), std::string::npos);
    // An empty text keeps the histogram; its counts were reset by the emission.
    data.Configure(core::string("e"), true, Config(0.0f, 1.0f));
    EXPECT_EQ(data.GetHistogram().bounds.size(), 4u);
    EXPECT_EQ(data.GetHistogram().counts[3], 0);
}

TEST(ContinuousEventDataTest, IntegerHistogramsUseTheNegatedMaximumAsSentinelAndSaturateTheVariance)
{
    RecordingDispatcher dispatcher;
    EventDataT<int> data(nullptr);
    data.Configure(core::string("e"), true, Config(0.0f, 1.0f, "0,100"));
    for (int x : {0, -5, 50, 500, -2147483647, -2147483647 - 1})
        data.AddSample(x);
    const HistogramT<int>& histogram = data.GetHistogram();
    EXPECT_EQ(histogram.bounds[0], -2147483647);
    EXPECT_EQ(histogram.counts[0], 2); // both at or below the sentinel
    EXPECT_EQ(histogram.counts[1], 2); // 0 and -5
    EXPECT_EQ(histogram.counts[2], 2); // 50 and 500
    data.Emit(dispatcher);
    EXPECT_NE(dispatcher.sent[0].find(R"("variance":2147483647,)"), std::string::npos) << dispatcher.sent[0];
    EXPECT_NE(dispatcher.sent[0].find(R"("min":-2147483648,)"), std::string::npos) << dispatcher.sent[0];

    EventDataT<unsigned long long> unsignedData(nullptr);
    unsignedData.AddSample(0);
    unsignedData.Emit(dispatcher);
    EXPECT_EQ(dispatcher.sent[1].find("histogram"), std::string::npos);
    unsignedData.Configure(core::string("e"), true, Config(0.0f, 1.0f, "10"));
    unsignedData.AddSample(0);
    unsignedData.AddSample(3);
    // The largest value rounds up to 2^64 as a double: it still lands in the top bucket.
    unsignedData.AddSample(18446744073709551615ull);
    EXPECT_EQ(unsignedData.GetHistogram().counts[0], 1);
    EXPECT_EQ(unsignedData.GetHistogram().counts[1], 2);
}

TEST(ContinuousEventDataTest, ThresholdTextsDropEmptyPiecesAndReadBlankOnesAsZero)
{
    struct Case
    {
        const char* text;
        std::vector<long long> bounds;
    };
    const Case cases[] = {
        {"  , ,7", {-9223372036854775807LL, 0, 0, 7}},
        {",,7", {-9223372036854775807LL, 7}},
        {"\t3x, -2 ,3", {-9223372036854775807LL, -2, 3, 3}},
        {",,", {}},
    };
    for (const Case& test : cases)
    {
        EventDataT<long long> data(nullptr);
        data.Configure(core::string("e"), true, Config(0.0f, 1.0f, test.text));
        const HistogramT<long long>& histogram = data.GetHistogram();
        EXPECT_EQ(std::vector<long long>(histogram.bounds.begin(), histogram.bounds.end()), test.bounds) << test.text;
        EXPECT_EQ(histogram.counts.size(), test.bounds.size()) << test.text;
    }
    // Past the stack scratch buffer.
    std::string many;
    for (int i = 0; i < 600; ++i)
        many += std::to_string(i) + ",";
    EventDataT<float> wide(nullptr);
    wide.Configure(core::string("e"), true, Config(0.0f, 1.0f, many.c_str()));
    EXPECT_EQ(wide.GetHistogram().bounds.size(), 601u);
    EXPECT_FLOAT_EQ(wide.GetHistogram().bounds[600], 599.0f);
}
} // namespace EventDataTests
