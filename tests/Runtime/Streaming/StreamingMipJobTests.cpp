// The streaming job over hand-built records: the desired-mip formula and its
// faults, the initial and merged mips, the budget's reduction and keeping of
// loaded mips, the load list, and the same job on a worker.
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <vector>
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Streaming/StreamingMipJob.h"
#include "Runtime/Streaming/TextureStreamingData.h"
#include "Runtime/Streaming/TextureStreamingResults.h"

namespace StreamingMipJobTests
{
// The defaults describe the camera the formula test works out by hand: 60 degrees, 1080 pixels
// high, square and unbiased.
StreamingCameraParams CameraAt(const Vector3f& position, float fov = 60.0f, int32_t height = 1080, float aspect = 1.0f, float bias = 0.0f)
{
    StreamingCameraParams camera{};
    camera.position = position;
    camera.fieldOfView = fov;
    camera.pixelHeight = height;
    camera.aspect = aspect;
    camera.mipBias = bias;
    return camera;
}

// Records, results and the job's inputs; one camera at the origin unless changed.
class StreamingJobScene
{
public:
    // The scene owns one reference to each object for its whole life. The references the job
    // consumes are added separately in Prepare.
    StreamingJobScene()
    {
        data = TextureStreamingData::Create(kMemTextureStreaming);
        results = TextureStreamingResults::Create(kMemTextureStreaming);
        job.cameras.push_back(CameraAt(Vector3f(0, 0, 0)));
    }
    ~StreamingJobScene()
    {
        data->Release();
        results->Release();
    }
    StreamingJobScene(const StreamingJobScene&) = delete;
    StreamingJobScene& operator=(const StreamingJobScene&) = delete;

    // By default the texture counts as loaded at full detail. This matters to the budget tests,
    // where the job may keep a loaded mip that is finer than the desired one if memory allows.
    int32_t AddTexture(int32_t size, int32_t priority = 0, uint8_t forced = kStreamingNoForcedMip, uint8_t loaded = 0)
    {
        return data->AddTexture(size, size, kTexFormatRGBA32, forced, priority, loaded);
    }
    // A renderer at distance z on the axis (a unit box; 0 puts the camera inside).
    int32_t AddRenderer(float z, const std::vector<RendererTextureEntry>& entries)
    {
        // The record reference is filled in before the entries are allocated and not touched
        // afterwards.
        const int32_t index = data->AddRenderer();
        RendererStreamingRecord& record = data->GetRenderer(index);
        record.worldBounds = AABB(Vector3f(0, 0, z), Vector3f(1, 1, 1));
        record.areaScale = 1.0f;
        data->AllocateRendererEntries(index, uint32_t(entries.size()), entries.data());
        // A texture named by an entry is marked as referenced. One that no renderer names stays
        // unreferenced, which is how the tests express an unused texture.
        for (const RendererTextureEntry& entry : entries)
            data->GetTexture(entry.textureIndex).SetReferenced(true);
        return index;
    }
    // Can be called once per frame, since each call takes new references and hands them to the
    // job.
    void Prepare(uint8_t minMip, uint8_t maxMip, uint64_t budget, int32_t loadCapacity = 16)
    {
        // Records added since the last refresh are invalid for the job until this call, so it has
        // to come before every run.
        data->UpdateValidFlags();
        // The range must be set before Resize, because new result and slice entries start at the
        // maximum mip of the range in force.
        results->SetMipRange(minMip, maxMip);
        results->Resize(data->GetTextureCount(), data->GetRendererCount());
        results->SetLoadListCapacity(loadCapacity);
        job.minMip = minMip;
        job.maxMip = maxMip;
        job.memoryBudget = budget;
        // The job releases one reference to each object and clears its pointers when it ends.
        // Without these two calls it would give away the scene's own references.
        data->Retain();
        results->Retain();
        job.data = data;
        job.results = results;
    }
    // The default budget is the largest signed 64-bit value, so nothing is reduced unless a test
    // sets a budget, and signed arithmetic on it still fits.
    void Run(uint8_t minMip, uint8_t maxMip, uint64_t budget = UINT64_MAX / 2, int32_t loadCapacity = 16)
    {
        Prepare(minMip, maxMip, budget, loadCapacity);
        StreamingMipJob(&job);
    }
    const TextureMipResult& Result(int32_t i) const { return results->GetResults()[i]; }
    std::vector<int32_t> LoadList() const
    {
        // The stored list is as long as its capacity, so only the first GetLoadListCount entries
        // are meaningful.
        return std::vector<int32_t>(results->GetLoadList().begin(), results->GetLoadList().begin() + results->GetLoadListCount());
    }
    std::vector<int32_t> BudgetMips() const
    {
        std::vector<int32_t> mips;
        for (const TextureMipResult& result : results->GetResults())
            mips.push_back(result.budgetMip);
        return mips;
    }

