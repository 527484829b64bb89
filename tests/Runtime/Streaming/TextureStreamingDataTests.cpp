// The streaming records: array growth, texture records with their mip memory
// and reuse, entry blocks recycled by size, compaction, swap removal of
// renderer records, copy-on-write against a job's snapshot, and the results'
// slices.
#include <gtest/gtest.h>
#include <cfloat>
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Streaming/TextureStreamingData.h"
#include "Runtime/Streaming/TextureStreamingResults.h"

namespace TextureStreamingDataTests
{
// Holds one reference and lets go of whichever object it ends with.
template <class T>
struct Held
{
    T* object;
    // The destructor reads the pointer at the end of the scope, so object must never be left null.
    ~Held() { object->Release(); }
    T* operator->() { return object; }
};

RendererTextureEntry Entry(int32_t texture, float density)
{
    return RendererTextureEntry{texture, density};
}

TEST(TextureStreamingData, ArraysGrowByTheStreamingRule)
{
    // An empty array gets at least 100 slots and one of 100 grows to at least 200, so small
    // requests do not reallocate each time. A request beyond that step is taken exactly, as 250
    // is.
    struct Case
    {
        uint64_t request, capacity, expected;
    } cases[] = {{1, 0, 100}, {99, 0, 100}, {101, 100, 200}, {150, 100, 200}, {199, 100, 200}, {200, 100, 200}, {250, 100, 250}, {1000, 100, 1000}};
    for (const Case& c : cases)
        EXPECT_EQ(StreamingArrayCapacity(c.request, c.capacity), c.expected) << c.request << " from " << c.capacity;

    Held<TextureStreamingData> data{TextureStreamingData::Create(kMemTextureStreaming)};
    data->AddTexture(4, 4, kTexFormatRGBA32, kStreamingNoForcedMip, 0, 0);
    EXPECT_EQ(data->GetTextureCapacity(), 100u);
    // With the one added above this makes 101 textures, the first count that no longer fits into
    // 100 slots.
    for (int32_t i = 1; i < 101; ++i)
        data->AddTexture(4, 4, kTexFormatRGBA32, kStreamingNoForcedMip, 0, 0);
    EXPECT_EQ(data->GetTextureCapacity(), 200u);
}

TEST(TextureStreamingData, ATextureRecordHoldsItsClampedPriorityMipsAndTheBytesOfItsLevelsUpToEight)
{
    Held<TextureStreamingData> data{TextureStreamingData::Create(kMemTextureStreaming)};
    struct Case
    {
        // Priorities are stored in a signed byte and clamped, not wrapped: 300 becomes 127, where
        // plain truncation would give 44.
        int32_t priority;
        int8_t stored;
    } cases[] = {{-200, -128}, {-128, -128}, {5, 5}, {127, 127}, {300, 127}};
    for (const Case& c : cases)
    {
        // The last argument sets both the requested and the loaded mip, so a new record has no
        // load in flight.
        const int32_t index = data->AddTexture(1024, 512, kTexFormatRGBA32, 3, c.priority, 2);
        const TextureStreamingRecord& record = data->GetTexture(index);
        EXPECT_EQ(record.priority, c.stored) << c.priority;
        EXPECT_EQ(record.texelCount, 1024.0f * 512.0f);
        EXPECT_EQ(record.forcedMip, 3);
        EXPECT_EQ(record.GetRequestedMip(), 2);
        EXPECT_EQ(record.GetLoadedMip(), 2);
        EXPECT_FALSE(record.IsReferenced());
    }
    // Levels 0..8 of 1024 × 512: 1024×512, 512×256, ... 4×2; levels past 8 count nothing.
    const TextureStreamingRecord& record = data->GetTexture(0);
    int64_t expected = 0;
    // MipMemory(level) covers that level and all smaller ones down to 8, so the sum is built from
    // the small end. Level 8 is 4 × 2 × 4 = 32 bytes, and level 7 adds 8 × 4 × 4 = 128 for a total
    // of 160.
    for (int32_t level = 8; level >= 0; --level)
    {
        expected += int64_t(std::max(1, 1024 >> level)) * std::max(1, 512 >> level) * 4;
        EXPECT_EQ(record.MipMemory(level), expected) << level;
    }
    // Levels past 8 must give 0 and not read beyond the table, even for the largest signed byte
    // value.
    EXPECT_EQ(record.MipMemory(9), 0);
    EXPECT_EQ(record.MipMemory(127), 0);
    // A float texture of the largest size passes what 32 bits hold.
    const int32_t large = data->AddTexture(16384, 16384, kTexFormatRGBAFloat, kStreamingNoForcedMip, 0, 0);
    // Level 0 alone takes 4294967296 bytes, exactly 2^32, and the smaller levels push the sum
    // above it. A 32-bit sum would have wrapped.
    EXPECT_GT(data->GetTexture(large).MipMemory(0), int64_t(16384) * 16384 * 16);
}

TEST(TextureStreamingData, FreedTextureRecordsAreInvalidAndReusedLastFreedFirst)
{
    Held<TextureStreamingData> data{TextureStreamingData::Create(kMemTextureStreaming)};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(data->AddTexture(8, 8, kTexFormatRGBA32, kStreamingNoForcedMip, 0, 0), i);
    data->UpdateValidFlags();
    data->RemoveTexture(1);
    data->RemoveTexture(3);
    // Freeing a record twice or freeing an index out of range does nothing. If the second call
    // counted, index 3 would be on the free list twice and could be handed to two textures.
    data->RemoveTexture(3);
    data->RemoveTexture(17);
    EXPECT_FALSE(data->GetTexture(1).IsValid());
    // Removal shows in the valid flags at once, whereas an added record has to wait for
    // UpdateValidFlags. The job can therefore miss a new texture for a while but does not use a
    // freed one.
    EXPECT_FALSE(data->IsTextureValid(3));
    EXPECT_TRUE(data->IsTextureValid(2));
    EXPECT_EQ(data->GetLiveTextureCount(), 2);
    EXPECT_EQ(data->GetFreeTextureCount(), 2);
    // The free list works as a stack: 3 was freed last and comes back first, then 1. Once it is
    // empty, the next texture is appended as 4.
    EXPECT_EQ(data->AddTexture(8, 8, kTexFormatRGBA32, kStreamingNoForcedMip, 0, 0), 3);
    EXPECT_EQ(data->AddTexture(8, 8, kTexFormatRGBA32, kStreamingNoForcedMip, 0, 0), 1);
    EXPECT_EQ(data->AddTexture(8, 8, kTexFormatRGBA32, kStreamingNoForcedMip, 0, 0), 4);
    EXPECT_EQ(data->GetTextureCount(), 5);
    EXPECT_FALSE(data->IsTextureValid(4)) << "a new record is valid for the job once the flags are refreshed";
    data->UpdateValidFlags();
    EXPECT_TRUE(data->IsTextureValid(4));
}

TEST(TextureStreamingData, EntryBlocksBelowThirtyTwoAreReusedBySizeAndLargerOnesOnlyCounted)
{
    Held<TextureStreamingData> data{TextureStreamingData::Create(kMemTextureStreaming)};
    for (int32_t i = 0; i < 4; ++i)
        data->AddRenderer();
    const RendererTextureEntry three[3] = {Entry(0, 1), Entry(1, 2), Entry(2, 3)};
    data->AllocateRendererEntries(0, 3, three);
    // Without source entries the call only reserves the block.
    data->AllocateRendererEntries(1, 40);
    EXPECT_EQ(data->GetRenderer(0).entryStart, 0);
    EXPECT_EQ(data->GetRenderer(1).entryStart, 3);
    EXPECT_EQ(data->GetRenderer(0).GetEntryCount(), 3u);
    EXPECT_EQ(data->GetEntries(data->GetRenderer(0))[2].uvDensity, 3.0f);
    // Releasing resets the renderer's start to -1 and its count to 0, while the 3 + 40 entries
    // stay in the array and are counted as freed.
    data->ReleaseRendererEntries(0);
    data->ReleaseRendererEntries(1);
    EXPECT_EQ(data->GetRenderer(0).entryStart, -1);
    EXPECT_EQ(data->GetRenderer(0).GetEntryCount(), 0u);
    EXPECT_EQ(data->GetFreedEntryCount(), 43u);

    // Blocks are reused only for an equal count. The 2-entry request does not split the freed
    // block of 3 and is appended at 43. The 3-entry request gets the old block at 0. The 40-entry
    // request is appended at 45, although a freed block of that size exists.
    struct Case
    {
        int32_t renderer;
        uint32_t count;
        int32_t start;
    } cases[] = {{2, 2, 43}, {2 + 1, 3, 0}, {0, 40, 45}};
    for (const Case& c : cases)
    {
        data->AllocateRendererEntries(c.renderer, c.count);
        EXPECT_EQ(data->GetRenderer(c.renderer).entryStart, c.start) << c.count;
    }
    EXPECT_EQ(data->GetFreedEntryCount(), 40u) << "the 40-entry block stays freed, the 3-entry block came back";
    // The entries in use are 2 + 3 + 40. The abandoned 40-entry block can only be won back by
    // compaction.
    EXPECT_EQ(data->GetUsedEntryCount(), 45u);
}

TEST(TextureStreamingData, CompactionPacksEveryRenderersEntriesIntoAFreshArray)
{
    Held<TextureStreamingData> data{TextureStreamingData::Create(kMemTextureStreaming)};
    for (int32_t i = 0; i < 3; ++i)
    {
        data->AddRenderer();
        data->AddTexture(8, 8, kTexFormatRGBA32, kStreamingNoForcedMip, 0, 0);
    }
    const RendererTextureEntry block[8] = {Entry(0, 1), Entry(1, 2), Entry(2, 3), Entry(0, 4), Entry(1, 5), Entry(2, 6), Entry(0, 7), Entry(1, 8)};
    // The blocks start at 0, 8 and 9, so releasing the first leaves a gap in front of the two live
    // ones.
    data->AllocateRendererEntries(0, 8, block);
    data->AllocateRendererEntries(1, 1, block + 2);
    data->AllocateRendererEntries(2, 2, block + 5);
    data->ReleaseRendererEntries(0);
    // 8 freed of 11 stored.
    struct Case
    {
        // 8 / 11 is about 0.727, so the limit lies between the last two rows.
        float fraction;
        bool needed;
    } cases[] = {{0.1f, true}, {0.2f, true}, {0.72f, true}, {0.73f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(data->NeedsCompaction(c.fraction), c.needed) << c.fraction;

    // The clone is a separate object with its own reference, and the original keeps its gap.
    // Blocks are laid out in renderer order, so renderer 1 moves from 8 to 0 and renderer 2 from 9
    // to 1.
    Held<TextureStreamingData> compact{data->CompactClone()};
    EXPECT_EQ(compact->GetEntryStorageSize(), 3u);
    EXPECT_EQ(compact->GetFreedEntryCount(), 0u);
    // Even a fraction of 0 must not ask for compaction when nothing is freed, or a fresh clone
    // would be compacted again and again.
    EXPECT_FALSE(compact->NeedsCompaction(0.0f));
    EXPECT_EQ(compact->GetRenderer(0).entryStart, -1);
    EXPECT_EQ(compact->GetRenderer(1).entryStart, 0);
    EXPECT_EQ(compact->GetRenderer(2).entryStart, 1);
    EXPECT_EQ(compact->GetEntries(compact->GetRenderer(1))[0].uvDensity, 3.0f);
    EXPECT_EQ(compact->GetEntries(compact->GetRenderer(2))[1].uvDensity, 7.0f);
    EXPECT_EQ(compact->GetTextureCount(), 3);
    // A new small block appends: the free lists start empty.
    compact->AllocateRendererEntries(0, 8);
    // The size-8 block freed in the original no longer exists in the clone. Had its free list been
    // copied, this request would have been given a start that overlaps live entries.
    EXPECT_EQ(compact->GetRenderer(0).entryStart, 3);
}

TEST(TextureStreamingData, RemovingARendererMovesTheLastRecordIntoItsPlace)
{
    Held<TextureStreamingData> data{TextureStreamingData::Create(kMemTextureStreaming)};
    for (int32_t i = 0; i < 3; ++i)
    {
        data->AddRenderer();
        data->GetRenderer(i).areaScale = float(i + 1);
    }
    const RendererTextureEntry one = Entry(0, 5);
    data->AllocateRendererEntries(2, 1, &one);
    // The last renderer, with scale 3, takes index 0 and brings its entry block along; renderer 1
    // stays where it is. Whoever keeps renderer indices has to change the moved one from 2 to 0.
    data->RemoveRenderer(0);
    ASSERT_EQ(data->GetRendererCount(), 2);
    EXPECT_EQ(data->GetRenderer(0).areaScale, 3.0f);
    EXPECT_EQ(data->GetEntries(data->GetRenderer(0))[0].uvDensity, 5.0f);
    EXPECT_EQ(data->GetRenderer(1).areaScale, 2.0f);
    // Index 1 is now the last record, so nothing moves and the count just shrinks.
    data->RemoveRenderer(1);
    EXPECT_EQ(data->GetRendererCount(), 1);
    EXPECT_EQ(data->GetRenderer(0).areaScale, 3.0f);
}

TEST(TextureStreamingData, AChangeWhileAJobHoldsTheSnapshotClonesItAndLeavesTheJobsViewAlone)
{
    TextureStreamingData* data = TextureStreamingData::Create(kMemTextureStreaming);
    data->AddTexture(64, 64, kTexFormatRGBA32, kStreamingNoForcedMip, 0, 0);
    data->AddRenderer();
    EXPECT_EQ(data->MakeUnique(), data) << "sole holder: changed in place";

    // The extra reference stands for a running job. MakeUnique sees a count above 1, returns a
    // clone and drops the caller's reference to the old object, so the old pointer belongs to the
    // job alone.
    data->Retain();
    TextureStreamingData* snapshot = data;
    data = data->MakeUnique();
    ASSERT_NE(data, snapshot);
    EXPECT_EQ(snapshot->GetRefCount(), 1) << "the manager let go of the snapshot";
    // One record is freed and one added in the clone, so the checks below would notice if either
    // array were still shared with the snapshot.
    data->RemoveTexture(0);
    data->AddRenderer();
    EXPECT_TRUE(snapshot->GetTexture(0).IsValid());
    EXPECT_EQ(snapshot->GetRendererCount(), 1);
    EXPECT_EQ(data->GetRendererCount(), 2);
    // After the split the two objects have independent counts, and each needs its own release.
    snapshot->Release();
    data->Release();
}

TEST(TextureStreamingResults, SlicesFollowTheRendererCountAndNewEntriesStartUnmeasuredAtTheMaximumMip)
{
    Held<TextureStreamingResults> results{TextureStreamingResults::Create(kMemTextureStreaming)};
    results->SetMipRange(0, 4);
    // The slice count is the renderer count divided by the renderers per frame, rounded up, and at
    // least 1 even without renderers. 1300 / 512 is about 2.54 and gives 3.
    struct Case
    {
        int32_t renderers;
        int32_t perFrame;
        int32_t slices;
    } cases[] = {{0, 512, 1}, {1, 512, 1}, {512, 512, 1}, {513, 512, 2}, {1300, 512, 3}, {1300, 100, 13}, {1300, 2000, 1}};
    for (const Case& c : cases)
    {
        results->SetRenderersPerFrame(c.perFrame);
        results->Resize(5, c.renderers);
        EXPECT_EQ(results->GetSliceCount(), c.slices) << c.renderers << " / " << c.perFrame;
    }
    results->SetRenderersPerFrame(0);
    EXPECT_EQ(results->GetRenderersPerFrame(), 2000) << "a count of 0 is ignored";

    results->SetRenderersPerFrame(512);
    results->Resize(2, 1300);
    // Values unlike the initial ones are written here, so that the next Resize shows whether it
    // keeps old entries or resets them.
    results->GetSlice(0)[0] = StreamingSliceEntry{4.0f, 1};
    results->GetResults()[0].desiredMip = 0;
    results->Resize(3, 1300);
    EXPECT_EQ(results->GetSlice(0)[0].metric, 4.0f) << "existing entries are kept";
    // Every slice grows with the texture count, not just the current one. A new entry starts at
    // FLT_MAX and the maximum mip, so it cannot win a merge before its renderers are measured.
    EXPECT_EQ(results->GetSlice(2)[2].metric, FLT_MAX);
    EXPECT_EQ(results->GetSlice(2)[2].mip, 4);
    EXPECT_EQ(results->GetResults()[0].desiredMip, 0);
    EXPECT_EQ(results->GetResults()[2].desiredMip, 4);
    EXPECT_EQ(results->GetResults()[2].budgetMip, 4);
    EXPECT_EQ(results->GetSortOrder().size(), 3u);
    results->SetRenderersPerFrame(1300);
    EXPECT_EQ(results->GetSliceCount(), 1);
    // Changing the renderers per frame rebuilds the slices at once from the known renderer count,
    // without another Resize: 1300 / 256 is about 5.08 and gives 6. The added slices have an entry
    // for each of the 3 textures and start at the maximum mip.
    results->SetRenderersPerFrame(256);
    EXPECT_EQ(results->GetSliceCount(), 6);
    EXPECT_EQ(results->GetSlice(5).size(), 3u);
    EXPECT_EQ(results->GetSlice(5)[1].mip, 4);
}

TEST(TextureStreamingResults, ATightCopyReplacesSparseResults)
{
    Held<TextureStreamingResults> results{TextureStreamingResults::Create(kMemTextureStreaming)};
    results->Resize(10, 1);
    results->SetLoadListCapacity(2);
    // The growth rule rounds 10 textures up to 100 slots, leaving 90 unused, which is far beyond
    // the fraction of 0.1.
    EXPECT_EQ(results->GetResultCapacity(), 100u);
    EXPECT_TRUE(results->IsSparse(0.1f));
    Held<TextureStreamingResults> tight{results->CompactClone()};
    EXPECT_EQ(tight->GetResultCapacity(), 10u);
    // With capacity equal to the count there is no unused slot, so even the strictest fraction
    // finds nothing to tighten and the copy is not repeated.
    EXPECT_FALSE(tight->IsSparse(0.0f));
    EXPECT_EQ(tight->GetTextureCount(), 10);
    // The copy also keeps the load list's capacity and the slices, so a job can use it without
    // another Resize.
    EXPECT_EQ(tight->GetLoadList().size(), 2u);
    EXPECT_EQ(tight->GetSliceCount(), 1);
    EXPECT_EQ(tight->GetSlice(0).size(), 10u);
}
} // namespace TextureStreamingDataTests
