// Batch renderer groups: with none registered a pass keeps its six lists and
// no output; each registry entry gets a culling record, a group with nothing
// to cull no job; a batch the culling keeps no instance of makes no node; a
// native group's node draws each visible instance with its matrix; the
// output lives until its last holder lets go, after its jobs ended.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include "Runtime/Camera/BatchRendererGroup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullScene.h"
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/Camera/InstancedMeshRenderer.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"

namespace BatchRendererGroupTests
{
// Unit square in the plane z = 0; the index list in SetUp splits it into two triangles along the
// diagonal from corner 0 to corner 2.
const Vector3f kCorners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// What the native culling saw, and which instances it keeps: batch b keeps
// the instances listed for it (indices in the group's numbering).
struct CullingScript
{
    int calls = 0;
    // Starts at -1 so that a culling that was not called differs from one that was called with
    // zero planes.
    int32_t planeCount = -1;
    std::vector<std::vector<int32_t>> keep;
    bool delayed = false;
    // Atomic because a job thread may set it while the test thread reads it.
    std::atomic<bool> jobDone{false};
    // Set just for a delayed culling, to hand the record to the job; it must stay valid until that
    // job has ended.
    BatchRendererGroupCullingData* data = nullptr;
};

// Plays the part of a real culling callback. Each batch owns a range of visibleIndices that starts
// at its offset, and its kept indices are packed at the front of that range. With keep = {{0, 2},
// {}}, batch 0 writes 0 and 2 into its first two slots and gets visibleCount 2, while batch 1 gets
// 0. A script must not list more indices than the batch has instances, or they would run into the
// next range.
void WriteVisibility(CullingScript& script, BatchRendererGroupCullingData& data)
{
    for (int32_t b = 0; b < data.batchCount; ++b)
    {
        BatchVisibilityRecord& record = data.batchVisibility[b];
        // Batches beyond the end of the script keep nothing, so a default CullingScript culls
        // everything away.
        const std::vector<int32_t> kept = b < int32_t(script.keep.size()) ? script.keep[size_t(b)] : std::vector<int32_t>();
        record.visibleCount = int32_t(kept.size());
        for (size_t i = 0; i < kept.size(); ++i)
            data.visibleIndices[size_t(record.offset) + i] = kept[i];
    }
}

void DelayedCullingJob(void* userData)
{
    CullingScript& script = *static_cast<CullingScript*>(userData);
    // The pause makes it likely that a reader which does not wait for the fence sees the
    // visibility before it is written.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteVisibility(script, *script.data);
    // Set last, so a true value means that the visibility has been written too.
    script.jobDone = true;
}

// Serves all groups in these tests; the script arrives as the group's user data and must therefore
// outlive the group's cullings. An immediate culling writes its result here and returns an
// untouched fence, while a delayed one returns the fence of its job.
JobFence CullByScript(BatchRendererGroup& group, BatchRendererGroupCullingData& data, const LODParameters&)
{
    CullingScript& script = *static_cast<CullingScript*>(group.GetUserData());
    ++script.calls;
    script.planeCount = data.cullingPlaneCount;
    JobFence fence;
    if (!script.delayed)
    {
        WriteVisibility(script, data);
        return fence;
    }
    // Must come before the scheduling, because the job may start at once and reads this pointer.
    script.data = &data;
    ScheduleJob(fence, &DelayedCullingJob, &script);
    return fence;
}

class BatchRendererGroupTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        m_Mesh = NewRegisteredObject<Mesh>();
        ASSERT_TRUE(m_Mesh->SetVertices(kCorners, 4));
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(m_Mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, true, 0));
        m_Mesh->CreateGpuBuffers();
        m_Sheet = ShaderPropertySheet::CreateShared(kMemShader);
        // The instances stand at x = 0, 10, 20 and 30, so their matrices differ and a draw can be
        // traced back to its instance.
        for (int i = 0; i < 4; ++i)
            m_Matrices[i].SetTranslate(Vector3f(float(i) * 10.0f, 1.0f, -10.0f));
        m_Sheet->SetArray(PropertyIDFromName("quarn_ObjectToWorldArray"), kShaderPropertyMatrix, m_Matrices, 4);
    }
    void TearDown() override
    {
        // Gives back the reference from CreateShared while the base fixture's surroundings still
        // exist.
        m_Sheet->Release();
        CameraRenderTest::TearDown();
    }
    // A batch in front of a camera looking down -z.
    int32_t AddBatch(BatchRendererGroup& group, int32_t instances)
    {
        return group.AddBatch(m_Mesh, 0, 0, 0, AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1)), instances, m_Sheet);
    }
    // The scene culling pass over the registered groups (no scene renderers count).
    static void Cull(CullResults& results)
    {
        RendererCullingList lists[kFixedRendererListCount] = {};
        results.SetRendererLists(lists, kFixedRendererListCount);
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        SceneCullingParameters& parameters = results.sceneCullParameters;
        // The planes come from the projection alone, without a view matrix, so the camera sits at
        // the origin and the batches at z = -10 fall between the near distance 0.3 and the far
        // distance 100.
        ExtractProjectionPlanes(projection, parameters.cullingPlanes);
        parameters.cullingPlaneCount = 6;
        CullScene(results, JobFence());
    }
    // Gives positions in the queue instead of nodes, because the draw callback takes the node
    // array together with an index.
    static std::vector<uint32_t> BatchNodes(const RenderNodeQueue& queue)
    {
        std::vector<uint32_t> found;
        for (uint32_t i = 0; i < queue.GetUsedCount(); ++i)
            if (queue.GetNodeData()[i].rendererData.GetKind() == kRendererBatchRendererGroup)
                found.push_back(i);
        return found;
    }

    Mesh* m_Mesh = nullptr;
    ShaderPropertySheet* m_Sheet = nullptr;
    Matrix4x4f m_Matrices[4];
};

