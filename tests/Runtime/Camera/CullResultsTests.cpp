// The cull results' fences and callbacks: SyncFences waits in its order,
// destroying results whose jobs still run waits for them first, and the
// per-type visibility callbacks skip empty lists.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingCameraInfo.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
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
    EXPECT_FALSE(results.occlusionShadowCasterFence.NamesGroup());
    EXPECT_EQ(results.sceneCullParameters.occlusionJobCount, 6);
    EXPECT_EQ(results.sceneCullParameters.layerCullMode, kLayerCullNone);
    EXPECT_TRUE(results.cullingExtensions.empty());
    for (int32_t i = 0; i < results.sceneCullingOutput.listCount; ++i)
        EXPECT_EQ(results.sceneCullingOutput.visible[i].capacity, 0u) << "list " << i;
    EXPECT_EQ(results.shadowRecord, nullptr);
    // Per-pass arrays under the temp-job label, the light and probe tables under the array label.
    for (MemLabelId label : {results.onWillRenderObjectRenderers.get_memory_label(),
                             results.visibleRenderersByType[15].renderers.get_memory_label(), results.visibleLights.lights.get_memory_label(), results.shadowCullingEntries.get_memory_label(),
                             results.visibleReflectionProbes.get_memory_label(), results.cullingExtensions.get_memory_label()})
        EXPECT_EQ(label.identifier, kMemTempJobAlloc.identifier);
    for (MemLabelId label : {results.localLightFullShadowFlags.get_memory_label(), results.lightIndexRemap.get_memory_label(),
                             results.reflectionProbeIndexRemap.get_memory_label()})
        EXPECT_EQ(label.identifier, 75);
}

// Held jobs run on the thread that waits for them, so the finishing order
// is the order SyncFences waits in, whatever order they were scheduled in.
TEST(CullResultsTest, SyncFencesWaitsRendererPreOcclusionLightProbeThenShadowEntries)
{
    FenceRecorder recorder;
    CullResults results;
    results.shadowCullingEntries.emplace_back();
    results.shadowCullingEntries.emplace_back();
    struct Named
    {
        JobFence* fence;
        const char* name;
    };
    const Named fences[] = {{&results.shadowCullingEntries[1].cullingFence, "shadow 1"},
                            {&results.shadowCullingEntries[0].cullingFence, "shadow 0"},
                            {&results.reflectionProbeCompletionFence, "probe completion"},
                            {&results.reflectionProbeCullingFence, "probe culling"},
                            {&results.lightCullingFence, "light culling"},
                            {&results.lightCullingCompletionFence, "light completion"},
                            {&results.occlusionShadowCasterFence, "occlusion casters"},
                            {&results.preCullingFence, "pre-culling"},
                            {&results.postCullingFence, "gathering"},
                            {&results.sceneCullingFence, "renderer culling"}};
    std::vector<RecordedJob> jobs;
    for (const Named& named : fences)
        jobs.push_back({&recorder, named.name, nullptr});
    JobBatch held(0, JobBatch::kUnlimited);
    for (size_t i = 0; i < jobs.size(); ++i)
        held.ScheduleJob(*fences[i].fence, &RunRecordedJob, &jobs[i]);
    results.SyncFences();
    held.KickJobs();
    EXPECT_EQ(recorder.finished, (std::vector<std::string>{"renderer culling", "gathering", "pre-culling", "occlusion casters",
                                                           "light completion", "light culling", "probe culling", "probe completion",
                                                           "shadow 0", "shadow 1"}));
}

// Lets a blocked job go a moment later from a thread of its own, while the
// results are being destroyed. A releasing job would queue behind the
// blocked one on a single job worker while the destructor waits: a deadlock.
std::thread ReleaseSoonFromAnotherThread(Semaphore& blocked)
{
    return std::thread([&blocked] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        blocked.Signal();
    });
}

struct RecordingExtension : CullingExtension
{
    FenceRecorder* recorder = nullptr;
    uint32_t GetExtraNodeCount() const override { return 0; }
    uint32_t AddRenderNodes(RenderNodeQueue&, uint32_t nextIndex, const LODDataArray*, const void*, PerThreadPageAllocator&) override
    {
        return nextIndex;
    }
    void Cleanup() override
    {
        std::lock_guard<std::mutex> lock(recorder->mutex);
        recorder->finished.push_back("extension cleanup");
    }
};

TEST(CullResultsTest, DestroyingResultsWaitsForABlockedJobThenCleansUp)
{
    FenceRecorder recorder;
    Semaphore blocked;
    RecordedJob job{&recorder, "shadow job", &blocked};
    RecordingExtension extension;
    extension.recorder = &recorder;
    std::thread releaser;
    {
        CullResults results;
        results.cullingExtensions.push_back(&extension);
        ScheduleJob(results.shadowCullingEntries.emplace_back().cullingFence, &RunRecordedJob, &job);
        releaser = ReleaseSoonFromAnotherThread(blocked);
    }
    releaser.join();
    EXPECT_EQ(recorder.finished, (std::vector<std::string>{"shadow job", "extension cleanup"}));
}