    TextureStreamingData* data;
    TextureStreamingResults* results;
    StreamingMipJobData job;
};

// Entries so dense that every distance wants full detail.
constexpr float kDense = 1e9f;

TEST(StreamingMipJob, TheDesiredMipFormulaAndItsFaults)
{
    const StreamingCameraValues hd = MakeStreamingCameraValues(CameraAt(Vector3f(0, 0, 0)));
    // (1080 / 2 / tan 30°)² = 874800.
    EXPECT_NEAR(hd.pixelScale, 874800.0f, 1.0f);
    // A wide aspect scales the value up in proportion, but one below 1 counts as 1: aspect 2
    // doubles the scale and 0.5 leaves it unchanged.
    EXPECT_NEAR(MakeStreamingCameraValues(CameraAt(Vector3f(0, 0, 0), 60.0f, 1080, 2.0f)).pixelScale, 2.0f * 874800.0f, 2.0f);
    EXPECT_NEAR(MakeStreamingCameraValues(CameraAt(Vector3f(0, 0, 0), 60.0f, 1080, 0.5f)).pixelScale, 874800.0f, 1.0f);
    const StreamingCameraValues biased = MakeStreamingCameraValues(CameraAt(Vector3f(0, 0, 0), 60.0f, 1080, 1.0f, 1.0f));
    // These three cameras have no usable projection: no pixels, a view whose half angle is 90
    // degrees, and a NaN angle. Each must lead to the maximum mip and not to an undefined float
    // conversion.
    const StreamingCameraValues noPixels = MakeStreamingCameraValues(CameraAt(Vector3f(0, 0, 0), 60.0f, 0));
    const StreamingCameraValues halfTurn = MakeStreamingCameraValues(CameraAt(Vector3f(0, 0, 0), 180.0f));
    const StreamingCameraValues nanView = MakeStreamingCameraValues(CameraAt(Vector3f(0, 0, 0), NAN));
    const float texels = 1024.0f * 1024.0f;
    struct Case
    {
        const char* what;
        // This enters the formula without being squared, while pixelScale is a squared pixel
        // length, so it is a squared distance: 100 stands for 10 units.
        float distance;
        float density;
        const StreamingCameraValues* camera;
        uint8_t minMip, maxMip, expected;
    } cases[] = {
        // ½·log2(100 · 1048576 / 874800) = 3.45.
        {"hand-computed", 100.0f, 1.0f, &hd, 0, 10, 3},
        {"mip bias", 100.0f, 1.0f, &biased, 0, 10, 4},
        {"clamped to the maximum", 100.0f, 1.0f, &hd, 0, 2, 2},
        {"density below 1e-6 counts 1", 100.0f, 1e-7f, &hd, 0, 10, 3},
        {"density 4 is one level", 100.0f, 4.0f, &hd, 0, 10, 2},
        {"inside the bounds", 0.0f, 1.0f, &hd, 0, 10, 0},
        {"inside, raised to the minimum", 0.0f, 1.0f, &hd, 2, 10, 2},
        {"negative levels clamp to the minimum", 1e-3f, 1.0f, &hd, 1, 10, 1},
        {"no pixels: the maximum", 100.0f, 1.0f, &noPixels, 0, 6, 6},
        {"a 180° view: the maximum", 100.0f, 1.0f, &halfTurn, 0, 6, 6},
        {"a NaN view: the maximum", 100.0f, 1.0f, &nanView, 0, 6, 6},
        {"infinitely far: the maximum", INFINITY, 1.0f, &hd, 0, 5, 5},
    };
    // The level is rounded down after the bias is added: 3.45 gives 3, and with a bias of 1 the
    // 4.45 gives 4. A density of 4 divides the ratio by 4, which takes exactly one level off and
    // leaves 2.45, so 2.
    for (const Case& c : cases)
        EXPECT_EQ(ComputeDesiredMip(c.distance, texels, c.density, *c.camera, c.minMip, c.maxMip), c.expected) << c.what;
}

TEST(StreamingMipJob, SortKeysPutHigherPrioritiesFirstThenNearerUses)
{
    // The top byte is 127 minus the priority, so priority 127 gives 0, 0 gives 127 and -128 gives
    // 255. The low 24 bits hold the metric, cut to an integer (5.5 becomes 5) and capped at
    // 16777215 so that it cannot spill into the priority. NaN counts as the farthest use. Smaller
    // keys sort first.
    struct Case
    {
        int8_t priority;
        float metric;
        uint32_t key;
    } cases[] = {{0, 0.0f, 127u << 24}, {127, 5.5f, 5u}, {-128, FLT_MAX, (255u << 24) | 16777215u}, {0, 1e9f, (127u << 24) | 16777215u},
                 {0, NAN, (127u << 24) | 16777215u}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeStreamingSortKey(c.priority, c.metric), c.key) << int(c.priority) << " " << c.metric;
}

TEST(StreamingMipJob, MipsOfUnusedFarForcedAndSurroundingUses)
{
    struct Case
    {
        const char* what;
        // A forced mip is still clamped to the range, which is why 3 in 0..2 gives 2, but it
        // overrides whatever the distance asks for.
        uint8_t minMip, maxMip, forced;
        // -1: no renderer uses the texture.
        float distance;
        uint8_t expected;
    } cases[] = {
        {"unused: the minimum mip", 1, 3, kStreamingNoForcedMip, -1.0f, 1},
        {"used only far away: the maximum reduction", 1, 3, kStreamingNoForcedMip, 1e5f, 3},
        {"forced 3 in 0..2", 0, 2, 3, 1e5f, 2},
        {"forced 3 in 0..2, unused", 0, 2, 3, -1.0f, 2},
        {"forced 1 wins over distance", 0, 4, 1, 1e5f, 1},
        {"camera inside the bounds", 0, 5, kStreamingNoForcedMip, 0.0f, 0},
        {"inside, at the master limit", 2, 5, kStreamingNoForcedMip, 0.0f, 2},
    };
    for (const Case& c : cases)
    {
        StreamingJobScene scene;
        const int32_t texture = scene.AddTexture(1024, 0, c.forced);
        // For an unused texture a renderer without entries is added, so the job still has a
        // renderer to walk while the texture stays unreferenced.
        if (c.distance >= 0.0f)
            scene.AddRenderer(c.distance, {RendererTextureEntry{texture, 1.0f}});
        else
            scene.AddRenderer(0.0f, {});
        scene.Run(c.minMip, c.maxMip);
        EXPECT_EQ(scene.Result(texture).desiredMip, c.expected) << c.what;
        // The metric must be FLT_MAX for a texture that is forced or that no renderer uses, which
        // makes it sort behind measured textures of the same priority.
        EXPECT_EQ(scene.Result(texture).metric, c.forced != kStreamingNoForcedMip || c.distance < 0.0f ? FLT_MAX : scene.Result(texture).metric)
            << c.what;
    }
}

TEST(StreamingMipJob, EachJobRewritesOnlyItsSliceAndTheMergeTakesTheNearestOfAll)
{
    StreamingJobScene scene;
    const int32_t texture = scene.AddTexture(1024);
    scene.AddRenderer(1e5f, {RendererTextureEntry{texture, 1.0f}});
    scene.AddRenderer(0.0f, {RendererTextureEntry{texture, 1.0f}});
    // One renderer per frame splits the two renderers into two slices: slice 0 holds the far one
    // and slice 1 the one around the camera. Resize inside Run then creates storage for both.
    scene.results->SetRenderersPerFrame(1);
    scene.job.slice = 1;
    scene.Run(0, 6);
    // Slice 0 has not been measured yet and still holds the maximum mip 6, so the merge of 6 and 0
    // gives 0.
    EXPECT_EQ(scene.Result(texture).desiredMip, 0) << "slice 1 holds the renderer around the camera";
    scene.job.slice = 0;
    scene.Run(0, 6);
    EXPECT_EQ(scene.Result(texture).desiredMip, 0) << "slice 1 keeps its value from the last frame";
    // The far renderer alone asks for the maximum, so the merged 0 above can only come from slice
    // 1, which this run did not touch.
    EXPECT_EQ(scene.results->GetSlice(0)[texture].mip, 6);
    EXPECT_EQ(scene.Result(texture).metric, 0.0f);
}

TEST(StreamingMipJob, ReductionTakesOneLevelPerPassLeastImportantFirst)
{
    // Three 256² textures used by renderers at 10, 20 and 40, all wanting mip 0.
    const int64_t full = 4 * (65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1);
    // A full chain is 349524 bytes. The first level dropped from a texture saves 262144 bytes and
    // the second 65536. One drop covers a deficit of 100000 and two cover 300000. Three save
    // 786432, which falls short of 800000, so the second pass takes another level off the farthest
    // texture.
    struct Case
    {
        const char* what;
        int32_t farPriority;
        int64_t deficit;
        std::vector<int32_t> mips;
    } cases[] = {
        {"one level off the farthest", 0, 100000, {0, 0, 1}},
        {"then off the middle one", 0, 300000, {0, 1, 1}},
        {"a second pass starts again from the farthest", 0, 800000, {1, 1, 2}},
        {"a higher priority is passed over first", 1, 100000, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        StreamingJobScene scene;
        const int32_t nearTexture = scene.AddTexture(256);
        const int32_t middleTexture = scene.AddTexture(256);
        const int32_t farTexture = scene.AddTexture(256, c.farPriority);
        scene.AddRenderer(10.0f, {RendererTextureEntry{nearTexture, kDense}});
        scene.AddRenderer(20.0f, {RendererTextureEntry{middleTexture, kDense}});
        scene.AddRenderer(40.0f, {RendererTextureEntry{farTexture, kDense}});
        // The textures count as loaded at mip 0, but the job cannot restore that here. In the
        // first case the slack after the drop is 262144 - 100000 = 162144 bytes, less than the
        // 262144 needed to bring the level back.
        scene.Run(0, 8, uint64_t(3 * full - c.deficit));
        EXPECT_EQ(scene.BudgetMips(), c.mips) << c.what;
        // Reduction changes only budgetMip. The desired mip still records what the cameras asked
        // for, so the desired figure below stays at three full chains.
        EXPECT_EQ(scene.Result(nearTexture).desiredMip, 0) << c.what;
        EXPECT_LE(scene.job.figures.afterBudget, uint64_t(3 * full - c.deficit)) << c.what;
        EXPECT_EQ(scene.job.figures.desired, uint64_t(3 * full)) << c.what;
        EXPECT_EQ(scene.job.figures.full, uint64_t(3 * full)) << c.what;
    }
}

// A budget of one byte can never be met, so these cases show that the reduction loop ends at its
// limits. With a maximum of 3 it stops there; with 12 it stops at 8, although a 2048 texture has
// smaller levels.
TEST(StreamingMipJob, ReductionStopsAtMipEightOrTheMaximumEvenOverBudget)
{
    struct Case
    {
        uint8_t maxMip;
        int32_t expected;
    } cases[] = {{3, 3}, {8, 8}, {12, 8}};
    for (const Case& c : cases)
    {
        StreamingJobScene scene;
        scene.job.nonStreamingMemory = 1000;
        // Each texture has a different priority, yet all end at the same mip: priority decides the
        // order of reduction and protects nothing once the budget is this small.
        for (int32_t i = 0; i < 3; ++i)
            scene.AddRenderer(float(10 * (i + 1)), {RendererTextureEntry{scene.AddTexture(2048, i), kDense}});
        scene.Run(0, c.maxMip, 1);
        EXPECT_EQ(scene.BudgetMips(), std::vector<int32_t>(3, c.expected)) << int(c.maxMip);
        EXPECT_GT(scene.job.figures.afterBudget, 1u);
        // Memory outside streaming is passed through to its own figure.
        EXPECT_EQ(scene.job.figures.nonStreaming, 1000u);
    }
}

TEST(StreamingMipJob, EqualPrioritiesSortNearerFirst)
{
    // The textures are added in an order that differs from the expected one, so leaving the
    // indices unsorted would fail. Priority 5 puts the most distant texture first, and the unused
    // one comes last because its metric is FLT_MAX.
    StreamingJobScene scene;
    const int32_t farTexture = scene.AddTexture(256);
    const int32_t nearTexture = scene.AddTexture(256);
    const int32_t unusedTexture = scene.AddTexture(256);
    const int32_t importantTexture = scene.AddTexture(256, 5);
    scene.AddRenderer(50.0f, {RendererTextureEntry{farTexture, kDense}});
    scene.AddRenderer(5.0f, {RendererTextureEntry{nearTexture, kDense}});
    scene.AddRenderer(500.0f, {RendererTextureEntry{importantTexture, kDense}});
    scene.Run(0, 8);
    const dynamic_array<int32_t>& order = scene.results->GetSortOrder();
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.end()), (std::vector<int32_t>{importantTexture, nearTexture, farTexture, unusedTexture}));
}

