// The culling of culling-group spheres: work kinds, distance bands four at
// a time with the short tail, the block plan packing segments across groups,
// the occlusion kit's sphere query, and the same states from worker threads.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Runtime/Camera/Culling/CullingGroupCulling.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Runtime/Camera/Culling/CullingGroupTestSupport.h"

namespace CullingGroupCullingTests
{
TEST(CullingGroupCullingWork, TheTargetCameraTestsVisibilityAndBandsAreComputedWhenThereAreAny)
{
    // The first argument tells whether the pass is for the group's target camera, the second
    // whether the group has distance bands. The two are independent, so a group of another camera
    // still gets its bands computed.
    EXPECT_EQ(GetCullingGroupWork(true, true), kCullingGroupVisibilityAndDistances);
    EXPECT_EQ(GetCullingGroupWork(true, false), kCullingGroupVisibility);
    EXPECT_EQ(GetCullingGroupWork(false, true), kCullingGroupDistances);
    EXPECT_EQ(GetCullingGroupWork(false, false), kCullingGroupNoWork);
}

TEST(CullingGroupCullingBands, EveryRangeLengthCountsTheThresholdsItsValueExceeds)
{
    // Value v = |c - (1, 0, 0)|^2 - r^2 against thresholds 4, 9 and 25.
    const float thresholds[] = {4, 4, 4, 4, 9, 9, 9, 9, 25, 25, 25, 25};
    // Each expected band is the number of thresholds that v is strictly greater than. For example
    // (1, 0, 6, 1) gives 36 - 1 = 35, which exceeds 4, 9 and 25, so its band is 3, one past the
    // last threshold.
    const struct
    {
        Vector4f sphere;
        uint8_t band;
    } cases[] = {
        {Vector4f(1, 0, 0, 0), 0},  // v = 0
        {Vector4f(3, 0, 0, 0), 0},  // v = 4: equal stays in the lower band
        {Vector4f(4, 0, 0, 0), 1},  // v = 9, also equal
        {Vector4f(1, 3.5f, 0, 0), 2}, // v = 12.25
        {Vector4f(1, 0, 6, 1), 3},  // v = 35
        {Vector4f(1, 0, 4, 3), 1},  // v = 7: the radius counts
        {Vector4f(9, 0, 0, 0), 3},  // v = 64
    };
    constexpr uint32_t kCaseCount = sizeof(cases) / sizeof(cases[0]);
    Vector4f spheres[kCaseCount];
    for (uint32_t i = 0; i < kCaseCount; ++i)
        spheres[i] = cases[i].sphere;
    // Every length from 1 to 7 (one to three left over after the groups of
    // four) and a start that is not a multiple of four.
    for (uint32_t begin : {0u, 1u})
    {
        // Starting at 0 this covers lengths 1 to 7, and starting at 1 it covers lengths 1 to 6.
        for (uint32_t end = begin + 1; end <= kCaseCount; ++end)
        {
            // There is one byte more than there are spheres, and 0xEE is no possible band here, so
            // a write before begin or past end shows up as a changed byte.
            uint8_t states[kCaseCount + 1];
            std::fill(states, states + kCaseCount + 1, 0xEE);
            // The count of 3 is the number of thresholds, not of floats: each threshold stands
            // four times in a row, one copy for each of the four spheres compared together.
            ComputeCullingGroupDistanceBands(spheres, begin, end, Vector3f(1, 0, 0), thresholds, 3, states);
            for (uint32_t i = 0; i < kCaseCount + 1; ++i)
            {
                // States are indexed like the spheres, not relative to begin. For the range 1..3,
                // only states[1] and states[2] may change.
                const uint8_t expected = i >= begin && i < end ? cases[i].band : 0xEE;
                EXPECT_EQ(states[i], expected) << "range " << begin << ".." << end << " sphere " << i;
            }
        }
    }
}

TEST_F(CullingGroupTest, BlocksHoldAtLeast256SpheresAtMost16AndSegmentsPackAcrossGroups)
{
    // Only the sphere counts matter to the block plan. Group b sits between the two filled groups
    // to show that an empty one neither takes a segment nor shifts the group indices of the
    // others.
    CullingGroup* a = MakeGroup(1, Spheres(300));
    CullingGroup* b = MakeGroup(2, nullptr);
    CullingGroup* c = MakeGroup(1, Spheres(500));
    CullingGroup* groups[] = {a, b, c};
    CullingOutput output;
    const SceneCullingParameters parameters = BoxFrustum();

    struct Segment
    {
        int32_t group;
        uint32_t offset, count;
        // Lets whole vectors of segments be compared in one expectation, field by field.
        bool operator==(const Segment&) const = default;
    };
    // Lists what one block covers. A block is a run of consecutive ranges; the source id of a
    // range is the group's index in the array given to the job, and its offset counts from that
    // group's first sphere.
    const auto segmentsOf = [](const CullingGroupJobData& job, uint32_t block) {
        std::vector<Segment> out;
        const BlockPacker::Block& b = job.segments.GetBlocks()[block];
        for (uint32_t s = b.firstRange; s < b.firstRange + b.rangeCount; ++s)
            out.push_back({job.segments.GetSourceIds()[s], job.segments.GetRanges()[s].offset, job.segments.GetRanges()[s].count});
        return out;
    };

    // 800 spheres, 3 workers: min(8, 4, 16) = 4 blocks of 200.
    CullingGroupJobData* job = PrepareCullingGroupJob(groups, 3, parameters, 1, output, 3);
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(job->segments.GetBlockCount(), 4u);
    // The blocks cut the joined row of 800 spheres at 200, 400 and 600. Group 0 ends at 300, so
    // block 1 takes its last 100 spheres and the first 100 of group 2. Block 3 begins at 600,
    // which is sphere 300 of group 2.
    EXPECT_EQ(segmentsOf(*job, 0), (std::vector<Segment>{{0, 0, 200}}));
    EXPECT_EQ(segmentsOf(*job, 1), (std::vector<Segment>{{0, 200, 100}, {2, 0, 100}}));
    EXPECT_EQ(segmentsOf(*job, 3), (std::vector<Segment>{{2, 300, 200}}));
    // Segments are numbered in group order: the cut at 200 splits group 0 into segments 0 and 1,
    // and the cuts at 400 and 600 split group 2 into segments 2, 3 and 4.
    EXPECT_EQ(job->groups[0].segmentCount, 2u);
    EXPECT_EQ(job->groups[1].segmentCount, 0u) << "no spheres, no segment";
    EXPECT_EQ(job->groups[2].firstSegment, 2u);
    EXPECT_EQ(job->groups[2].segmentCount, 3u);
    // Group 1 targets camera 2 while the job is for camera 1, and it has no bands, so neither kind
    // of work is left for it.
    EXPECT_EQ(job->groups[1].work, kCullingGroupNoWork);
    EXPECT_EQ(job->groups[2].work, kCullingGroupVisibility);
    FreeCullingGroupJob(job);

    const struct
    {
        int32_t sphereCount;
        int workers;
        uint32_t blocks;
    } plans[] = {{255, 8, 1}, {257, 8, 2}, {800, 0, 1}, {100000, 20, 16}};
    // 255 spheres stay in one block and 257 need two, however many workers there are. Without
    // workers everything is one block, and a very large count stops at 16.
    for (const auto& plan : plans)
    {
        CullingGroup* only = MakeGroup(1, Spheres(static_cast<uint32_t>(plan.sphereCount)));
        job = PrepareCullingGroupJob(&only, 1, parameters, 1, output, plan.workers);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->segments.GetBlockCount(), plan.blocks) << plan.sphereCount << " spheres, " << plan.workers << " workers";
        FreeCullingGroupJob(job);
        DestroyCullingGroup(only);
    }
    // Callers must expect null here: a job without blocks is not created at all.
    EXPECT_EQ(PrepareCullingGroupJob(&b, 1, parameters, 1, output, 3), nullptr) << "no sphere, no job";
}

