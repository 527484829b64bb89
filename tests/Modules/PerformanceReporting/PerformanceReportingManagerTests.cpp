/*
 * Runs the performance reporting manager on an analytics core with a fake clock, covering when it
 * starts, what it registers and which startup and scene load events it sends. Settings and remote
 * documents switch it on or off, callbacks or direct calls hand it data, and the tests read the
 * result from the pending list. Startup times are collected before Start, but the startup event
 * needs a successful Start first.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Factory.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "tests/Modules/PerformanceReporting/PerformanceReportingTestSupport.h"

namespace PerformanceReportingManagerTests
{
using namespace QuarnEngine::Analytics;
using namespace QuarnEngine::Analytics::ContinuousEvent;
using namespace PerformanceReportingTestSupport;

TEST_F(PerformanceReportingTest, StartWithBothSwitchesOffRegistersNothingAndTriesAgainLater)
{
    m_Settings->GetAnalyticsSettings().SetEnabled(false);
    Analytics().Start();
    EXPECT_FALSE(Analytics().IsStarted());
    EXPECT_FALSE(Core().IsServiceEnabled(core::string("performance")));
    EXPECT_EQ(Core().GetContinuousEventManager().GetEventCount(), 0u);

    m_Settings->GetPerformanceReportingSettings().SetEnabled(true);
    // One switch is enough: analytics is still off here, and the performance setting alone lets
    // Start through.
    Analytics().Start();
    EXPECT_TRUE(Analytics().IsStarted());
    EXPECT_TRUE(Core().IsServiceEnabled(core::string("performance")));
}

TEST_F(PerformanceReportingTest, StartRegistersTheCollectorsAndTheDisabledFrameTimeEventWithItsThresholds)
{
    Analytics().Start();
    Manager& events = Core().GetContinuousEventManager();
    auto* frameTime = dynamic_cast<EventDataT<unsigned long long>*>(events.GetEventData(core::string("perf.framDeltaTimeMS.v1")));
    ASSERT_NE(frameTime, nullptr);
    EXPECT_FALSE(frameTime->IsEnabled());
    EXPECT_FLOAT_EQ(frameTime->GetPeriod(), 300.0f);
    EXPECT_FLOAT_EQ(frameTime->GetInterval(), 0.0f);
    const HistogramT<unsigned long long>& histogram = frameTime->GetHistogram();
    EXPECT_EQ(std::vector<unsigned long long>(histogram.bounds.begin(), histogram.bounds.end()),
              (std::vector<unsigned long long>{0, 8, 11, 16, 22, 33, 66, 142, 250, 1000}));
    // Each collector name makes an event of its value type.
    const char* unsignedCollectors[] = {"col_native_memory_used", "col_native_memory_reserved"};
    for (const char* name : unsignedCollectors)
    {
        EventDataConfig config;
        config.collectorName = name;
        config.period = 1.0f;
        // The event's value type follows from the collector named in the config, so a collector of
        // signed values would fail this cast.
        EXPECT_NE(dynamic_cast<EventDataT<unsigned long long>*>(events.ConfigureEvent(core::string(name), true, config)),
                  nullptr)
            << name;
    }
    const char* signedCollectors[] = {"col_managed_memory_used", "col_managed_memory_reserved"};
    for (const char* name : signedCollectors)
    {
        EventDataConfig config;
        config.collectorName = name;
        config.period = 1.0f;
        EXPECT_NE(dynamic_cast<EventDataT<long long>*>(events.ConfigureEvent(core::string(name), true, config)), nullptr)
            << name;
    }
    auto* used = dynamic_cast<EventDataT<unsigned long long>*>(events.GetEventData(core::string("col_native_memory_used")));
    // A step of 0 seconds is enough for the first sample, so the maximum is filled without moving
    // the clock.
    events.Update(0.0f);
    EXPECT_GT(used->GetMax(), 0.0);
}

TEST_F(PerformanceReportingTest, StopAndStartSubscribeOnceAndTheRemoteSwitchTakesTheServiceOut)
{
    RemoteSettingsStore* store = Core().GetRemoteSettingsStore();
    // The store's reference count stands for the subscription. It is taken before Start, so a
    // second Start that subscribed again would show as + 2.
    const int32_t references = store->GetRefCount();
    Analytics().Start();
    Analytics().Start();
    EXPECT_EQ(store->GetRefCount(), references + 1);
    Analytics().Stop();
    EXPECT_EQ(store->GetRefCount(), references);
    Analytics().Start();
    EXPECT_EQ(store->GetRefCount(), references + 1);

    // A document without the key keeps the switch.
    ApplyRemote(R"({"connect":{}})");
    EXPECT_TRUE(Analytics().IsConfigEnabled());
    ApplyRemote(R"({"performance":{"enabled":false}})");
    EXPECT_FALSE(Analytics().IsConfigEnabled());
    EXPECT_FALSE(Analytics().IsActive());
    // The remote switch outlasts Stop, so the new Start is refused although the local settings
    // have not changed.
    Analytics().Stop();
    Analytics().Start();
    EXPECT_FALSE(Analytics().IsStarted());
    EXPECT_FALSE(Core().IsServiceEnabled(core::string("performance")));
}

TEST_F(PerformanceReportingTest, StartupTimeIsBuiltOnceAtTheFirstAwakeSceneLeavingOutPointsNotReached)
{
    // Splash state outlives a test, so it is reset before and after; a leftover state could
    // otherwise change which points are stamped.
    ResetSplashScreenStateForTests();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    gNow = 1.5;
    // A point is stamped when its callback fires, with the clock's seconds turned into
    // microseconds: 1.5 becomes 1500000. This already works before Analytics().Start().
    callbacks.initializedGfxDevice.Invoke();
    gNow = 2.0;
    callbacks.initializedEngineGraphics.Invoke();
    callbacks.initializedPlayerGraphics.Invoke();
    callbacks.scriptAssembliesLoaded.Invoke();
    callbacks.scriptingManagerReady.Invoke();
    callbacks.beforeLoadFirstScene.Invoke();
    SetSplashScreenState(1);
    SetSplashScreenState(3);
    const StartupTimeline& timeline = Reporting().GetTimeline();
    EXPECT_EQ(timeline.gfxBeforeInit, 1500000u);
    EXPECT_EQ(timeline.gfxInitialized, 2000000u);
    // Zero means the point was not reached. Going from state 1 to 3 leaves this one unset, and the
    // JSON below has no key for it.
    EXPECT_EQ(timeline.splashFadingOut, 0u);
    EXPECT_EQ(timeline.splashDone, 2000000u);

    Analytics().Start();
    gNow = 3.0;
    Reporting().OnSceneLoadedForStartup();
    Reporting().OnSceneLoadedForStartup();
    ASSERT_EQ(PendingTypes(), std::vector<std::string>{"perf.startupTime.v1"});
    const std::string json = PendingJSON(0);
    EXPECT_NE(json.find(R"("gfx_before_init":1500000,"gfx_initialized":2000000,"gfx_done":2000000,)"
                        R"("assemblies_done":2000000,"domain_done":2000000,"first_scene":2000000,)"
                        R"("scene_done":3000000,"splash_begin":2000000,"splash_done":2000000})"),
              std::string::npos)
        << json;
    EXPECT_TRUE(Reporting().IsStartupSent());
    ResetSplashScreenStateForTests();
}

TEST_F(PerformanceReportingTest, StartupTimeBeforeTheSessionIsNeverSent)
{
    // This call comes before Start and uses up the one chance, so the call after Start sends
    // nothing either.
    Reporting().OnSceneLoadedForStartup();
    Analytics().Start();
    Reporting().OnSceneLoadedForStartup();
    EXPECT_TRUE(PendingTypes().empty());
}

TEST_F(PerformanceReportingTest, SceneLoadTimesAreMicrosecondsOfTheRecordsMilliseconds)
{
    StartWith(true, false);
    // The total is not the sum of the parts, 162.75, so a written 250000 shows that it is passed
    // on from the record. Fractions survive the factor 1000: 12.25 becomes 12250.
    const SceneLoadTimeRecord record{3, 100.0f, 50.5f, 12.25f, 250.0f};
    GetSceneLoadTimeCallbacks().Invoke(record, core::string("Greenhouse"));
    ASSERT_EQ(PendingTypes(), std::vector<std::string>{"perf.sceneLoadingTime.v1"});
    EXPECT_NE(PendingJSON(0).find(R"("scene_name":"Greenhouse","scene_index":3,"background_time":100000,)"
                                  R"("integrate_time":50500,"ts_integrate_time":12250,"total_time":250000})"),
              std::string::npos)
        << PendingJSON(0);

    const SceneLoadTimeRecord notInBuild{-1, 1.0f, 1.0f, 1.0f, 3.0f};
    // A scene index of -1 sends nothing, so the count stays at one.
    GetSceneLoadTimeCallbacks().Invoke(notInBuild, core::string("Loose"));
    EXPECT_EQ(PendingTypes().size(), 1u);
    // The remote limit works on a running session: the same record that was sent before is now
    // dropped.
    ApplyRemote(R"({"connect":{"events":{"limits":{"perf.sceneLoadingTime.v1":{"enabled":false}}}}})");
    GetSceneLoadTimeCallbacks().Invoke(record, core::string("Greenhouse"));
    EXPECT_EQ(PendingTypes().size(), 1u);
}
} // namespace PerformanceReportingManagerTests
