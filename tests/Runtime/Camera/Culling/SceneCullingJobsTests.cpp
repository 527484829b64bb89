// The scene culling jobs: block layout, lists without nodes, the camera's
// node filter, random scenes against a one-thread reference on queues of 0,
// 1 and 2 workers, the occlusion paths through a fake provider, and the
// memory a pass leaves behind.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Camera/Culling/SceneCullingJobs.h"
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Modules/ModuleInterfaces.h"

namespace SceneCullingJobsTests
{
int gRendererStandIn;
// Only the address counts: the node filter asks whether a renderer is set. The int behind it is no
// BaseRenderer, so nothing may read through this pointer.
BaseRenderer* const kRenderer = reinterpret_cast<BaseRenderer*>(&gRendererStandIn);

// Zero workers is a valid choice. The jobs then wait until a thread runs them itself, as Wait
// does.
std::unique_ptr<JobQueue> MakeCullingQueue(int workers)
{
    return std::make_unique<JobQueue>(workers, 65536, -1, 0, "CullTest", "Worker");
}

void Wait(JobQueue* queue, JobFence& fence)
{
    // Lets the waiting thread run jobs, without which a queue of no workers would never finish. A
    // null queue or an empty fence has nothing to wait for.
    if (queue && fence.NamesGroup())
        queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
    // Cleared so that the caller can use the same fence for its next pass.
    fence = JobFence();
}

// Lists of nodes, their boxes and visible storage; a box frustum around the
// origin (|x|, |y|, |z| <= 10) with planar layer distances from plane 5.
struct CullingScene
{
    std::vector<std::vector<SceneNode>> nodes;
    std::vector<std::vector<AABB>> boxes;
    // Memory behind the visible lists. The lists hold bare pointers into these vectors, so any
    // change of size calls for a new Bind.
    std::vector<std::vector<int32_t>> storage;
    std::vector<RendererCullingList> lists;
    std::vector<IndexList> visible;
    // One mask per LOD group, checked against a node's lodMask. Group 0 means no group; group 2
    // has mask 2, so a node with lodMask 3 passes and one with 1 does not.
    uint8_t activeLODMask[4] = {0, 1, 2, 4};
    // Holds the address of the member above, as the parameters hold those of other members. A
    // copied scene would still point into its source, so scenes are built in place.
    LODDataArray lod{activeLODMask, nullptr, 4};
    SceneCullingParameters parameters;
    CullingOutput output;

