#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Factory.h"
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Manager.h"
#include "Runtime/PluginInterface/PluginInterfaceProfilerCallbacks.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "tests/Modules/QuarnAnalytics/CoreStats/CoreServiceTestSupport.h"

namespace ContinuousEventManagerTests
{
using namespace QuarnEngine::Analytics;
using namespace QuarnEngine::Analytics::ContinuousEvent;
using namespace CoreServiceTestSupport;

unsigned long long Seven()
{
    return 7;
}
unsigned long long Nine()
{
    return 9;
}

EventDataConfig Config(const char* collector, float interval, float period, const char* thresholds = "")
{
    EventDataConfig config;
    config.collectorName = collector;
    config.interval = interval;
    config.period = period;
    config.histogramThresholds = thresholds;
    return config;
}

class ContinuousEventManagerTest : public CoreServiceTest
{
protected:
    void SetUp() override
    {
        CoreServiceTest::SetUp();
        ResetPluginProfilerCallbacksForTests();
    }
    void TearDown() override
    {
        Events().Clear();
        CoreServiceTest::TearDown();
        ResetPluginProfilerCallbacksForTests();
    }
    Manager& Events() { return m_Service->GetContinuousEventManager(); }
    void RegisterFactory(const char* name, unsigned long long (*function)())
    {
        FactoryForFunctorT<unsigned long long>* factory = new FactoryForFunctorT<unsigned long long>(function);
        Events().RegisterCollectorFactory(core::string(name), factory);
        factory->Release();
    }
    // The value of a top-level member of the pending record's JSON text.
    std::string Member(size_t record, const char* name)
    {
        const std::string json = m_Service->PendingJSON(record);
        const std::string key = std::string("\"") + name + "\":";
        const size_t at = json.find(key);
        if (at == std::string::npos)
            return "";
        const size_t begin = at + key.size();
        return json.substr(begin, json.find_first_of(",}", begin) - begin);
    }
};

TEST_F(ContinuousEventManagerTest, FirstFactoryStaysAndReconfiguringKeepsCollectorAndStatistics)
{
    RegisterFactory("col", &Seven);
    RegisterFactory("col", &Nine);
    RegisterFactory("other", &Nine);
    EventData* data = Events().ConfigureEvent(core::string("perf.a.v1"), true, Config("col", 0.0f, 100.0f));
    ASSERT_NE(data, nullptr);
    Events().Update(0.5f);
    auto* typed = dynamic_cast<EventDataT<unsigned long long>*>(data);
    ASSERT_NE(typed, nullptr);
    EXPECT_DOUBLE_EQ(typed->GetMean(), 7.0);

    EventDataConfig changed = Config("other", 2.0f, 50.0f, "5");
    changed.custom = true;
    EXPECT_EQ(Events().ConfigureEvent(core::string("perf.a.v1"), false, changed), data);
    EXPECT_EQ(Events().GetEventCount(), 1u);
    EXPECT_FALSE(data->IsEnabled());
    EXPECT_TRUE(data->IsCustom());
    EXPECT_FLOAT_EQ(data->GetInterval(), 2.0f);
    EXPECT_FLOAT_EQ(data->GetPeriod(), 50.0f);
    EXPECT_EQ(typed->GetHistogram().bounds.size(), 2u);
    EXPECT_EQ(typed->GetCount(), 1);
    EXPECT_FLOAT_EQ(data->GetPeriodTimer(), 0.5f);
    EXPECT_EQ(Events().GetEventData(core::string("perf.a.v1")), data);
    // The name is registered with the service's limits.
    EXPECT_FALSE(m_Service->GetRegisteredLimits().at(core::string("perf.a.v1")).enabled);
}

TEST_F(ContinuousEventManagerTest, WithoutAProfilerConfigurationsAreParkedAndAnIdenticalOneIsRefused)
{
    DestroyProfilerManager();
    const EventDataConfig config = Config("col_unknown", 1.0f, 10.0f);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Events().ConfigureEvent(core::string("e"), true, config), nullptr);
    EXPECT_EQ(Events().ConfigureEvent(core::string("e"), true, config), nullptr);
    EventDataConfig nearly = config;
    nearly.interval += 0.001f;
    EXPECT_EQ(Events().ConfigureEvent(core::string("e"), true, nearly), nullptr);
    nearly.interval = config.interval - 0.001f;
    EXPECT_EQ(Events().ConfigureEvent(core::string("e"), true, nearly), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    CreateProfilerManager();
    EXPECT_EQ(printed, "ContinuousEvent::Manager : already have a pending event config for collector named col_unknown\n");
    EXPECT_EQ(Events().GetPendingConfigCount(), 3u);
    EXPECT_EQ(Events().GetEventCount(), 0u);
    EXPECT_EQ(m_Service->GetRegisteredLimits().count(core::string("e")), 0u);
}

TEST_F(ContinuousEventManagerTest, ApplyEventsConfigSkipsEntriesWithoutCollectorOrPeriodAndUnknownNames)
{
    RegisterFactory("col", &Seven);
    EventsConfig config;
    config.limits[core::string("perf.noCollector.v1")].continuousEventConfig = Config("", 0.0f, 10.0f);
    config.limits[core::string("perf.noPeriod.v1")].continuousEventConfig = Config("col", 0.0f, 0.0f);
    config.limits[core::string("perf.unknown.v1")].continuousEventConfig = Config("neither", 0.0f, 10.0f);
    config.limits[core::string("perf.good.v1")].continuousEventConfig = Config("col", 0.0f, 10.0f);
    Events().ApplyEventsConfig(config);
    EXPECT_EQ(Events().GetEventCount(), 1u);
    EXPECT_NE(Events().GetEventData(core::string("perf.good.v1")), nullptr);
    EXPECT_EQ(Events().GetPendingConfigCount(), 0u);
}

TEST_F(ContinuousEventManagerTest, DispatchSplitsTheNameAndSendsCustomEventsUnderTheServicePrefix)
{
    RegisterFactory("col", &Seven);
    EventDataConfig custom = Config("col", 0.0f, 1.0f);
    custom.custom = true;
    Events().ConfigureEvent(core::string("perf.framDeltaTimeMS.v1"), true, Config("col", 0.0f, 1.0f));
    Events().ConfigureEvent(core::string("plain"), true, Config("col", 0.0f, 1.0f));
    Events().ConfigureEvent(core::string("perf.two"), true, Config("col", 0.0f, 1.0f));
    Events().ConfigureEvent(core::string("perf.noDigit.vx"), true, Config("col", 0.0f, 1.0f));
    Events().ConfigureEvent(core::string("perf.mine.v2"), true, custom);
    Events().ConfigureEvent(core::string("perf.off.v1"), false, Config("col", 0.0f, 1.0f));
    Events().Update(1.0f);
    const std::vector<std::string> types = m_Service->PendingTypes();
    // Version 0 goes out flat, under the bare name.
    EXPECT_EQ(types, (std::vector<std::string>{"perf.framDeltaTimeMS.v1", "analytics.custom.v1", "noDigit",
                                               "perf.two.v1", "analytics.plain.v1"}));
    EXPECT_EQ(Member(0, "mean"), "7");
    EXPECT_EQ(Member(1, "name"), "\"mine\"");
    EXPECT_NE(m_Service->PendingJSON(1).find("\"custom_params\":{\"min\":7"), std::string::npos);
    EXPECT_EQ(m_Service->GetRegisteredLimits().count(core::string("analytics.perf.framDeltaTimeMS.v1.v1")), 0u);
}

TEST_F(ContinuousEventManagerTest, ClearFlushesOnceWhenStartedAndEmptiesEveryTable)
{
    RegisterFactory("col", &Seven);
    Events().ConfigureEvent(core::string("perf.a.v1"), true, Config("col", 0.0f, 100.0f));
    DestroyProfilerManager();
    Events().ConfigureEvent(core::string("perf.parked.v1"), true, Config("col_unknown", 1.0f, 10.0f));
    CreateProfilerManager();
    ASSERT_NE(GetProfilerManager()->CreateMarker("Test.ContinuousEventClearMarker", kProfilerCategoryScripts, 0), nullptr);
    Events().ConfigureEvent(core::string("perf.marker.v1"), true, Config("Test.ContinuousEventClearMarker", 100.0f, 100.0f));
    ASSERT_EQ(Events().GetPendingConfigCount(), 1u);
    ASSERT_EQ(Events().GetMarkerRecordCount(), 1u);
    Events().Update(0.1f);
    Events().MarkStarted();
    Events().Clear();
    EXPECT_EQ(m_Service->PendingTypes(), std::vector<std::string>{"perf.a.v1"});
    EXPECT_EQ(Events().GetEventCount(), 0u);
    EXPECT_EQ(Events().GetPendingConfigCount(), 0u);
    EXPECT_EQ(Events().GetMarkerRecordCount(), 0u);
    Events().Clear();
    EXPECT_EQ(m_Service->PendingTypes().size(), 1u);
    // The factories went too.
    EXPECT_EQ(Events().ConfigureEvent(core::string("perf.a.v1"), true, Config("col", 0.0f, 100.0f)), nullptr);
}

TEST_F(ContinuousEventManagerTest, MarkerEventGetsEachFrameTimeAndZeroForFurtherEndsAndClearRemovesTheCallback)
{
    ProfilerMarker* marker = GetProfilerManager()->CreateMarker("Test.ContinuousEventMarker", kProfilerCategoryScripts, 0);
    ASSERT_NE(marker, nullptr);
    EventData* named = Events().ConfigureEvent(core::string("Test.ContinuousEventMarker"), true,
                                               Config("Test.ContinuousEventMarker", 100.0f, 100.0f));
    ASSERT_NE(named, nullptr);
    // Another event on the same marker, under a name of its own: nothing reaches it.
    EventData* other = Events().ConfigureEvent(core::string("perf.other.v1"), true,
                                               Config("Test.ContinuousEventMarker", 100.0f, 100.0f));
    EXPECT_EQ(Events().GetMarkerRecordCount(), 1u);
    for (int i = 0; i < 3; ++i)
    {
        ProfilerBegin(*marker);
        ProfilerEnd(*marker);
    }
    Events().Update(0.0f);
    auto* typed = dynamic_cast<EventDataT<unsigned long long>*>(named);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetCount(), 3);
    EXPECT_DOUBLE_EQ(typed->GetMin(), 0.0);
    EXPECT_GT(typed->GetMax(), 0.0);
    EXPECT_EQ(dynamic_cast<EventDataT<unsigned long long>*>(other)->GetCount(), 0);

