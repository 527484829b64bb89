// The material run of node builders: entries and references as slot-by-slot
// acquisition gives them, with one look-up per run of one material.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeMaterials.h"
#include "tests/Runtime/Camera/RenderNodeTestSupport.h"

namespace RenderNodeMaterialsTests
{
TEST(RenderNodeMaterialRun, GivesTheEntriesOfSlotBySlotAcquisitionWithOneLookUpPerRun)
{
    const std::vector<int32_t> slots = {FakeMaterialSource::kKnownMaterial, FakeMaterialSource::kKnownMaterial, 0, 0, 0,
                                        FakeMaterialSource::kKnownMaterial, 1234, FakeMaterialSource::kNotReadyMaterial,
                                        FakeMaterialSource::kNotReadyMaterial};
    for (const bool mainThread : {true, false})
    {
        SCOPED_TRACE(mainThread ? "main thread" : "worker");
        FakeMaterialSource source;
        std::vector<RenderNodeMaterial> expected;
        for (const int32_t slot : slots)
            expected.push_back(mainThread ? AcquireRenderNodeMaterial(slot) : AcquireLoadedRenderNodeMaterial(slot));
        const int knownReferences = source.known->GetRefCount();
        const int fallbackReferences = source.fallback->GetRefCount();
        const int slotLookUps = source.lookUps;

        source.lookUps = 0;
        std::vector<RenderNodeMaterial> entries;
        {
            RenderNodeMaterialRun run(mainThread);
            for (const int32_t slot : slots)
                entries.push_back(run.Acquire(slot));
        }
        ASSERT_EQ(entries.size(), expected.size());
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(entries[i].data, expected[i].data) << i;
            EXPECT_EQ(entries[i].customRenderQueue, expected[i].customRenderQueue) << i;
        }
        // Every entry holds its own reference once the run has ended.
        EXPECT_EQ(source.known->GetRefCount(), 2 * knownReferences - 1);
        EXPECT_EQ(source.fallback->GetRefCount(), 2 * fallbackReferences - 1);
        // Five runs: known, empty, known, unloaded, not ready. A material the
        // source does not give costs its look-up and the default material's;
        // the fake's main-thread look-up gives only the known one.
        const int runLookUps = mainThread ? 1 + 1 + 1 + 2 + 2 : 1 + 2 + 1 + 2 + 1;
        EXPECT_EQ(source.lookUps, runLookUps);
        EXPECT_LT(source.lookUps, slotLookUps);

        for (const std::vector<RenderNodeMaterial>* list : {&expected, &entries})
            for (const RenderNodeMaterial& entry : *list)
                if (entry.data)
                    entry.data->Release();
        EXPECT_EQ(source.known->GetRefCount(), 1);
        EXPECT_EQ(source.fallback->GetRefCount(), 1);
    }
}

TEST(RenderNodeMaterialRun, SingleSlotListsOfOneMaterialAreSharedWithOneReferencePerList)
{
    FakeMaterialSource source;
    PageAllocator pages("RenderNodeMaterialsTests", kMemTempJobAlloc);
    PerThreadPageAllocator allocator(pages);
    const int knownReferences = source.known->GetRefCount();
    const int fallbackReferences = source.fallback->GetRefCount();
    RenderNodeMaterial* lists[5] = {};
    RenderNodeMaterial between = {};
    {
        RenderNodeMaterialRun run(true);
        lists[0] = run.AcquireSingle(FakeMaterialSource::kKnownMaterial, allocator);
        lists[1] = run.AcquireSingle(FakeMaterialSource::kKnownMaterial, allocator);
        // Another material in between: the next list is a new one.
        between = run.Acquire(0);
        lists[2] = run.AcquireSingle(FakeMaterialSource::kKnownMaterial, allocator);
        lists[3] = run.AcquireSingle(FakeMaterialSource::kKnownMaterial, allocator);
        lists[4] = run.AcquireSingle(0, allocator);
    }
    for (RenderNodeMaterial* list : lists)
        ASSERT_NE(list, nullptr);
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_NE(lists[1], lists[2]);
    EXPECT_EQ(lists[2], lists[3]);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(lists[i]->data, source.known) << i;
        EXPECT_EQ(lists[i]->customRenderQueue, FakeMaterialSource::kKnownRenderQueue) << i;
    }
    EXPECT_EQ(lists[4]->data, source.fallback);
    EXPECT_EQ(lists[4]->customRenderQueue, -1);
    // One reference per node that was handed a list.
    EXPECT_EQ(source.known->GetRefCount(), knownReferences + 4);
    EXPECT_EQ(source.fallback->GetRefCount(), fallbackReferences + 2);
    for (RenderNodeMaterial* list : lists)
        list->data->Release();
    between.data->Release();
    EXPECT_EQ(source.known->GetRefCount(), knownReferences);
    EXPECT_EQ(source.fallback->GetRefCount(), fallbackReferences);
}
} // namespace RenderNodeMaterialsTests