    explicit CullingScene(const std::vector<uint32_t>& counts)
        : nodes(counts.size()), boxes(counts.size()), storage(counts.size()), lists(counts.size()), visible(counts.size())
    {
        const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // Even planes take the positive axis and odd ones the negative, each at distance 10. Plane
        // 0 keeps x + 10 >= 0, plane 1 keeps 10 - x >= 0, and plane 5 is the limit on z from
        // above.
        for (int i = 0; i < 6; ++i)
            parameters.cullingPlanes[i] = Plane(i % 2 ? -axes[i / 2] : axes[i / 2], 10.0f);
        parameters.cullingPlaneCount = 6;
        parameters.layerCullMode = kLayerCullNone;
        parameters.lodDataPointer = &lod;
        for (size_t l = 0; l < counts.size(); ++l)
        {
            nodes[l].resize(counts[l]);
            // Small boxes at the origin with a renderer set: each node is visible until a test
            // changes something about it.
            boxes[l].assign(counts[l], AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
            for (SceneNode& node : nodes[l])
                node.renderer = kRenderer;
        }
        Bind();
    }
    void Bind()
    {
        for (size_t l = 0; l < nodes.size(); ++l)
        {
            // One slot per node, since all of them may turn out visible. The -1 makes a slot that
            // was never written stand out from a real index.
            storage[l].assign(nodes[l].size(), -1);
            // An empty list gets a null node pointer and a count of zero, which the culling has to
            // accept.
            lists[l] = {boxes[l].data(), nodes[l].empty() ? nullptr : nodes[l].data(), static_cast<uint32_t>(nodes[l].size())};
            visible[l] = {storage[l].data(), 0, static_cast<uint32_t>(nodes[l].size())};
        }
        parameters.rendererLists = lists.data();
        parameters.rendererListCount = static_cast<int32_t>(lists.size());
        output.visible = visible.data();
        output.listCount = static_cast<int32_t>(visible.size());
    }
    void Cull(JobQueue* queue)
    {
        JobFence fence;
        // The empty third argument means that the pass waits for no earlier work.
        CullSceneNodeListsOnQueue(queue, fence, JobFence(), parameters, output);
        Wait(queue, fence);
    }
    std::vector<int32_t> Visible(size_t list) const
    {
        return std::vector<int32_t>(visible[list].indices, visible[list].indices + visible[list].size);
    }
};

// The rules written out one at a time.
bool ReferenceVisible(const SceneCullingParameters& p, const SceneNode& node, const AABB& box)
{
    // The top two bits hold the shadow mode, where 3 means shadows only and hides the node from
    // the camera. Bit 29 marks a node about to be removed.
    if ((node.flags >> 30) == 3 || !((p.cullingMask >> (node.layer & 31)) & 1) || !node.renderer || (node.flags & (1u << 29)))
        return false;
    // The group fills the low 28 bits. Bit 28 is masked off because it is a flag of its own and
    // must not change the group.
    const uint32_t group = node.flags & 0x0fffffffu;
    // The range check comes first, so a group beyond the data counts as hidden and never indexes
    // the mask array.
    if (group != 0 && (group >= p.lodDataPointer->count || !(p.lodDataPointer->activeLODMask[group] & node.lodMask)))
        return false;
    auto outside = [&box](const Plane& plane)
    {
        const Vector3f& n = plane.m_Normal;
        // Half the box's size measured along the plane's normal. A box of half size 0.5 centred at
        // x 10.4 is 0.4 past the plane at 10, less than its reach, and stays visible.
        const float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
        return Dot(n, box.m_Center) + plane.m_Distance < -reach;
    };
    const float distance = p.layerCullDistances[node.layer & 31];
    // Uses the direction of plane 5 with the layer's distance in place of its own. Zero is no
    // exception here: it keeps only boxes that reach down to z 0, while the spherical mode takes
    // zero as no limit.
    if (p.layerCullMode == kLayerCullPlanar && outside(Plane(p.cullingPlanes[5].m_Normal, distance)))
        return false;
    if (p.layerCullMode == kLayerCullSpherical && distance != 0.0f)
    {
        // Measures to the centre only; the size of the box plays no part. Squares are compared,
        // which saves the root.
        const Vector3f d = box.m_Center - p.position;
        if (Dot(d, d) > distance * distance)
            return false;
    }
    // One plane with the whole box behind it is enough to hide it. A box near a corner may lie
    // outside the volume and still pass, which the jobs must match.
    for (int i = 0; i < p.cullingPlaneCount; ++i)
        if (outside(p.cullingPlanes[i]))
            return false;
    return true;
}

TEST(SceneCullingJobs, BlocksFollowTheWorkerSplit)
{
    struct
    {
        uint32_t nodes;
        bool occlusionStatic;
        int32_t workers;
        // A list without nodes still counts as one block, as does a static list under occlusion
        // culling whatever its size. The table's largest results stop at 16, even for a million
        // nodes and 128 workers.
        int32_t blocks;
    } const cases[] = {
        {100, false, 4, 1},   {10000, false, 4, 10}, {10000, false, 0, 1}, {10000, false, 16, 16},
        {300, false, 4, 2},   {0, false, 4, 1},      {10000, true, 4, 1},  {1000000, false, 128, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSceneCullingBlockCount(c.nodes, c.occlusionStatic, c.workers), c.blocks)
            << c.nodes << " nodes, " << c.workers << " workers";
}

TEST(SceneCullingJobs, ListsWithoutNodesGetNoJobAndNoFence)
{
    auto queue = MakeCullingQueue(1);
    CullingScene scene({0, 0, 0});
    scene.visible[1].size = 7; // untouched: no job ran for it
    JobFence fence;
    CullSceneNodeListsOnQueue(queue.get(), fence, JobFence(), scene.parameters, scene.output);
    EXPECT_FALSE(fence.NamesGroup());
    EXPECT_EQ(scene.visible[1].size, 7u);
    EXPECT_EQ(CountNonEmptyNodeLists(scene.lists.data(), 3), 0);

    // Only the middle list has nodes, so the pass has one job to start and its fence must name a
    // group.
    CullingScene some({0, 5, 0});
    EXPECT_EQ(CountNonEmptyNodeLists(some.lists.data(), 3), 1);
    CullSceneNodeListsOnQueue(queue.get(), fence, JobFence(), some.parameters, some.output);
    EXPECT_TRUE(fence.NamesGroup());
    Wait(queue.get(), fence);
    EXPECT_EQ(some.Visible(1), std::vector<int32_t>({0, 1, 2, 3, 4}));
}

TEST(SceneCullingJobs, CameraNodeFilter)
{
    int otherRenderer = 0;
    struct
    {
        const char* what;
        int32_t layer;
        bool renderer;
        uint32_t flags;
        uint8_t lodMask;
        bool visible;
    } const cases[] = {
        {"plain", 0, true, 0, 0, true},
        {"layer outside the mask", 3, true, 0, 0, false},
        {"no renderer", 0, false, 0, 0, false},
        {"removal pending", 0, true, 1u << 29, 0, false},
        {"shadows only", 0, true, 3u << 30, 0, false},
        {"casts shadows", 0, true, 1u << 30, 0, true},
        {"two-sided shadows", 0, true, 2u << 30, 0, true},
        {"LOD group sharing a bit", 0, true, 2, 0x3, true},
        {"LOD group without a shared bit", 0, true, 2, 0x1, false},
        {"LOD group past the data", 0, true, 9, 0xff, false},
        {"will-render-object bit", 0, true, 1u << 28, 0, true},
    };
    for (const auto& c : cases)
    {
        CullingScene scene({1});
        // Takes layer 3 out of the mask, so that a node there fails on the layer alone.
        scene.parameters.cullingMask = ~(1u << 3);
        SceneNode& node = scene.nodes[0][0];
        node.layer = c.layer;
        node.renderer = c.renderer ? reinterpret_cast<BaseRenderer*>(&otherRenderer) : nullptr;
        node.flags = c.flags;
        node.lodMask = c.lodMask;
        // Without a queue the culling has to be finished when the call returns: Wait does nothing
        // then, and the result is read at once.
        scene.Cull(nullptr);
        EXPECT_EQ(scene.visible[0].size, c.visible ? 1u : 0u) << c.what;
    }
}

TEST(SceneCullingJobs, RandomScenesMatchTheOneThreadReference)
{
    // A fixed seed lets a failure be repeated. The generator lives outside the loops, so each
    // pairing of worker count and layer mode gets a new scene.
    std::mt19937 random(125);
    // Centres up to 14 around a volume that ends at 10 give boxes inside, across and outside the
    // planes.
    std::uniform_real_distribution<float> spread(-14.0f, 14.0f);
    std::uniform_real_distribution<float> size(0.1f, 2.0f);
    for (int workers = 0; workers <= 2; ++workers)
    {
        auto queue = MakeCullingQueue(workers);
        for (int mode = kLayerCullNone; mode <= kLayerCullSpherical; ++mode)
        {
            SCOPED_TRACE(testing::Message() << workers << " workers, layer mode " << mode);
            // Sizes chosen to mix lists split into many blocks with a short one, an empty one and
            // a single node, all within one pass.
            CullingScene scene({3000, 10000, 257, 0, 1});
            SceneCullingParameters& p = scene.parameters;
            p.layerCullMode = mode;
            // Setting the lowest bit keeps layer 0 on, so the mask can never be empty.
            p.cullingMask = random() | 1u;
            p.position = Vector3f(spread(random), 0, spread(random));
            // About a third of the distances are zero, the value the two layer modes treat
            // differently; the rest lie between -2 and 26.
            for (float& distance : p.layerCullDistances)
                distance = random() % 3 == 0 ? 0.0f : 12.0f + spread(random);
            for (size_t l = 0; l < scene.nodes.size(); ++l)
                for (size_t i = 0; i < scene.nodes[l].size(); ++i)
                {
                    SceneNode& node = scene.nodes[l][i];
                    node.layer = static_cast<int32_t>(random() % 32);
                    node.renderer = random() % 20 == 0 ? nullptr : kRenderer;
                    // Groups run from 0 to 4 while the LOD data has four entries, so 4 tests a
                    // group past the end. The shadow mode takes all four values, and one node in
                    // twenty is about to be removed.
                    node.flags = (random() % 4 == 0 ? random() % 5 : 0) | (random() % 20 == 0 ? 1u << 29 : 0) | (uint32_t(random() % 4) << 30);
                    node.lodMask = static_cast<uint8_t>(random() % 8);
                    scene.boxes[l][i] = AABB(Vector3f(spread(random), spread(random), spread(random)), Vector3f(size(random), size(random), size(random)));
                }
            // The nodes and boxes were changed in place without a change of size, so the pointers
            // from Bind still hold.
            scene.Cull(queue.get());
            for (size_t l = 0; l < scene.nodes.size(); ++l)
            {
                std::vector<int32_t> expected;
                for (size_t i = 0; i < scene.nodes[l].size(); ++i)
                    if (ReferenceVisible(p, scene.nodes[l][i], scene.boxes[l][i]))
                        expected.push_back(static_cast<int32_t>(i));
                // The reference collects indices in rising order. Equality therefore also demands
                // that the blocks' results are joined without gaps and in node order.
                EXPECT_EQ(scene.Visible(l), expected) << "list " << l;
            }
        }
    }
}

TEST(SceneCullingJobs, TheScenesCallbackFiltersEveryBlock)
{
    auto queue = MakeCullingQueue(2);
    CullingScene scene({2000});
    static int gCalls;
    gCalls = 0;
    // The callback captures nothing and reaches its counter through the user data pointer.
    scene.parameters.cullingCallbackUserData = &gCalls;
    // Keeps the even nodes; called once per block on the list's own arrays.
    scene.parameters.cullingCallback = [](const AABB*, const SceneNode*, IndexList& visible, void* userData)
    {
        // Blocks may run at the same moment, so the count has to be atomic. Relaxed order is
        // enough, as the total is read only after the wait.
        __atomic_add_fetch(static_cast<int*>(userData), 1, __ATOMIC_RELAXED);
        // Packs the kept indices to the front. The write position never passes the read position,
        // so no entry is lost before it is looked at.
        uint32_t kept = 0;
        for (uint32_t i = 0; i < visible.size; ++i)
            if (visible.indices[i] % 2 == 0)
                visible.indices[kept++] = visible.indices[i];
        visible.size = kept;
    };
    scene.Cull(queue.get());
    EXPECT_EQ(gCalls, GetSceneCullingBlockCount(2000, false, 2));
    EXPECT_EQ(scene.visible[0].size, 1000u);
    // Node 1998 is the last even one of 2000. Finding it in slot 999 shows that the shortened
    // blocks were closed up.
    EXPECT_EQ(scene.visible[0].indices[999], 1998);
}

// Hides boxes whose centre has x > 5; the static query returns every static
// node; each part and workspace is counted.
struct FakeOcclusion : IOcclusionCulling
{
    // With failingPart at -1 no part fails, since the parts count from zero.
    int prepared = 0, allocated = 0, released = 0, merged = 0, failingPart = -1;
    std::vector<int32_t> parts;
    // Only its address is used, as a recognisable pointer for query data, workspaces and
    // visibility.
    int marker = 0;

    void CullIndexList(const AABB* boxes, void* visibility, int32_t* indices, uint32_t& count) override
    {
        // The pointer set by the static query must arrive here unchanged, which ties the dynamic
        // lists to the finished query.
        EXPECT_EQ(visibility, &marker);
        uint32_t kept = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (boxes[indices[i]].m_Center.x <= 5.0f)
                indices[kept++] = indices[i];
        count = kept;
    }
    void* PrepareQueryData(const SceneCullingParameters&, CullingOutput&) override
    {
        ++prepared;
        return &marker;
    }
    void* AllocateQueryWorkspace(const SceneCullingParameters&) override
    {
        ++allocated;
        return &marker;
    }
    void ReleaseQueryWorkspace(void*) override { ++released; }
    bool QueryStaticScenePart(const SceneCullingParameters&, void*, int32_t part, int32_t) override
    {
        // A false result from a single part makes the whole static query invalid.
        return part != failingPart;
    }
    void MergeStaticSceneParts(const SceneCullingParameters& parameters, void* const*, int32_t partCount, CullingOutput& output) override
    {
        ++merged;
        parts.push_back(partCount);
        IndexList& list = output.visible[kStaticRendererList];
        list.size = 0;
        // Fills in every static node, even those the camera may not see. The node filter must run
        // afterwards and take out layers and shadows-only nodes.
        for (uint32_t i = 0; i < parameters.rendererLists[kStaticRendererList].count; ++i)
            list.indices[list.size++] = static_cast<int32_t>(i);
        // Publishes the result for the later dynamic lists. A query that never gets to the merge
        // leaves this unset.
        output.occlusionVisibility = &marker;
    }
};

class SceneCullingOcclusionTest : public testing::Test
{
protected:
    void SetUp() override { SetOcclusionCullingInterface(&m_Occlusion); }
    // The interface is global and points at a member of this fixture, so it must be cleared before
    // the fixture goes away.
    void TearDown() override { SetOcclusionCullingInterface(nullptr); }
    FakeOcclusion m_Occlusion;
};

TEST_F(SceneCullingOcclusionTest, DynamicNonOccludeesAreFrustumCulledAndSortedIn)
{
    auto queue = MakeCullingQueue(2);
    CullingScene scene({4, 8, 3});
    scene.parameters.useOcclusionCulling = true;
    // Dynamic list: x = 8 is hidden by the fake, x = -30 lies outside the frustum.
    const float xs[8] = {0, 8, -30, 0, 8, -30, 0, -30};
    // Occludees go through the fake only and the others through the frustum only. Each position
    // occurs in both groups, which shows which test a node went through.
    const bool occludee[8] = {true, true, true, false, false, false, false, true};
    for (int i = 0; i < 8; ++i)
    {
        scene.boxes[1][i].m_Center.x = xs[i];
        scene.nodes[1][i].dynamicOccludee = occludee[i];
    }
    scene.boxes[2][1].m_Center.x = 8; // hidden
    scene.boxes[2][2].m_Center.x = -30; // outside, yet only the occlusion test runs on it
    scene.nodes[0][1].flags = 3u << 30; // shadows only: dropped from the query's result
    scene.nodes[0][2].layer = 4;
    // Together with the shadows-only flag above this removes static nodes 1 and 2, although the
    // fake query returns all four.
    scene.parameters.cullingMask = ~(1u << 4);

    JobFence occlusionFence, fence;
    // Must be started first: its fence is what the list pass below depends on, because the lists
    // read the static result and the visibility pointer.
    CullStaticSceneOcclusionOnQueue(queue.get(), occlusionFence, scene.parameters, scene.output);
    CullSceneNodeListsOnQueue(queue.get(), fence, occlusionFence, scene.parameters, scene.output);
    Wait(queue.get(), fence);
    Wait(queue.get(), occlusionFence);

    // Occludees 0, 2 and 7 pass the fake (2 and 7 although outside); of the
    // others 3, 4 and 6 are inside the frustum, and 4 is never occlusion-tested.
    EXPECT_EQ(scene.Visible(1), std::vector<int32_t>({0, 2, 3, 4, 6, 7}));
    EXPECT_EQ(scene.Visible(2), std::vector<int32_t>({0, 2}));
    EXPECT_EQ(scene.Visible(0), std::vector<int32_t>({0, 3}));
    EXPECT_EQ(scene.output.useOcclusionCulling, 1);
    EXPECT_EQ(m_Occlusion.prepared, 1);
    EXPECT_EQ(m_Occlusion.parts, std::vector<int32_t>({1})); // two workers: one part
}

TEST_F(SceneCullingOcclusionTest, TheStaticQueryRunsInPartsAndAFailedPartInvalidatesIt)
{
    auto queue = MakeCullingQueue(3);
    CullingScene scene({6});
    scene.parameters.useOcclusionCulling = true;
    // Four parts are asked for on three workers. All four reach the merge, while three workspaces
    // are taken, so the two counts are checked separately.
    scene.parameters.occlusionJobCount = 4;
    JobFence fence;
    CullStaticSceneOcclusionOnQueue(queue.get(), fence, scene.parameters, scene.output);
    Wait(queue.get(), fence);
    EXPECT_EQ(m_Occlusion.parts, std::vector<int32_t>({4}));
    EXPECT_EQ(m_Occlusion.allocated, 3);
    EXPECT_EQ(m_Occlusion.released, 3);
    EXPECT_EQ(scene.output.occlusionVisibility, &m_Occlusion.marker);

    m_Occlusion.failingPart = 2;
    CullStaticSceneOcclusionOnQueue(queue.get(), fence, scene.parameters, scene.output);
    Wait(queue.get(), fence);
    // Still 1 from the first run: a failed part skips the merge. The workspaces are given back all
    // the same, 3 + 3 = 6.
    EXPECT_EQ(m_Occlusion.merged, 1);
    EXPECT_EQ(m_Occlusion.released, 6);
    // The first run left a pointer here, so the failed one has to clear it; otherwise dynamic
    // lists would be tested against old results.
    EXPECT_EQ(scene.output.occlusionVisibility, nullptr);
    EXPECT_EQ(scene.output.useOcclusionCulling, 0);

    // Without occlusion culling asked for, or without a provider, nothing runs.
    SetOcclusionCullingInterface(nullptr);
    CullStaticSceneOcclusionOnQueue(queue.get(), fence, scene.parameters, scene.output);
    EXPECT_FALSE(fence.NamesGroup());
}

// Live blocks of temporary job memory, over every block of its allocator.
int64_t LiveTempJobBlocks()
{
    // The cast gives null if this memory comes from another kind of allocator. The loop then does
    // not run and the result is 0.
    const auto* allocator = dynamic_cast<const ThreadsafeLinearAllocator*>(GetMemoryManager()->GetAllocator(kMemTempJobAlloc));
    int64_t live = 0;
    for (int64_t i = 0; allocator && i < allocator->GetBlockCount(); ++i)
        live += allocator->GetBlockLiveCount(i);
    return live;
}

// While its jobs wait a pass holds one record per list and the combined
// fence, on either side of 124 lists (up to there the fence table is on the
// stack, beyond it is taken and given back); nothing once the jobs are done.
TEST(SceneCullingJobs, APassHoldsOneRecordPerListUntilItsJobsAreDone)
{
    // With no workers nothing runs before Wait, so the count taken in between cannot change under
    // the test.
    auto queue = MakeCullingQueue(0);
    for (const uint32_t listCount : {2u, 124u, 125u, 300u})
    {
        SCOPED_TRACE(testing::Message() << listCount << " lists");
        CullingScene scene(std::vector<uint32_t>(listCount, 3));
        // Taken after the scene is built, so that only what the pass itself allocates shows up in
        // the difference.
        const int64_t liveBefore = LiveTempJobBlocks();
        JobFence fence;
        CullSceneNodeListsOnQueue(queue.get(), fence, JobFence(), scene.parameters, scene.output);
        EXPECT_EQ(LiveTempJobBlocks() - liveBefore, static_cast<int64_t>(listCount) + 1);
        Wait(queue.get(), fence);
        EXPECT_EQ(LiveTempJobBlocks(), liveBefore);
        // The last list is the one most likely to suffer if the table of fences were sized
        // wrongly, for example list 124 of 125.
        EXPECT_EQ(scene.Visible(listCount - 1), std::vector<int32_t>({0, 1, 2}));
    }
}

TEST(SceneCullingJobs, OcclusionSceneRecords)
{
    EXPECT_EQ(CountOcclusionStaticRenderers(nullptr, 0), 0u);
    const uint32_t key[4] = {1, 2, 3, 4};
    EXPECT_EQ(FindOcclusionSceneRecord(nullptr, 0, key), nullptr);
    // The first values run on from record to record: 0 + 5 = 5 and 5 + 7 = 12. The first key
    // differs from the wanted one in its last word only, so all four words must be compared.
    const OcclusionSceneRecord records[3] = {
        {0, 5, {}, {1, 2, 3, 5}},
        {5, 7, {}, {1, 2, 3, 4}},
        {12, -1, {}, {1, 2, 3, 4}},
    };
    // The second and third record share this key, and the earlier one wins.
    EXPECT_EQ(FindOcclusionSceneRecord(records, 3, key), &records[1]);
    // The same words in reverse order must not match, so position counts as well as value.
    const uint32_t missing[4] = {4, 3, 2, 1};
    EXPECT_EQ(FindOcclusionSceneRecord(records, 3, missing), nullptr);
    // 12 plus -1 gives 11 in 32 bit unsigned arithmetic, without a special case for the negative
    // value.
    EXPECT_EQ(CountOcclusionStaticRenderers(records, 3), 11u); // -1 wraps as unsigned
    EXPECT_EQ(CountOcclusionStaticRenderers(records, 2), 12u);
}
} // namespace SceneCullingJobsTests