    Events().Clear();
    EXPECT_EQ(marker->GetCallbackChain(), nullptr);
    ProfilerBegin(*marker);
    ProfilerEnd(*marker);
}

TEST_F(ContinuousEventManagerTest, MarkerEndsFromWorkerThreadsAreDrainedOnTheMainThread)
{
    ProfilerMarker* marker = GetProfilerManager()->CreateMarker("Test.ContinuousEventWorkerMarker", kProfilerCategoryScripts, 0);
    EventData* data = Events().ConfigureEvent(core::string("Test.ContinuousEventWorkerMarker"), true,
                                              Config("Test.ContinuousEventWorkerMarker", 100.0f, 100.0f));
    ASSERT_NE(data, nullptr);
    constexpr int kThreads = 3;
    constexpr int kEnds = 200;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
    {
        workers.emplace_back([&] {
            for (int i = 0; i < kEnds; ++i)
            {
                ProfilerBegin(*marker);
                ProfilerEnd(*marker);
            }
            running.fetch_sub(1);
        });
    }
    while (running.load() != 0)
        Events().Update(0.0f);
    for (std::thread& worker : workers)
        worker.join();
    Events().Update(0.0f);
    EXPECT_EQ(dynamic_cast<EventDataT<unsigned long long>*>(data)->GetCount(), kThreads * kEnds);
}
// A thread that took the marker's callbacks before Clear removed them ends
// the marker after it: the profiler keeps its node a while, so the end still
// arrives, and must find nothing of the cleared events.
TEST_F(ContinuousEventManagerTest, AMarkerEndInFlightAcrossClearReachesNoEventOfBeforeOrAfter)
{
    ProfilerMarker* marker = GetProfilerManager()->CreateMarker("Test.ContinuousEventInFlightMarker", kProfilerCategoryScripts, 0);
    ASSERT_NE(marker, nullptr);
    const EventDataConfig config = Config("Test.ContinuousEventInFlightMarker", 100.0f, 100.0f);
    ASSERT_NE(Events().ConfigureEvent(core::string("Test.ContinuousEventInFlightMarker"), true, config), nullptr);
    ProfilerBegin(*marker);
    ProfilerEventCallbackNode* inFlight = marker->GetCallbackChain();
    ASSERT_NE(inFlight, nullptr);
    Events().Clear();
    DispatchProfilerEvent(*marker, inFlight, kProfilerEventEnd);
    EXPECT_EQ(Events().GetMarkerRecordCount(), 0u);

    EventData* again = Events().ConfigureEvent(core::string("Test.ContinuousEventInFlightMarker"), true, config);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Events().GetMarkerRecordCount(), 1u);
    Events().Update(0.0f);
    EXPECT_EQ(dynamic_cast<EventDataT<unsigned long long>*>(again)->GetCount(), 0) << "the stale end is dropped";
    ProfilerBegin(*marker);
    ProfilerEnd(*marker);
    Events().Update(0.0f);
    EXPECT_EQ(dynamic_cast<EventDataT<unsigned long long>*>(again)->GetCount(), 1) << "the new registration counts";
}
} // namespace ContinuousEventManagerTests
