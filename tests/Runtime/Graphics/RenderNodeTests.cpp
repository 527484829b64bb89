// The render-node queue: clearing releases every reference once, frees its
// pages and runs the clean-up slots; dependencies; the per-block page writer.
#include <gtest/gtest.h>
#include <atomic>
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Runtime/Camera/RenderNodeTestSupport.h"

namespace RenderNodeTests
{
// Tests what a render-node queue gives back when it is cleared, how it waits for its jobs and how
// node memory is cut from pages. Reference counts are compared before and after a clear, and
// callbacks add to global counters, so the totals show which clean-ups ran. The counters outlive a
// test, so they have to be zeroed before a queue is filled.
int gNodeCleanups[4];
// Indexes the counters without a check, so a queue with this callback may hold at most four nodes.
void CountNodeCleanup(RenderNodeQueue&, uint32_t nodeIndex)
{
    ++gNodeCleanups[nodeIndex];
}

int gSlotCleanups;
// Adds the int that userData points to, so the sum tells which slots ran. That int must live until
// the queue is cleared.
void CountSlotCleanup(RenderNodeQueue&, void* userData)
{
    gSlotCleanups += *static_cast<int*>(userData);
}

TEST(RenderNodeQueue, ClearReleasesEveryReferenceOnceAndRunsEachCleanup)
{
    FakeMaterialSource materials;
    SharedMeshData* meshes[3] = {SharedMeshData::Create(kMemRenderer), nullptr, SharedMeshData::Create(kMemRenderer)};
    gSlotCleanups = 0;
    for (int& count : gNodeCleanups)
        count = 0;
    int weight = 1;
    {
        RenderNodeQueue queue(kMemTempJobAlloc);
        PerThreadPageAllocator pages(queue.GetAllocator());
        // Sized before the pointer is taken, since later growth could move the nodes and leave the
        // pointer dangling.
        queue.GetNodes().resize(3);
        RenderNode* nodes = queue.GetNodes().data();
        // Node 0: one geometry and two materials; node 1: a geometry array of three; node 2: nothing.
        RenderNode::SetSharedMeshData(meshes, 1, pages, nodes[0]);
        FakeSceneRenderer renderer;
        renderer.materials = {FakeMaterialSource::kKnownMaterial, 0};
        BaseRenderer::FillRenderNodeMaterials(renderer, pages, nodes[0]);
        nodes[1].materialCount = 3;
        RenderNode::SetSharedMeshData(meshes, 3, pages, nodes[1]);
        for (RenderNode& node : queue.GetNodes())
            node.cleanupCallback = &CountNodeCleanup;
        // The test holds one reference and each node using the geometry adds one: 1 + 2 = 3 for
        // the first, 1 + 1 = 2 for the last. The null entry between them is skipped.
        EXPECT_EQ(meshes[0]->GetRefCount(), 3);
        EXPECT_EQ(meshes[2]->GetRefCount(), 2);
        EXPECT_EQ(materials.known->GetRefCount(), 2);
        EXPECT_EQ(materials.fallback->GetRefCount(), 2);
        EXPECT_TRUE(queue.AddCleanupSlot(kRendererSprite, &CountSlotCleanup, &weight));
        int tenfold = 10;
        EXPECT_TRUE(queue.AddCleanupSlot(kRendererSprite, &CountSlotCleanup, &tenfold));
        // A type has seven slots.
        for (int i = 0; i < RenderNodeQueue::kCleanupSlotsPerType; ++i)
            EXPECT_TRUE(queue.AddCleanupSlot(kRendererMesh, &CountSlotCleanup, &weight));
        EXPECT_FALSE(queue.AddCleanupSlot(kRendererMesh, &CountSlotCleanup, &weight));
        // Both counts are non-zero so that their reset shows. The used count of 2 does not limit
        // the clear: the third node's callback runs too.
        queue.SetUsedCount(2);
        queue.SetProjectorNodeCount(1);
        EXPECT_GT(queue.GetAllocator().GetPageCount(), 0);

        queue.Clear(true);
        EXPECT_EQ(meshes[0]->GetRefCount(), 1);
        EXPECT_EQ(meshes[2]->GetRefCount(), 1);
        EXPECT_EQ(materials.known->GetRefCount(), 1);
        EXPECT_EQ(materials.fallback->GetRefCount(), 1);
        // Weights of 1, 10 and 100 add up to 111 when each node's callback ran once.
        EXPECT_EQ(gNodeCleanups[0] + gNodeCleanups[1] * 10 + gNodeCleanups[2] * 100, 111);
        // The sprite slots give 1 + 10 and the seven mesh slots 1 each, 18 in all. The refused
        // eighth mesh slot adds nothing.
        EXPECT_EQ(gSlotCleanups, 11 + RenderNodeQueue::kCleanupSlotsPerType);
        EXPECT_EQ(queue.GetAllocator().GetPageCount(), 0);
        EXPECT_EQ(queue.GetNodeCount(), 0u);
        // Clear(true) keeps the list's storage for the next fill; Clear(false) below gives it up.
        EXPECT_GE(queue.GetNodes().capacity(), 3u);
        EXPECT_EQ(queue.GetUsedCount(), 0u);
        EXPECT_EQ(queue.GetProjectorNodeCount(), 0u);

        // The slots were emptied: a second clear runs nothing.
        queue.Clear(false);
        EXPECT_EQ(gSlotCleanups, 11 + RenderNodeQueue::kCleanupSlotsPerType);
        EXPECT_EQ(queue.GetNodes().capacity(), 0u);
    }
    meshes[0]->Release();
    meshes[2]->Release();
}

TEST(RenderNodeQueue, SyncDependenciesWaitsAndEmpties)
{
    // Atomic because the jobs may run at the same time, and declared before the queue so that it
    // outlives it.
    std::atomic<int> runs{0};
    RenderNodeQueue queue;
    for (int i = 0; i < 3; ++i)
        queue.AddDependency(ScheduleJob([](void* counter) { static_cast<std::atomic<int>*>(counter)->fetch_add(1); }, &runs,
                                        kJobScheduleReleaseNow));
    // An empty fence is not stored, so the count stays at 3.
    queue.AddDependency(JobFence());
    EXPECT_EQ(queue.GetDependencyCount(), 3u);
    queue.SyncDependencies();
    EXPECT_EQ(runs.load(), 3);
    EXPECT_EQ(queue.GetDependencyCount(), 0u);
}

TEST(PerThreadPageAllocator, RoundsToEightAndTakesPagesOfTheirOwnSizeWhenLarge)
{
    PageAllocator pageAllocator("RenderNodeQueue", kMemTempJobAlloc);
    PerThreadPageAllocator pages(pageAllocator);
    // The steps build on each other, and the used size is that of the current page. After the
    // one-byte request 8 bytes are taken, so 0x8000 no longer fits there and opens a third page.
    struct
    {
        uint32_t size;
        uint32_t usedAfter;
        uint32_t pageSizeAfter;
        int pagesAfter;
    } steps[] = {
        {5, 8, 0x8000, 1},            // rounded up to 8
        {0x8000 - 8, 0x8000, 0x8000, 1}, // fills the page exactly
        {1, 8, 0x8000, 2},            // a new 32 KB page
        {0x8000, 0x8000, 0x8000, 3},  // a whole 32 KB page
        {0x8001, 0x8008, 0x8008, 4},  // 32,776 bytes: a page of its own size
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.size);
        uint8_t* const memory = static_cast<uint8_t*>(pages.Allocate(step.size));
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 8, 0u);
        // Writes the whole request, so the memory must be usable up to its last byte.
        std::memset(memory, 0xab, step.size);
        EXPECT_EQ(pages.GetUsed(), step.usedAfter);
        EXPECT_EQ(pages.GetPageSize(), step.pageSizeAfter);
        EXPECT_EQ(pageAllocator.GetPageCount(), step.pagesAfter);
    }
}
} // namespace RenderNodeTests