// An occlusion kit in which only the sphere query does anything. PrepareQueryData returns the
// object itself, so that CullSpheres can check that the prepared query data is what reaches it.
struct SphereOcclusion : IOcclusionCulling
{
    void CullIndexList(const AABB*, void*, int32_t*, uint32_t&) override {}
    void* PrepareQueryData(const SceneCullingParameters&, CullingOutput&) override { return this; }
    void* AllocateQueryWorkspace(const SceneCullingParameters&) override { return nullptr; }
    void ReleaseQueryWorkspace(void*) override {}
    bool QueryStaticScenePart(const SceneCullingParameters&, void*, int32_t, int32_t) override { return true; }
    void MergeStaticSceneParts(const SceneCullingParameters&, void* const*, int32_t, CullingOutput&) override {}
    // Spheres of radius 2 are hidden, all others seen.
    bool CullSpheres(void* query, const Vector4f* spheres, uint32_t count, uint8_t* states) override
    {
        EXPECT_EQ(query, this);
        // Only the visible bit is set or cleared, so the band in the lower bits survives. Position
        // plays no part, which keeps the answers apart from those of the frustum planes.
        for (uint32_t i = 0; i < count; ++i)
            states[i] = spheres[i].w == 2.0f ? states[i] & ~kCullingGroupVisibleBit : states[i] | kCullingGroupVisibleBit;
        return true;
    }
};