TEST(CullResultsTest, IndexListsGetRoomForTheirCandidatesAlignedAndEmpty)
{
    const RendererCullingList descriptors[] = {{nullptr, nullptr, 3}, {nullptr, nullptr, 0}, {nullptr, nullptr, 17}};
    CullingOutput output;
    AllocateIndexLists(descriptors, 3, output);
    ASSERT_EQ(output.listCount, 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(output.visible[i].capacity, descriptors[i].count) << "list " << i;
        EXPECT_EQ(output.visible[i].size, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(output.visible[i].indices) % 16, 0u);
    }
    EXPECT_EQ(output.visible[1].indices, nullptr) << "no candidates, no room";
    output.visible[2].indices[16] = 5;
    output.Release();
    EXPECT_EQ(output.visible, nullptr);
    EXPECT_EQ(output.listCount, 0);
}

TEST(CullResultsTest, RendererListsGetTheirRoomAndOnlyOcclusionDataGivesStaticCandidates)
{
    struct Case
    {
        const void* occlusionData;
        uint32_t staticCount;
    };
    static const int kFakeOcclusionData = 0;
    for (const Case& c : {Case{nullptr, 0}, Case{&kFakeOcclusionData, 4}})
    {
        CullResults results;
        results.visibleLights.directionalCount = 2;
        results.visibleLights.onscreenCount[1] = 3;
        results.visibleLights.offscreenCount[2] = 1;
        results.sceneCullParameters.occlusionData = c.occlusionData;
        const RendererCullingList lists[kFixedRendererListCount] = {{nullptr, nullptr, c.staticCount}, {nullptr, nullptr, 9},
                                                                    {nullptr, nullptr, 2}, {nullptr, nullptr, 1}};
        results.SetRendererLists(lists, kFixedRendererListCount);
        const CullingOutput& output = results.sceneCullingOutput;
        ASSERT_EQ(output.listCount, 6);
        EXPECT_EQ(output.occlusionVisibility, nullptr);
        for (int32_t i = 0; i < kFixedRendererListCount; ++i)
            EXPECT_EQ(output.visible[i].capacity, lists[i].count) << "list " << i;
        EXPECT_EQ(results.visibleLights.directionalCount, 0u);
        EXPECT_EQ(results.visibleLights.onscreenCount[1], 0u);
        EXPECT_EQ(results.visibleLights.offscreenCount[2], 0u);
        // A second set of lists replaces the first without leaking it.
        results.SetRendererLists(lists, kFixedRendererListCount);
        EXPECT_EQ(output.visible[1].capacity, 9u);
    }
}

TEST(CullResultsTest, SetCullingPlanesTakesTheCameraPartAndResetsTheLayerMode)
{
    SceneCullingParameters parameters;
    parameters.layerCullMode = kLayerCullSpherical;
    LODParameters lod;
    lod.isOrthographic = true;
    lod.cameraPixelHeight = 720;
    Plane planes[6];
    for (int i = 0; i < 6; ++i)
        planes[i] = Plane(Vector3f(0, 0, 1), static_cast<float>(i));
    parameters.SetCullingPlanes(lod, 0x5u, 0x8000000000000000ull, planes, 6);
    EXPECT_EQ(parameters.cullingPlaneCount, 6);
    EXPECT_FLOAT_EQ(parameters.cullingPlanes[5].m_Distance, 5.0f);
    EXPECT_EQ(parameters.cullingMask, 0x5u);
    EXPECT_EQ(parameters.sceneMask, 0x8000000000000000ull);
    EXPECT_TRUE(parameters.lodParameters.isOrthographic);
    EXPECT_EQ(parameters.lodParameters.cameraPixelHeight, 720);
    EXPECT_EQ(parameters.layerCullMode, kLayerCullNone);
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
    ScheduleJob(results.shadowCullingEntries.emplace_back().cullingFence, &RunRecordedJob, &jobs[7]);
    results.SyncFences();
    EXPECT_EQ(recorder.finished.size(), 8u);
    for (const JobFence* fence : {&results.sceneCullingFence, &results.preCullingFence, &results.lightCullingCompletionFence,
                                  &results.lightCullingFence, &results.reflectionProbeCullingFence, &results.reflectionProbeCompletionFence,
                                  &results.postCullingFence, &results.shadowCullingEntries[0].cullingFence})
        EXPECT_FALSE(fence->NamesGroup());
}

TEST(CullResultsTest, DestroyingResultsWhoseJobsStillRunWaitsForThemFirst)
{
    FenceRecorder recorder;
    Semaphore blocked;
    RecordedJob job{&recorder, "light", &blocked};
    std::thread releaser;
    {
        CullResults results;
        ScheduleJob(results.lightCullingFence, &RunRecordedJob, &job);
        releaser = ReleaseSoonFromAnotherThread(blocked);
    }
    releaser.join();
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
