// The cull results' fences and callbacks: SyncFences waits in its order,
// destroying results whose jobs still run waits for them first, and the
// per-type visibility callbacks skip empty lists.
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingCameraInfo.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Threads/Semaphore.h"

namespace CullResultsTests
{
struct FenceRecorder
{
    std::mutex mutex;
    std::vector<std::string> finished;
};

struct RecordedJob
{
    FenceRecorder* recorder;
    const char* name;
    Semaphore* wait;
};

void RunRecordedJob(void* userData)
{
    RecordedJob& job = *static_cast<RecordedJob*>(userData);
    if (job.wait)
        job.wait->WaitForSignal();
    std::lock_guard<std::mutex> lock(job.recorder->mutex);
    job.recorder->finished.push_back(job.name);
}

TEST(CullResultsTest, NewResultsAreEmptyWithSixListsAndPerObjectDataAndShadowCastersAsked)
{
    CullResults results;
    for (const JobFence* fence : {&results.sceneCullingFence, &results.preCullingFence, &results.lightCullingCompletionFence,
                                  &results.lightCullingFence, &results.reflectionProbeCullingFence, &results.reflectionProbeCompletionFence,
                                  &results.postCullingFence})
        EXPECT_FALSE(fence->NamesGroup());
    EXPECT_TRUE(results.sceneCullParameters.computePerObjectData);
    EXPECT_TRUE(results.sceneCullParameters.cullShadowCasters);
    EXPECT_EQ(results.sceneCullingOutput.listCount, 6) << "no batch renderer group is registered";
    EXPECT_EQ(results.rendererLists[0].count, 0u) << "no occlusion data: no static candidates";
    EXPECT_EQ(results.sceneCullingOutput.occlusionVisibility, nullptr);
    EXPECT_EQ(results.sharedScene, nullptr);
    EXPECT_FALSE(results.valid);
    EXPECT_TRUE(results.visibleLights.lights.empty());
    EXPECT_TRUE(results.onWillRenderObjectRenderers.empty());
}

TEST(CullResultsTest, SyncFencesWaitsForAndClearsEveryFence)
{
    FenceRecorder recorder;
    CullResults results;
    RecordedJob jobs[] = {{&recorder, "scene", nullptr}, {&recorder, "pre", nullptr}, {&recorder, "lightDone", nullptr},
                          {&recorder, "light", nullptr}, {&recorder, "probe", nullptr}, {&recorder, "probeDone", nullptr},
                          {&recorder, "gather", nullptr}, {&recorder, "shadow", nullptr}};
    ScheduleJob(results.sceneCullingFence, &RunRecordedJob, &jobs[0]);
    ScheduleJob(results.preCullingFence, &RunRecordedJob, &jobs[1]);
    ScheduleJob(results.lightCullingCompletionFence, &RunRecordedJob, &jobs[2]);
    ScheduleJob(results.lightCullingFence, &RunRecordedJob, &jobs[3]);
    ScheduleJob(results.reflectionProbeCullingFence, &RunRecordedJob, &jobs[4]);
    ScheduleJob(results.reflectionProbeCompletionFence, &RunRecordedJob, &jobs[5]);
    ScheduleJob(results.postCullingFence, &RunRecordedJob, &jobs[6]);
    ScheduleJob(results.shadowCullingEntries.emplace_back().fence, &RunRecordedJob, &jobs[7]);
    results.SyncFences();
    EXPECT_EQ(recorder.finished.size(), 8u);
    for (const JobFence* fence : {&results.sceneCullingFence, &results.preCullingFence, &results.lightCullingCompletionFence,
                                  &results.lightCullingFence, &results.reflectionProbeCullingFence, &results.reflectionProbeCompletionFence,
                                  &results.postCullingFence, &results.shadowCullingEntries[0].fence})
        EXPECT_FALSE(fence->NamesGroup());
}

TEST(CullResultsTest, DestroyingResultsWhoseJobsStillRunWaitsForThemFirst)
{
    FenceRecorder recorder;
    Semaphore blocked;
    RecordedJob job{&recorder, "light", &blocked};
    {
        CullResults results;
        ScheduleJob(results.lightCullingFence, &RunRecordedJob, &job);
        // Another job lets the blocked one go once the results are being destroyed.
        ScheduleJob([](void* semaphore) { static_cast<Semaphore*>(semaphore)->Signal(); }, &blocked);
    }
    ASSERT_EQ(recorder.finished.size(), 1u) << "the destructor waited for the running job";
    EXPECT_EQ(recorder.finished[0], "light");
}

struct TypeCalls
{
    std::vector<int32_t> counts;
};
TypeCalls gTypeCalls;

void RecordSpriteCall(BaseRenderer**, int32_t count, const RendererCallbackContext&)
{
    gTypeCalls.counts.push_back(count);
}

TEST(CullResultsTest, TypeCallbacksSkipEmptyListsEvenWithCallbacks)
{
    gTypeCalls.counts.clear();
    GlobalCallbacks::Get().prepareRenderNodes[3].Register(&RecordSpriteCall);
    GlobalCallbacks::Get().prepareRenderNodes[1].Register(&RecordSpriteCall);
    CullResults results;
    BaseRenderer* fake = reinterpret_cast<BaseRenderer*>(0x100);
    results.visibleRenderersByType[3].renderers.push_back(fake);
    results.visibleRenderersByType[3].renderers.push_back(fake);
    CullingCameraInfo info;
    InvokeRendererTypeVisibleCallbacks(results.visibleRenderersByType, info);
    GlobalCallbacks::Get().prepareRenderNodes[3].Unregister(&RecordSpriteCall);
    GlobalCallbacks::Get().prepareRenderNodes[1].Unregister(&RecordSpriteCall);
    EXPECT_EQ(gTypeCalls.counts, (std::vector<int32_t>{2})) << "type 1 has a callback but nothing visible";
}
} // namespace CullResultsTests