TEST_F(BatchRendererGroupTest, WithoutGroupsAPassHasNoOutputAndSixLists)
{
    // The registry is shared by the whole process, so this test relies on earlier ones having left
    // it empty.
    ASSERT_EQ(GetBatchRendererGroupCount(), 0);
    const Plane planes[1] = {};
    EXPECT_EQ(CullBatchRendererGroups(1, planes, LODParameters()), nullptr);
    CullResults results;
    Cull(results);
    EXPECT_EQ(results.sceneCullingOutput.batchRendererGroupOutput, nullptr);
    EXPECT_EQ(results.sceneCullingOutput.listCount, 6);
    EXPECT_EQ(results.sceneCullParameters.rendererListCount, 6);
}

TEST_F(BatchRendererGroupTest, EveryEntryGetsARecordAndOnlyGroupsWithInstancesAreAsked)
{
    CullingScript empty, noInstances, full;
    BatchRendererGroup withoutBatches(&CullByScript, &empty);
    BatchRendererGroup withoutInstances(&CullByScript, &noInstances);
    BatchRendererGroup culled(&CullByScript, &full);
    AddBatch(withoutInstances, 0);
    AddBatch(culled, 3);
    AddBatch(culled, 0);
    AddBatch(culled, 5);
    // Has no script, so CullByScript would dereference null if it were asked; the group is
    // unregistered before the culling runs.
    BatchRendererGroup later(&CullByScript, nullptr);
    EXPECT_EQ(RegisterBatchRendererGroup(withoutBatches), 0);
    {
        // Its destructor at the end of this block frees entry 1. Entry 2 is already taken by then,
        // so the next registration fills the gap and the one after it gets entry 3.
        BatchRendererGroup gone(&CullByScript, nullptr);
        EXPECT_EQ(RegisterBatchRendererGroup(gone), 1);
        EXPECT_EQ(RegisterBatchRendererGroup(later), 2);
    }
    EXPECT_EQ(RegisterBatchRendererGroup(withoutInstances), 1) << "the first empty entry is taken again";
    EXPECT_EQ(RegisterBatchRendererGroup(culled), 3);
    // Leaves a hole at entry 2. The count stays 4 because entry 3 is in use, and the positions in
    // output->groups keep matching the registry numbers.
    UnregisterBatchRendererGroup(later);
    ASSERT_EQ(GetBatchRendererGroupCount(), 4) << "an empty entry between groups stays";

    const Plane planes[2] = {Plane(Vector3f(0, 0, -1), 0.0f), Plane(Vector3f(1, 0, 0), 5.0f)};
    BatchRendererGroupCullingOutput* output = CullBatchRendererGroups(2, planes, LODParameters());
    ASSERT_NE(output, nullptr);
    ASSERT_EQ(output->groups.size(), 4u);
    EXPECT_EQ(empty.calls, 0);
    EXPECT_EQ(noInstances.calls, 0);
    EXPECT_FALSE(output->groups[0].cullingFence.NamesGroup());
    EXPECT_FALSE(output->groups[1].cullingFence.NamesGroup());
    // The record is filled in even though the callback was skipped for lack of instances.
    EXPECT_EQ(output->groups[1].batchCount, 1);
    EXPECT_EQ(output->groups[1].instanceCount, 0);

    const BatchRendererGroupCullingData& none = output->groups[2];
    EXPECT_EQ(none.cullingPlanes, nullptr) << "an empty entry keeps a zeroed record";
    EXPECT_EQ(none.cullingPlaneCount, 0);
    EXPECT_EQ(none.batchVisibility, nullptr);
    EXPECT_EQ(none.visibleIndices, nullptr);
    EXPECT_EQ(none.batchCount, 0);
    EXPECT_EQ(none.instanceCount, 0);

    EXPECT_EQ(full.calls, 1);
    EXPECT_EQ(full.planeCount, 2);
    const BatchRendererGroupCullingData& data = output->groups[3];
    EXPECT_EQ(data.cullingPlanes[1].m_Distance, 5.0f);
    EXPECT_EQ(data.batchCount, 3);
    EXPECT_EQ(data.instanceCount, 8);
    // Pairs of offset and instance count. An offset is the sum of the counts before it: 0, then 3,
    // then 3 + 0 = 3, and the total is 3 + 0 + 5 = 8. The empty batch therefore shares its offset
    // with the batch after it.
    const int32_t expected[3][2] = {{0, 3}, {3, 0}, {3, 5}};
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_EQ(data.batchVisibility[b].offset, expected[b][0]) << b;
        EXPECT_EQ(data.batchVisibility[b].instanceCount, expected[b][1]) << b;
        EXPECT_EQ(data.batchVisibility[b].visibleCount, 0) << "the culling wrote what it kept";
    }
    EXPECT_NE(data.visibleIndices, nullptr);
    ReleaseBatchRendererGroupOutput(output);
}

