// The node-queue preparation: the empty case, block counts by worker count,
// the dense combine of the blocks' nodes, the main-thread phase in block
// order, and renderers pending removal.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "tests/Runtime/Camera/RenderNodeTestSupport.h"

namespace RenderNodeQueuePrepareContextTests
{
// Writes the nodes of renderers marked for worker threads; the others are deferred when asked.
bool gDeferUnmarked = false;
// Nodes written on workers hold a reference to it, so a node copied twice is released twice.
SharedMeshData* gThreadedGeometry = nullptr;
// Consumes the run of same-kind nodes at the block's position. position moves past a node whether
// it was written, deferred or dropped, while outputIndex counts only the written ones, so a block
// can end with fewer nodes than its range holds.
void WriteMarkedRenderersThreaded(PrepareBlock& block)
{
    // The kind is read once before the loop, so the block must still have a node at position on
    // entry. Inside the loop the bound is tested before CurrentKind, which keeps the last step
    // from reading past the end.
    const RendererKind kind = block.CurrentKind();
    while (block.position < block.end && block.CurrentKind() == kind)
    {
        // The downcast holds because MakeVisible puts nothing but FakeSceneRenderer objects into
        // the nodes.
        const auto& renderer = static_cast<const FakeSceneRenderer&>(*block.CurrentNode().renderer);
        if (renderer.convertOffMainThread)
        {
            // The slot is taken before outputIndex moves on, so the id and geometry below go into
            // the slot just claimed.
            RenderNode& node = block.OutputNode();
            ++block.outputIndex;
            node.instanceID = renderer.instanceID;
            if (gThreadedGeometry)
                RenderNode::SetSharedMeshData(&gThreadedGeometry, 1, block.allocator, node);
        }
        else if (gDeferUnmarked)
            block.deferred.push_back({block.listIndex, block.position});
        // Without this step for the dropped and deferred nodes too, the loop would never leave the
        // first unmarked renderer.
        ++block.position;
    }
}

// Copied out of the context by the callback, so a test can check the split after Prepare has
// returned.
std::vector<BlockRange> gRecordedRanges;
void RecordBlockRanges(RenderNodeQueuePrepareContext& context, void*)
{
    gRecordedRanges.assign(context.ranges, context.ranges + context.blockCount);
}

// Holds everything a preparation reads. The lists carry raw pointers into the fixture's vectors,
// so the vectors must not grow between MakeVisible and Prepare.
class RenderNodeQueuePrepareTest : public ::testing::Test
{
protected:
    void SetUp() override { gRecordedRanges.clear(); }
    // The worker count, the callbacks and gDeferUnmarked are global, so they are put back here,
    // which also happens when an ASSERT ends a test early.
    void TearDown() override
    {
        SetRenderNodePrepareWorkerCount(-1);
        RegisterRenderNodePrepareCallbacks(kRendererSprite, nullptr, nullptr, nullptr, nullptr, nullptr);
        RegisterRenderNodePrepareCallbacks(kRendererMesh, nullptr, nullptr, nullptr, nullptr, nullptr);
        gDeferUnmarked = false;
    }

    // count visible renderers of one kind in list 1, instance ids 1..count.
    void MakeVisible(uint32_t count, RendererKind kind)
    {
        // Index i in m_Visible stands for m_Nodes[i] and id i + 1. That pairing holds for one call
        // per test, since a second call would append while the numbering starts over.
        for (uint32_t i = 0; i < count; ++i)
        {
            m_Renderers.push_back(std::make_unique<FakeSceneRenderer>(kind));
            m_Renderers.back()->instanceID = static_cast<int32_t>(i + 1);
            SceneNode node;
            node.renderer = m_Renderers.back().get();
            m_Nodes.push_back(node);
            m_Visible.push_back(static_cast<int32_t>(i));
        }
        // The pointers are taken after the loop because push_back may move the storage. Later
        // edits through m_Nodes are still seen by the preparation.
        m_Lists[kDynamicRendererList] = {m_Visible.data(), count, count};
        m_RendererLists[kDynamicRendererList] = {nullptr, m_Nodes.data(), count};
    }

    // Runs both halves back to back on a fresh batch. A null context is passed on to the end call
    // as well, so the empty case covers that path and expects false from it.
    bool Prepare(uint32_t extraNodes = 0)
    {
        JobBatch batch(0, JobBatch::kUnlimited);
        RenderNodeQueuePrepareContext* context =
            BeginPrepareRenderNodeQueue(m_Queue, m_Lists, m_RendererLists, 6, nullptr, extraNodes, 0, batch);
        // Keeps just the fact that a context existed; the pointer itself is not used after the end
        // call.
        m_BeganContext = context != nullptr;
        return EndPrepareRenderNodeQueue(context, nullptr, 0, batch);
    }