TEST(StreamingMipJob, LoadedMipsAreKeptWhileMemoryAllowsMostImportantFirst)
{
    // Two textures loaded at full detail, now wanted only far away (mip 3).
    const int64_t full = 4 * (65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1);
    const int64_t atThree = 4 * (1024 + 256 + 64 + 16 + 4 + 1);
    // One texture takes 349524 bytes at mip 0 and 5460 at mip 3. With room for both only at mip 3,
    // neither keeps its loaded detail. With room for one full chain the first keeps mip 0, and
    // with room for two both do.
    struct Case
    {
        int64_t budget;
        std::vector<int32_t> mips;
    } cases[] = {{2 * atThree, {3, 3}}, {full + atThree, {0, 3}}, {2 * full, {0, 0}}};
    for (const Case& c : cases)
    {
        StreamingJobScene scene;
        const int32_t nearer = scene.AddTexture(256);
        const int32_t farther = scene.AddTexture(256);
        scene.AddRenderer(1e4f, {RendererTextureEntry{nearer, 1.0f}});
        scene.AddRenderer(2e4f, {RendererTextureEntry{farther, 1.0f}});
        scene.Run(0, 3, uint64_t(c.budget));
        // The desired mip stays at 3 in every case, so a finer budgetMip can only come from
        // keeping what is already loaded.
        EXPECT_EQ(scene.Result(nearer).desiredMip, 3);
        EXPECT_EQ(scene.BudgetMips(), c.mips) << c.budget;
    }
}

