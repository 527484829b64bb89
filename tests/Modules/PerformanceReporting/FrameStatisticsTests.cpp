/*
 * Feeds frame times and counts to FrameStatistics by hand and checks its averages and JSON, then
 * checks the rendering info events the manager sends. The first tests put frames in through
 * AddFrame and read the totals back as text. The later ones run on the performance reporting
 * fixture, where callbacks or direct calls add events to the pending list. That list grows through
 * a test, so the order of the calls decides which index holds which event.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/PerformanceReporting/FrameStatistics.h"
#include "Modules/PerformanceReporting/PerformanceEvents.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "tests/Modules/PerformanceReporting/PerformanceReportingTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace FrameStatisticsTests
{
using namespace QuarnEngine::Analytics;
using namespace PerformanceReportingTestSupport;

std::string Written(const FrameStatistics& statistics)
{
    RenderingInfoEvent2 event;
    statistics.Write(event);
    core::string text;
    event.GetParamWriter().OutputToString(text);
    return text.c_str();
}

TEST(FrameStatisticsTest, AveragesFollowTheDeviceCountsAndLongFramesTheTargetRate)
{
    FrameStatistics statistics;
    statistics.AddFrame(0.040f, 10, 4, 30);
    // The average starts at 0 and moves by 1 - 0.9f, which is 0.100000024f in float. Ten draw
    // calls give about 1.0, and the second frame 1.0 * 0.9 + 1.0 = 1.9.
    EXPECT_FLOAT_EQ(statistics.GetDrawCallAverage(), 10.0f * 0.100000024f);
    statistics.AddFrame(0.033f, 10, 4, 30);
    EXPECT_FLOAT_EQ(statistics.GetDrawCallAverage(), 10.0f * 0.100000024f * 0.9f + 10.0f * 0.100000024f);
    // A target of -1 sets no limit, so 0.5 s is not a long frame. At 30 the limit is about 0.0333
    // s: 0.040 is over it and 0.033 under, hence one long frame of three.
    statistics.AddFrame(0.5f, 10, 4, -1);
    const std::string json = Written(statistics);
    EXPECT_NE(json.find(R"("total_frames":3,"total_long_frames":1,"frames_since_reset":3,"long_frames_since_reset":1,)"),
              std::string::npos)
        << json;

    // The real device's counters when none are given.
    ScopedNullGfxDevice device;
    device.Device().GetFrameStatsForWrite().drawCalls = 20;
    device.Device().GetFrameStatsForWrite().dynamicBatches = 5;
    FrameStatistics fromDevice;
    fromDevice.AddFrame(0.01f);
    EXPECT_FLOAT_EQ(fromDevice.GetDrawCallAverage(), 20.0f * 0.100000024f);
    EXPECT_FLOAT_EQ(fromDevice.GetBatchAverage(), 5.0f * 0.100000024f);
}

TEST(FrameStatisticsTest, EachSecondCountsInTheBucketOfItsFrameCount)
{
    struct Case
    {
        int frames;
        const char* bucket;
    };
    // A bucket is named by its inclusive upper bound: 30 stays in 30, 31 goes on to 35. The 200
    // case lands under the largest int32, above the ordinary bounds.
    const Case cases[] = {{30, "30"}, {31, "35"}, {61, "70"}, {200, "2147483647"}};
    for (const Case& test : cases)
    {
        FrameStatistics statistics;
        // The last frame closes the window.
        const float dt = 0.9f / static_cast<float>(test.frames);
        // For 30 frames, 29 of 0.03 s make 0.87 s and the last 0.5 s passes the second. That last
        // frame counts in the second it closes: with 31 frames the bucket is 35, not 30.
        for (int i = 1; i <= test.frames; ++i)
            statistics.AddFrame(i < test.frames ? dt : 0.5f, 0, 0, -1);
        const std::string json = Written(statistics);
        EXPECT_NE(json.find(std::string("\"frame_count_by_second\":{\"") + test.bucket + "\":1}"), std::string::npos)
            << test.frames << " " << json;
    }
}

TEST(FrameStatisticsTest, AWriteWithoutFramesHasZerosAndBucketNamesGoInByteOrder)
{
    FrameStatistics statistics;
    EXPECT_EQ(Written(statistics),
              R"({"target_frame_rate":0,"total_frames":0,"total_long_frames":0,"frames_since_reset":0,)"
              R"("long_frames_since_reset":0,"time_since_reset_dtms":0,"mean_dtms":0,"min_dtms":0,"max_dtms":0,)"
              R"("variance_dtms":0,"draw_calls":0,"batches":0,"frame_count_by_second":{}})");
    // Frames of 0.1, 0.3 and 0.2 s: the sample variance 0.01 s^2 is written
    // with the factor 1000.
    for (float dt : {0.1f, 0.3f, 0.2f})
        statistics.AddFrame(dt, 0, 0, -1);
    std::string json = Written(statistics);
    EXPECT_NE(json.find(R"("min_dtms":100,"max_dtms":300,"variance_dtms":10,)"), std::string::npos) << json;
    statistics.Reset();
    for (int second = 0; second < 3; ++second)
    {
        const int frames = second == 0 ? 5 : second == 1 ? 11 : 101;
        for (int i = 1; i <= frames; ++i)
            statistics.AddFrame(i < frames ? 0.5f / static_cast<float>(frames) : 0.6f, 0, 0, -1);
    }
    json = Written(statistics);
    // The counts 5, 11 and 101 fall in 5, 15 and 110. Names compare as text, so 110 comes before
    // 15 and 15 before 5.
    EXPECT_NE(json.find(R"("frame_count_by_second":{"110":1,"15":1,"5":1})"), std::string::npos) << json;
    // The total outlives Reset: the 3 frames before it still count.
    EXPECT_EQ(statistics.GetTotalFrames(), 3 + 5 + 11 + 101);
}

class RenderingInfoTest : public PerformanceReportingTest
{
protected:
    RuntimeScene* NewScene(const char* name)
    {
        RuntimeScene* scene = RuntimeScene::Create(kMemTempAlloc, "Assets/Scene.quarn", "", GUID(), 0);
        scene->SetName(name);
        m_Scenes.push_back(scene);
        return scene;
    }
    void TearDown() override
    {
        for (RuntimeScene* scene : m_Scenes)
            scene->Release();
        PerformanceReportingTest::TearDown();
    }
    std::vector<RuntimeScene*> m_Scenes;
};

TEST_F(RenderingInfoTest, ATargetRateChangeGoesOutFirstAndContextsNameTheirScenes)
{
    StartWith(false, true);
    SetTargetFrameRate(60);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.activeSceneChanged.Invoke(nullptr, NewScene("Nursery"));
    // One callback leaves two events, because the rate went from the fixture's -1 to 60 and that
    // change is reported ahead of the scene change.
    ASSERT_EQ(PendingTypes(), (std::vector<std::string>{"perf.renderingInfo.v3", "perf.renderingInfo.v3"}));
    EXPECT_NE(PendingJSON(0).find(R"({"ctx_name":"changed_target_frame_rate","ctx_prev_frame_rate":-1,"target_frame_rate":60,)"),
              std::string::npos)
        << PendingJSON(0);
    EXPECT_NE(PendingJSON(1).find(R"({"ctx_name":"change_active_scene","ctx_prev_scene":"null","ctx_new_scene":"Nursery",)"),
              std::string::npos)
        << PendingJSON(1);

    callbacks.scenesMerged.Invoke(NewScene("A"), NewScene("B"));
    // A null scene is written as the text null. The rate has not changed again, so indices 2 and 3
    // belong to these two calls.
    callbacks.sceneUnloaded.Invoke(nullptr);
    EXPECT_NE(PendingJSON(2).find(R"({"ctx_name":"merge_scenes","ctx_scene1":"A","ctx_scene2":"B",)"), std::string::npos);
    EXPECT_NE(PendingJSON(3).find(R"({"ctx_name":"unload_scene","ctx_scene":"null",)"), std::string::npos);
    const char* modes[] = {"scene_load", "scene_load_additive", "scene_load_first_scene", "scene_open_editor",
                           "scene_open_editor_playmode", "scene_open_additive_editor"};
    for (int32_t mode = 0; mode < 6; ++mode)
    {
        // Four events are already pending, so mode 2 lands at index 6 with the name
        // scene_load_first_scene.
        Analytics().OnSceneLoaded(NewScene("Shed"), mode);
        EXPECT_NE(PendingJSON(4 + mode).find(std::string(R"({"ctx_name":"scene_loaded_after_awake","ctx_scene":"Shed","ctx_mode":")") +
                                             modes[mode] + "\""),
                  std::string::npos)
            << PendingJSON(4 + mode);
    }
}

TEST_F(RenderingInfoTest, NothingIsSentWhileTheEventIsOffOrReportingInactive)
{
    // Before StartWith reporting is inactive; after it, reporting runs with this event switched
    // off. Neither state may leave an entry.
    GlobalCallbacks::Get().sceneUnloaded.Invoke(nullptr);
    StartWith(false, false);
    SetTargetFrameRate(30);
    Analytics().Update();
    GlobalCallbacks::Get().sceneUnloaded.Invoke(nullptr);
    EXPECT_TRUE(PendingTypes().empty());
    // Frames are still sampled while reporting is active.
    EXPECT_EQ(Analytics().GetFrameStatistics().GetFramesSinceReset(), 1);
}
} // namespace FrameStatisticsTests