    std::vector<int32_t> NodeIDs() const
    {
        std::vector<int32_t> ids;
        for (size_t i = 0; i < m_Queue.GetNodeCount(); ++i)
            ids.push_back(m_Queue.GetNodeData()[i].instanceID);
        return ids;
    }

    FakeMaterialSource m_Materials;
    std::vector<std::unique_ptr<FakeSceneRenderer>> m_Renderers;
    std::vector<SceneNode> m_Nodes;
    std::vector<int32_t> m_Visible;
    IndexList m_Lists[6];
    RendererCullingList m_RendererLists[6];
    RenderNodeQueue m_Queue;
    bool m_BeganContext = false;
};

TEST_F(RenderNodeQueuePrepareTest, NothingVisibleLeavesTheQueueUntouched)
{
    m_Queue.SetUsedCount(0);
    EXPECT_FALSE(Prepare());
    EXPECT_FALSE(m_BeganContext);
    EXPECT_EQ(m_Queue.GetNodeCount(), 0u);

    // List 5 never yields nodes.
    MakeVisible(4, kRendererMesh);
    // Both arrays are swapped together, because the indices of a list refer to the nodes in the
    // same slot of the other array.
    std::swap(m_Lists[kDynamicRendererList], m_Lists[kTerrainRendererList]);
    std::swap(m_RendererLists[kDynamicRendererList], m_RendererLists[kTerrainRendererList]);
    EXPECT_FALSE(Prepare());
    EXPECT_FALSE(m_BeganContext);
    EXPECT_EQ(m_Queue.GetNodeCount(), 0u);
    EXPECT_EQ(m_Renderers[0]->addAsRenderNodeCalls, 0);
}

// min(2 x workers + 2, ceil(visible / 128), 16) blocks, one without workers.
TEST_F(RenderNodeQueuePrepareTest, BlockCountFollowsWorkersAndVisibleCountUpTo16)
{
    // With the builder entries left null the default builders make the nodes, and the end callback
    // records the split.
    RegisterRenderNodePrepareCallbacks(kRendererMesh, nullptr, nullptr, nullptr, &RecordBlockRanges, nullptr);
    MakeVisible(5000, kRendererMesh);
    // 1000 visible with 1 worker gives min(4, 8, 16) = 4 and 300 with 8 workers gives min(18, 3,
    // 16) = 3. 5000 with 8 workers would allow 18 and need 40, so the cap of 16 decides; with 3
    // workers the limit is 8.
    const struct
    {
        uint32_t visible;
        int workers;
        size_t blocks;
    } cases[] = {{100, 8, 1}, {1000, 0, 1}, {1000, 1, 4}, {300, 8, 3}, {5000, 8, 16}, {5000, 3, 8}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.visible << " visible, " << test.workers << " workers");
        SetRenderNodePrepareWorkerCount(test.workers);
        // The 5000 renderers are made once and each case sees a prefix of them by shrinking the
        // list size.
        m_Lists[kDynamicRendererList].size = test.visible;
        EXPECT_TRUE(Prepare());
        ASSERT_EQ(gRecordedRanges.size(), test.blocks);
        // Each range must start where the one before it ended and hold at least one entry, so that
        // no renderer is skipped or converted twice.
        uint64_t next = 0;
        for (const BlockRange& range : gRecordedRanges)
        {
            EXPECT_EQ(range.startIndex, next);
            EXPECT_GT(range.rangeSize, 0u);
            next += range.rangeSize;
        }
        EXPECT_EQ(next, test.visible);
        EXPECT_EQ(m_Queue.GetUsedCount(), test.visible);
        m_Queue.Clear(true);
    }
}