TEST(StreamingMipJob, TheLoadListAlternatesLoadsAndDropsByFreeMemory)
{
    const int64_t full = 4 * (65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1);
    const int64_t atThree = 4 * (1024 + 256 + 64 + 16 + 4 + 1);
    const int64_t loaded = 2 * full + 2 * atThree;
    const int64_t step = full - atThree;
    // Going between mip 3 and mip 0 costs or frees one step of 344064 bytes. With half a step
    // free, dropping 3 leaves one and a half steps, loading 0 brings it back to half, and dropping
    // 2 then makes room for loading 1. Drops start with the least important texture and loads with
    // the most important.
    struct Case
    {
        const char* what;
        int64_t free;
        int32_t capacity;
        std::vector<int32_t> list;
    } cases[] = {
        {"too little free memory: a drop before each load", step / 2, 16, {3, 0, 2, 1}},
        {"two I/O requests hold two entries", step / 2, 2, {3, 0}},
        {"room for both loads: no drops", 2 * step, 16, {0, 1}},
        {"no I/O requests", step / 2, 0, {}},
    };
    for (const Case& c : cases)
    {
        StreamingJobScene scene;
        // 0 and 1 are loaded at mip 3 and wanted at 0; 2 and 3 loaded at 0 and wanted at 3.
        const int32_t wanted0 = scene.AddTexture(256, 0, kStreamingNoForcedMip, 3);
        const int32_t wanted1 = scene.AddTexture(256, 0, kStreamingNoForcedMip, 3);
        const int32_t unwanted2 = scene.AddTexture(256);
        const int32_t unwanted3 = scene.AddTexture(256);
        scene.AddRenderer(5.0f, {RendererTextureEntry{wanted0, kDense}});
        scene.AddRenderer(6.0f, {RendererTextureEntry{wanted1, kDense}});
        scene.AddRenderer(1e5f, {RendererTextureEntry{unwanted2, 1.0f}});
        scene.AddRenderer(2e5f, {RendererTextureEntry{unwanted3, 1.0f}});
        // With two steps free, the budget also lets textures 2 and 3 keep their loaded mip 0. They
        // are then no longer candidates for dropping, and the list holds just the two loads.
        scene.Run(0, 3, uint64_t(loaded + c.free), c.capacity);
        EXPECT_EQ(scene.LoadList(), c.list) << c.what;
    }
}

