// Per-object reflection-probe lists: the chosen probe when it is among the
// records, else every overlapping record, nothing for nodes without probe use.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/Culling/PerObjectReflectionProbeCulling.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Jobs/Jobs.h"

namespace PerObjectReflectionProbeCullingTests
{
// The index is the probe's own number and differs from the record's position in the array. Nodes
// choose by index, but the resulting lists hold positions.
VisibleReflectionProbe MakeProbe(uint64_t index, const Vector3f& center, uint8_t visible)
{
    VisibleReflectionProbe probe;
    probe.index = index;
    probe.bounds = AABB(center, Vector3f(2, 2, 2));
    probe.isVisible = visible;
    return probe;
}

RenderNode MakeProbeNode(const Vector3f& center, int16_t chosen, uint32_t usage = 1)
{
    RenderNode node;
    // Both boxes are the same, so the expected overlaps hold whichever of them the test for
    // overlap reads.
    node.worldAABB = node.probeAnchorBounds = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
    node.reflectionProbeAnchorIndex = chosen;
    node.rendererData.flags |= usage << kRendererReflectionProbeUsageShift;
    return node;
}

std::vector<int32_t> ProbesOfNode(const PerObjectReflectionProbeLists& lists, size_t node)
{
    // These offsets carry no flag bit, unlike those of the light lists, and are used without a
    // mask.
    return std::vector<int32_t>(lists.objectReflectionProbes.begin() + lists.objectReflectionProbeOffsets[node],
                                lists.objectReflectionProbes.begin() + lists.objectReflectionProbeOffsets[node + 1]);
}

TEST(PerObjectReflectionProbeCullingTest, TheChosenProbeElseEveryOverlappingRecord)
{
    dynamic_array<VisibleReflectionProbe> probes(kMemTempJobAlloc);
    // Along x the records cover -2 to 2, -1 to 3 and 38 to 42. A node at the origin therefore
    // touches the first two, and the second one is marked invisible.
    probes.push_back(MakeProbe(3, Vector3f(0, 0, 0), 1));
    probes.push_back(MakeProbe(7, Vector3f(1, 0, 0), 0));
    probes.push_back(MakeProbe(9, Vector3f(40, 0, 0), 1));
    RenderNodeQueue queue;
    // Index 9 belongs to the third record, so the list holds position 2. Index 5 belongs to none
    // and falls back to the overlap test, just as -1 does.
    queue.GetNodes().push_back(MakeProbeNode(Vector3f(0, 0, 0), 9));
    queue.GetNodes().push_back(MakeProbeNode(Vector3f(0, 0, 0), 5));
    queue.GetNodes().push_back(MakeProbeNode(Vector3f(0, 0, 0), -1));
    queue.GetNodes().push_back(MakeProbeNode(Vector3f(0, 0, 0), -1, 0));
    queue.GetNodes().push_back(MakeProbeNode(Vector3f(100, 0, 0), -1));
    PerObjectReflectionProbeLists lists;
    JobFence fence;
    StartPerObjectReflectionProbeCulling(probes, queue, lists, fence);
    SyncFence(fence);
    ASSERT_EQ(lists.objectReflectionProbeOffsets.size(), 6u);
    EXPECT_EQ(ProbesOfNode(lists, 0), (std::vector<int32_t>{2})) << "the chosen one, though it does not overlap";
    EXPECT_EQ(ProbesOfNode(lists, 1), (std::vector<int32_t>{0, 1})) << "no record of index 5: the bounds test, invisible records too";
    EXPECT_EQ(ProbesOfNode(lists, 2), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(ProbesOfNode(lists, 3).empty()) << "no probe use";
    EXPECT_TRUE(ProbesOfNode(lists, 4).empty()) << "nothing overlaps";
    // The lists hold 1, 2, 2, 0 and 0 entries, which makes 5 in the closing offset.
    EXPECT_EQ(lists.objectReflectionProbeOffsets[5], 5u);
}

TEST(PerObjectReflectionProbeCullingTest, ManyNodesOverSeveralBlocksKeepTheirRanges)
{
    dynamic_array<VisibleReflectionProbe> probes(kMemTempJobAlloc);
    // Centres are 10 apart, and probe and node reach 2 and 0.5, so neighbours never touch and each
    // node overlaps exactly one record.
    for (int i = 0; i < 20; ++i)
        probes.push_back(MakeProbe(i, Vector3f(static_cast<float>(i * 10), 0, 0), 1));
    RenderNodeQueue queue;
    for (int i = 0; i < 1000; ++i)
        queue.GetNodes().push_back(MakeProbeNode(Vector3f(static_cast<float>((i % 20) * 10), 0, 0), -1));
    PerObjectReflectionProbeLists lists;
    JobFence fence;
    StartPerObjectReflectionProbeCulling(probes, queue, lists, fence);
    SyncFence(fence);
    ASSERT_EQ(lists.objectReflectionProbeOffsets.size(), 1001u);
    // Comparing whole lists shows a wrong range as well as a wrong probe. Node 25, for example,
    // must hold just record 5.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(ProbesOfNode(lists, i), (std::vector<int32_t>{i % 20})) << i;

    dynamic_array<VisibleReflectionProbe> none(kMemTempJobAlloc);
    PerObjectReflectionProbeLists empty;
    // With no probes no job starts, so the fence names no group and needs no wait.
    StartPerObjectReflectionProbeCulling(none, queue, empty, fence);
    EXPECT_FALSE(fence.NamesGroup());
}
} // namespace PerObjectReflectionProbeCullingTests