TEST_F(RenderNodeQueuePrepareTest, BlocksThatWroteFewNodesAreFilledFromLaterBlocks)
{
    RegisterRenderNodePrepareCallbacks(kRendererSprite, &AddRenderNodesDefaultMainThread, &WriteMarkedRenderersThreaded, nullptr,
                                       &RecordBlockRanges, nullptr);
    SetRenderNodePrepareWorkerCount(1);
    // 384 visible and one worker give min(4, 3, 16) = 3 blocks of 128. The marks below let them
    // write 10, 128 and 5 nodes, 143 together, and the unmarked rest is dropped because
    // gDeferUnmarked is false.
    MakeVisible(384, kRendererSprite);
    for (uint32_t i = 0; i < 384; ++i)
        m_Renderers[i]->convertOffMainThread = i < 10 || (i >= 128 && i < 256) || (i >= 256 && i < 261);
    EXPECT_TRUE(Prepare());
    ASSERT_EQ(gRecordedRanges.size(), 3u);
    EXPECT_EQ(m_Queue.GetUsedCount(), 143u);
    std::vector<int32_t> ids = NodeIDs();
    ASSERT_EQ(ids.size(), 143u);
    // Block 0's ten, then block 2's five and block 1's tail fill its range, moved from the back.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ids[i], i + 1);
    // Slots 10 to 127 are the hole block 0 left. Block 2's five fill 10 to 14 from its last node
    // down, then block 1's last 113 nodes, ids 256 down to 144, fill 15 to 127. Its first 15 stay
    // at 128 to 142.
    EXPECT_EQ(ids[10], 261);
    EXPECT_EQ(ids[14], 257);
    EXPECT_EQ(ids[15], 256);
    // Sorting comes after the position checks since it destroys the order; it brings any id copied
    // twice next to its twin.
    std::sort(ids.begin(), ids.end());
    EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
    EXPECT_EQ(ids.back(), 261);
}

TEST_F(RenderNodeQueuePrepareTest, DeferredRenderersAreConvertedInBlockOrderAfterTheBlocks)
{
    RegisterRenderNodePrepareCallbacks(kRendererSprite, &AddRenderNodesDefaultMainThread, &WriteMarkedRenderersThreaded, nullptr, nullptr,
                                       nullptr);
    SetRenderNodePrepareWorkerCount(1);
    gDeferUnmarked = true;
    gThreadedGeometry = SharedMeshData::Create(kMemRenderer);
    MakeVisible(384, kRendererSprite);
    for (uint32_t i = 0; i < 384; ++i)
        m_Renderers[i]->convertOffMainThread = i % 3 == 0;
    EXPECT_TRUE(Prepare());
    // One reference from Create plus one for each of the 128 renderers whose index divides by 3.
    EXPECT_EQ(gThreadedGeometry->GetRefCount(), 129);
    const std::vector<int32_t> ids = NodeIDs();
    ASSERT_EQ(ids.size(), 384u);
    // The workers' 128 nodes take the front, and their order is left unchecked. The 256 deferred
    // ones follow and must keep the visible order across block borders.
    std::vector<int32_t> deferred(ids.begin() + 128, ids.end());
    std::vector<int32_t> expected;
    for (uint32_t i = 0; i < 384; ++i)
        if (i % 3 != 0)
            expected.push_back(static_cast<int32_t>(i + 1));
    EXPECT_EQ(deferred, expected);
    // Slot 200 is deferred entry 72, which is index 109 with id 110.
    EXPECT_EQ(m_Queue.GetNodeData()[200].baseRenderer, m_Renderers[expected[72] - 1].get());
    // Block 1's range begins at slot 128, so workers wrote geometry there before the combine. A
    // pointer left behind would be released a second time when the queue is cleared.
    for (uint32_t i = 128; i < 384; ++i)
        EXPECT_EQ(m_Queue.GetNodeData()[i].geometry, nullptr) << i;
    m_Queue.Clear(false);
    // Clearing gives back the 128 node references, which leaves the test's own for the release
    // below.
    EXPECT_EQ(gThreadedGeometry->GetRefCount(), 1);
    gThreadedGeometry->Release();
    // Reset so that a later test using the threaded builder does not attach the released data.
    gThreadedGeometry = nullptr;
}

TEST_F(RenderNodeQueuePrepareTest, DefaultBuildersSkipRenderersPendingRemoval)
{
    MakeVisible(300, kRendererMesh);
    m_Nodes[7].flags |= kSceneNodeRemovalPendingBit;
    m_Nodes[299].flags |= kSceneNodeRemovalPendingBit;
    m_Renderers[20]->refuseNode = true;
    SetRenderNodePrepareWorkerCount(2);
    EXPECT_TRUE(Prepare());
    // 300 less the two pending removal and the one that refuses. The pending ones are not even
    // asked for a node, while the refusing one is asked once and takes no slot.
    EXPECT_EQ(m_Queue.GetUsedCount(), 297u);
    EXPECT_EQ(m_Renderers[7]->addAsRenderNodeCalls, 0);
    EXPECT_EQ(m_Renderers[299]->addAsRenderNodeCalls, 0);
    EXPECT_EQ(m_Renderers[20]->addAsRenderNodeCalls, 1);
    EXPECT_EQ(m_Renderers[8]->addAsRenderNodeCalls, 1);
    const std::vector<int32_t> ids = NodeIDs();
    // Index 7, id 8, is gone, so slot 7 holds id 9. From there ids run two ahead of the slot until
    // id 21 refuses, which puts id 22 in slot 19.
    EXPECT_EQ(ids[7], 9);
    EXPECT_EQ(ids[19], 22);
}