TEST_F(BatchRendererGroupTest, ANativeGroupDrawsEachVisibleInstanceWithItsMatrix)
{
    CullingScript script;
    script.keep = {{0, 2}, {}};
    script.delayed = true; // the preparation waits for the group's job
    BatchRendererGroup group(&CullByScript, &script);
    AddBatch(group, 4);
    AddBatch(group, 2); // kept nothing: no node
    RegisterBatchRendererGroup(group);

    CullResults results;
    Cull(results);
    ASSERT_NE(results.sceneCullingOutput.batchRendererGroupOutput, nullptr);
    EXPECT_EQ(results.sceneCullingOutput.listCount, 7) << "the group's list after the six";
    // This list counts batches whose bounds are in view, not instances. The second batch is still
    // in it although the script keeps none of its instances; it drops out when the nodes are made.
    EXPECT_EQ(results.sceneCullingOutput.visible[6].size, 2u) << "both batches in view";
    SharedRendererScene* scene = results.CreateSharedRendererScene();
    ASSERT_NE(scene, nullptr);
    const std::vector<uint32_t> nodes = BatchNodes(scene->rendererNodes);
    ASSERT_EQ(nodes.size(), 1u);
    const RenderNode& node = scene->rendererNodes.GetNodeData()[nodes[0]];
    EXPECT_EQ(node.nodeFlags, 10u);
    EXPECT_EQ(node.instanceID, 0);
    ASSERT_NE(node.drawCallback, nullptr);

    device().SetLogging(true);
    node.drawCallback(scene->rendererNodes.GetNodeData(), nodes[0], 1u << kShaderChannelPosition, 0);
    const std::vector<std::string> lines = Lines({GfxDeviceOp::kSetWorldMatrix, GfxDeviceOp::kDrawBuffers});
    // The expected text comes from logging the same two calls directly, so the test does not
    // depend on how a matrix is printed. The drawn lines were copied before this, and the log
    // still holds the earlier calls, which is why the last two entries are compared below.
    GetGfxDevice().SetWorldMatrix(m_Matrices[0]);
    GetGfxDevice().SetWorldMatrix(m_Matrices[2]);
    const std::vector<std::string> expected = Lines({GfxDeviceOp::kSetWorldMatrix});
    ASSERT_EQ(lines.size(), 4u) << "one draw per visible instance";
    EXPECT_EQ(lines[0], expected[expected.size() - 2]);
    EXPECT_EQ(lines[1].rfind("DrawBuffers", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], expected[expected.size() - 1]);
    EXPECT_EQ(lines[3].rfind("DrawBuffers", 0), 0u) << lines[3];

    // Batched without an instancing layout, each node still draws its visible instances.
    device().ClearLoggedCalls();
    const InstanceRecord record = InstanceRecord::ForNode(nodes[0], 0);
    BatchRendererBatch batch;
    batch.records = &record;
    batch.recordCount = 1;
    batch.passResult = 1u << kShaderChannelPosition;
    node.batchDrawCallback(scene->rendererNodes, &batch, &batch.passResult);
    EXPECT_EQ(Lines({GfxDeviceOp::kDrawBuffers}).size(), 2u);
    results.Cleanup();
}