TEST(StreamingMipJob, TexturesWithALoadInFlightAreNeitherLoadedNorDropped)
{
    StreamingJobScene scene;
    const int32_t texture = scene.AddTexture(256, 0, kStreamingNoForcedMip, 3);
    // A requested mip of 1 against a loaded mip of 3 means a load is still running. The budget
    // result is computed as usual, but the texture stays out of the load list until that load is
    // done.
    scene.data->GetTexture(texture).SetRequestedMip(1);
    scene.AddRenderer(5.0f, {RendererTextureEntry{texture, kDense}});
    scene.Run(0, 3);
    EXPECT_EQ(scene.Result(texture).budgetMip, 0);
    EXPECT_TRUE(scene.LoadList().empty());
}

TEST(StreamingMipJob, FreedRecordsAreSkippedAndTheJobLetsGoOfItsReferences)
{
    StreamingJobScene scene;
    const int32_t kept = scene.AddTexture(256, 0, kStreamingNoForcedMip, 3);
    const int32_t freed = scene.AddTexture(256, 0, kStreamingNoForcedMip, 3);
    scene.AddRenderer(5.0f, {RendererTextureEntry{kept, kDense}, RendererTextureEntry{freed, kDense}});
    // The renderer's entry still names the freed index when the job runs. The refresh in Prepare
    // runs after the removal, so the job sees the record as invalid and leaves it out of the list.
    scene.data->RemoveTexture(freed);
    scene.Run(0, 3);
    EXPECT_EQ(scene.LoadList(), std::vector<int32_t>{kept});
    // A job struct cannot be run again as it stands: both pointers are null until Prepare fills
    // them. The counts of 1 below are the scene's own references.
    EXPECT_EQ(scene.job.data, nullptr);
    EXPECT_EQ(scene.job.results, nullptr);
    EXPECT_EQ(scene.data->GetRefCount(), 1);
    EXPECT_EQ(scene.results->GetRefCount(), 1);
}