// Appends its nodes behind the renderers' and checks it got block 0's page writer.
class CountingExtraSource : public RenderNodeExtraSource
{
public:
    // Must agree with the number of nodes AddRenderNodes writes and adds to nextIndex.
    uint32_t GetExtraNodeCount() const override { return 3; }
    uint32_t AddRenderNodes(RenderNodeQueue& queue, uint32_t nextIndex, const LODDataArray*, const void*, PerThreadPageAllocator& allocator) override
    {
        EXPECT_NE(allocator.Allocate(16), nullptr);
        // Negative ids cannot clash with the renderers' ids, which start at 1.
        for (uint32_t i = 0; i < 3; ++i)
            queue.GetNodes()[nextIndex + i].instanceID = -1 - static_cast<int32_t>(i);
        return nextIndex + 3;
    }
};

// Only its address matters, as a pointer the end callback can recognise.
int gBeginUserData;
void* ReturnBeginUserData(RenderNodeQueuePrepareContext&)
{
    return &gBeginUserData;
}
void* gEndUserData;
void RecordEndUserData(RenderNodeQueuePrepareContext&, void* userData)
{
    gEndUserData = userData;
}

TEST_F(RenderNodeQueuePrepareTest, ExtraSourcesAppendBehindTheRenderersAndTypesSeeTheirUserData)
{
    RegisterRenderNodePrepareCallbacks(kRendererMesh, nullptr, nullptr, &ReturnBeginUserData, &RecordEndUserData, nullptr);
    gEndUserData = nullptr;
    CountingExtraSource source;
    RenderNodeExtraSource* const sources[] = {&source};
    CullingOutput output;
    // Output and parameters point at the fixture's arrays, so the renderers made further down are
    // seen without setting these up again.
    output.visible = m_Lists;
    output.listCount = 6;
    SceneCullingParameters parameters;
    parameters.rendererLists = m_RendererLists;

    // Extra nodes alone still make a preparation.
    EXPECT_TRUE(PrepareRenderNodeQueue(output, parameters, sources, 1, 0, m_Queue));
    EXPECT_EQ(NodeIDs(), std::vector<int32_t>({-1, -2, -3}));
    // The begin and end callbacks of a kind run even when no renderer of it is visible.
    EXPECT_EQ(gEndUserData, &gBeginUserData);
    m_Queue.Clear(true);

    MakeVisible(2, kRendererMesh);
    EXPECT_TRUE(PrepareRenderNodeQueue(output, parameters, sources, 1, 0, m_Queue));
    EXPECT_EQ(NodeIDs(), std::vector<int32_t>({1, 2, -1, -2, -3}));
    EXPECT_EQ(m_Queue.GetUsedCount(), 5u);
}

TEST_F(RenderNodeQueuePrepareTest, LODFadePacksFractionAndMode)
{
    // The node's flags select the entry: with flags 2 the fade is 0.25, and 0.25 x 65535 =
    // 16383.75 is cut to 16383. The mode sits above it, from bit 16.
    const uint8_t active[4] = {0, 0x1, 0x3, 0x6};
    const float fade[4] = {0, 0.5f, 0.25f, 1.0f};
    const LODDataArray lod{active, fade, 4};
    SceneNode node;
    EXPECT_EQ(ComputeRenderNodeLODFade(node, &lod), 0u);
    // The fraction is truncated to 16 bits; a cross-fade keeps clear of 0, 0.5 and 1.
    node.flags = 1;
    node.lodMask = 1;
    EXPECT_EQ(ComputeRenderNodeLODFade(node, &lod), 32767u | 1u << 16);
    node.flags = 2;
    EXPECT_EQ(ComputeRenderNodeLODFade(node, &lod), 16383u | 2u << 16);
    node.flags = 3;
    node.lodMask = 4;
    // A fade of 1 does not reach 65535; the expected 65469 is 0.999 x 65535 with its fraction cut
    // off.
    EXPECT_EQ(ComputeRenderNodeLODFade(node, &lod), 65469u | 3u << 16);
}
} // namespace RenderNodeQueuePrepareContextTests