TEST_F(BatchRendererGroupTest, TheOutputDiesWithItsLastHolderAfterItsJobs)
{
    CullingScript script;
    script.keep = {{1}};
    script.delayed = true;
    BatchRendererGroup group(&CullByScript, &script);
    AddBatch(group, 2);
    RegisterBatchRendererGroup(group);
    const Plane planes[1] = {};
    BatchRendererGroupCullingOutput* output = CullBatchRendererGroups(0, planes, LODParameters());
    ASSERT_NE(output, nullptr);
    // The delayed script scheduled a job, so the fence refers to real work that may still be
    // running.
    EXPECT_TRUE(output->groups[0].cullingFence.NamesGroup());

    {
        RenderNodeQueue queue;
        // Takes a second reference for the queue, which the cleanup registration passes on to it.
        // The release below then brings the count from 2 to 1, and the output can still be read
        // until the queue is destroyed.
        output->refCount.fetch_add(1);
        EXPECT_TRUE(SetRenderNodeQueueCleanup(kRendererBatchRendererGroup, queue, output));
        ReleaseBatchRendererGroupOutput(output);
        EXPECT_EQ(output->refCount.load(), 1) << "the queue still holds it";
        // The queue's clearing releases the last reference: the job is waited for first.
    }
    // Checked after the queue's scope has ended. The job writes into the output's memory, so
    // freeing that memory before the job finished would leave the job writing to dead storage.
    EXPECT_TRUE(script.jobDone.load());
}
} // namespace BatchRendererGroupTests