TEST(StreamingMipJob, OnAWorkerTheJobGivesTheSameResultsAsInline)
{
    ASSERT_NE(GetJobQueue(), nullptr);
    // Both scenes are filled by the same fixed arithmetic, so any difference in the results comes
    // from where the job ran.
    auto build = [](StreamingJobScene& scene) {
        // Sizes cycle through 64 to 512, priorities through 0 to 2 and loaded mips through 0 to 4,
        // and every seventh texture is forced to mip 2.
        for (int32_t i = 0; i < 64; ++i)
            scene.AddTexture(64 << (i % 4), i % 3, i % 7 == 0 ? 2 : kStreamingNoForcedMip, uint8_t(i % 5));
        for (int32_t r = 0; r < 96; ++r)
            scene.AddRenderer(float(r * 7 % 300), {RendererTextureEntry{r % 64, 1.0f}, RendererTextureEntry{(r * 5) % 64, 0.25f}});
        scene.job.cameras.push_back(CameraAt(Vector3f(0, 0, 150), 45.0f, 720, 1.5f));
        // 96 renderers at 40 per frame make three slices, which matches the frame % 3 below. The
        // fourth frame measures slice 0 again on top of results carried over from the earlier
        // frames.
        scene.results->SetRenderersPerFrame(40);
    };
    StreamingJobScene inlineScene;
    StreamingJobScene workerScene;
    build(inlineScene);
    build(workerScene);
    for (int32_t frame = 0; frame < 4; ++frame)
    {
        inlineScene.job.slice = frame % 3;
        workerScene.job.slice = frame % 3;
        inlineScene.Run(1, 6, 400000, 8);
        workerScene.Prepare(1, 6, 400000, 8);
        JobFence fence;
        ScheduleJob(fence, &StreamingMipJobFunc, &workerScene.job);
        // The worker owns the scene's data and results until this returns, so nothing in the scene
        // may be read or prepared again before it.
        SyncFence(fence);
        EXPECT_EQ(workerScene.BudgetMips(), inlineScene.BudgetMips()) << frame;
        EXPECT_EQ(workerScene.LoadList(), inlineScene.LoadList()) << frame;
        for (int32_t i = 0; i < 64; ++i)
            EXPECT_EQ(workerScene.Result(i).desiredMip, inlineScene.Result(i).desiredMip) << frame << " " << i;
        EXPECT_EQ(workerScene.job.figures.afterBudget, inlineScene.job.figures.afterBudget);
    }
}
} // namespace StreamingMipJobTests