TEST_F(CullingGroupTest, WithOcclusionTheKitDecidesUntilThePassDropsIt)
{
    SphereOcclusion occlusion;
    SetOcclusionCullingInterface(&occlusion);
    // The two tests disagree on both spheres. The first is inside the box but hidden by the kit,
    // the second is far outside the box but seen by the kit, so the states tell which of them
    // decided.
    CullingGroup* group = MakeGroup(1, Spheres({Vector4f(0, 0, 0, 2), Vector4f(50, 0, 0, 1)}));
    SceneCullingParameters parameters = BoxFrustum();
    parameters.useOcclusionCulling = true;
    const struct
    {
        uint8_t passUsesOcclusion;
        uint8_t first, second;
    } cases[] = {{1, 0, kCullingGroupVisibleBit}, {0, kCullingGroupVisibleBit, 0}};
    for (const auto& c : cases)
    {
        CullingOutput output;
        // The parameters ask for occlusion in both cases; the flag in the output alone turns the
        // second pass back to the frustum planes.
        output.useOcclusionCulling = c.passUsesOcclusion;
        GetCullingGroupManager().CullAndSendEventsOnQueue(nullptr, parameters, 1, output, JobFence());
        EXPECT_EQ(group->GetState(0), c.first) << int(c.passUsesOcclusion);
        EXPECT_EQ(group->GetState(1), c.second) << int(c.passUsesOcclusion);
    }
    // The interface is global and the kit is a local variable, so the pointer must be cleared
    // before the kit goes out of scope.
    SetOcclusionCullingInterface(nullptr);
}

TEST_F(CullingGroupTest, WorkerThreadsWriteTheSameStates)
{
    // Spheres along x from -30 to 30: inside the box for |x| <= 11.
    const uint32_t counts[] = {700, 3, 1300};
    // The groups differ in their work: the first tests visibility only, the second targets another
    // camera and gets bands only, and the third gets both. The second has just 3 spheres, fewer
    // than one full group of four.
    const float bands[] = {5.0f, 20.0f};
    std::vector<CullingGroup*> groups;
    std::vector<ScriptingArrayPtr> arrays;
    for (uint32_t g = 0; g < 3; ++g)
    {
        ScriptingArrayPtr array = Spheres(counts[g]);
        Vector4f* elements = Scripting::GetScriptingArrayStart<Vector4f>(array);
        for (uint32_t i = 0; i < counts[g]; ++i)
            elements[i] = Vector4f(-30.0f + 60.0f * static_cast<float>(i) / static_cast<float>(counts[g]), 0.0f, 0.0f, 1.0f);
        CullingGroup* group = MakeGroup(g == 1 ? 2 : 1, array);
        group->SetDistanceBands(bands, g == 0 ? 0 : 2);
        group->SetKeepVisibleBeyondLastBand(g != 2);
        groups.push_back(group);
        arrays.push_back(array);
    }
    const SceneCullingParameters parameters = BoxFrustum();
    CullingOutput output;
    GetCullingGroupManager().CullAndSendEventsOnQueue(nullptr, parameters, 1, output, JobFence());
    std::vector<std::vector<uint8_t>> expected(3);
    // Copied, because the second pass writes into the same state arrays.
    for (uint32_t g = 0; g < 3; ++g)
        expected[g].assign(groups[g]->GetStates(), groups[g]->GetStates() + counts[g]);
    // Sphere 0 lies at x = -30, outside the box. Index 350 of 700 gives -30 + 60 * 350 / 700 = 0,
    // the centre of the box, and so does index 650 of 1300 in the last group.
    EXPECT_EQ(expected[0][0], 0);
    EXPECT_EQ(expected[0][counts[0] / 2], kCullingGroupVisibleBit);
    EXPECT_EQ(expected[2][counts[2] / 2], kCullingGroupVisibleBit);

    // Visibility alone rewrites bit 7 only: that is the bit to spoil.
    for (CullingGroup* group : groups)
        for (int32_t i = 0; i < group->GetSphereCount(); ++i)
            group->GetStates()[i] ^= kCullingGroupVisibleBit;
    auto queue = std::make_unique<JobQueue>(4, 65536, -1, 0, "CullingGroupTest", "Worker");
    // The queue is the only difference from the first pass. Because every visible bit was flipped
    // before, the states match again only if this pass has rewritten each of them.
    GetCullingGroupManager().CullAndSendEventsOnQueue(queue.get(), parameters, 1, output, JobFence());
    for (uint32_t g = 0; g < 3; ++g)
        EXPECT_EQ(std::vector<uint8_t>(groups[g]->GetStates(), groups[g]->GetStates() + counts[g]), expected[g]) << "group " << g;
}
} // namespace CullingGroupCullingTests
