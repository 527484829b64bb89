// The blend record of one renderer from the probes that overlap it.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/Culling/PerObjectReflectionProbeCulling.h"
#include "Runtime/Camera/ReflectionProbeBlending.h"
#include "Runtime/Camera/ReflectionProbeData.h"

namespace ReflectionProbeBlendingTesting
{
// Blending picks up to two probes for a renderer and a factor, the share of the first one. Probes
// are ordered by importance, then by the volume they share with the renderer, then by the distance
// of the centres, and the default data fills the entries that are left. The tests call the
// blending first with hand-made candidates, then through the per-node lists that lead from a node
// to visible probes and on to published data. Each probe gets its own texture ID, so the chosen
// entries can be told apart.
ReflectionProbeBlendCandidate Probe(const Vector3f& center, const Vector3f& extents, int32_t textureID, int32_t importance = 1,
                                    bool boxProjection = false)
{
    ReflectionProbeBlendCandidate probe;
    probe.bounds = AABB(center, extents);
    probe.importance = importance;
    probe.textureID = textureID;
    probe.position = center;
    probe.boxProjection = boxProjection;
    return probe;
}

// Both entries carry texture 99, which no probe uses, so reading 99 means that the entry was left
// to the default data.
ReflectionProbeBlendInfo DefaultData()
{
    ReflectionProbeBlendInfo info;
    for (ReflectionProbeBlendEntry& entry : info.entries)
    {
        entry.extents = Vector3f(1e30f, 1e30f, 1e30f);
        entry.textureID = 99;
    }
    return info;
}

// The renderer is the unit cube about the origin (volume 8).
const AABB kRenderer(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

// The factor depends on how the two probes lie. If neither contains the other it is w0 / (w0 +
// w1). If the first lies inside the second, or is more important, it is w0 / V. If the second lies
// inside the first, it is 1 - w1 / V. Where a row has two overlapping probes that differ in rank,
// most are given in the wrong order, so that the sorting is tested too.
TEST(ReflectionProbeBlendingTest, ChoiceAndShareFollowImportanceOverlapAndUsage)
{
    // Left half (weight 4) and a probe over the right quarter (weight 2), neither inside the other.
    const ReflectionProbeBlendCandidate leftHalf = Probe(Vector3f(-1, 0, 0), Vector3f(1, 1, 1), 1);
    // Spans x from 0.5 to 1.5, of which 0.5 to 1 lies in the renderer: 0.5 x 2 x 2 = 2.
    const ReflectionProbeBlendCandidate rightQuarter = Probe(Vector3f(1, 0, 0), Vector3f(0.5f, 1, 1), 2);
    // A small probe (weight 1) inside a big one (weight 8): the big one leads.
    const ReflectionProbeBlendCandidate small = Probe(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.5f, 0.5f, 0.5f), 3);
    // Contains the whole renderer, so its weight is limited to the renderer's volume of 8 and not
    // its own size.
    const ReflectionProbeBlendCandidate big = Probe(Vector3f(0, 0, 0), Vector3f(5, 5, 5), 4);
    // Both cover the whole renderer (weight 8); the nearer one lies inside the other.
    const ReflectionProbeBlendCandidate snug = Probe(Vector3f(0, 0, 0), Vector3f(1, 1, 1), 10);
    // Spans x from -1 to 2 and so also covers the renderer. Its centre is 0.5 away, which puts it
    // behind the snug probe at distance 0.
    const ReflectionProbeBlendCandidate around = Probe(Vector3f(0.5f, 0, 0), Vector3f(1.5f, 1, 1), 11);
    const ReflectionProbeBlendCandidate faraway = Probe(Vector3f(10, 0, 0), Vector3f(1, 1, 1), 5);
    // The same box as the left half but with importance 5, so that only the importance can explain
    // a different factor: 4 / 8 and not 4 / 6.
    const ReflectionProbeBlendCandidate important = Probe(Vector3f(-1, 0, 0), Vector3f(1, 1, 1), 6, 5);
    // Equal weights (4 each), centres at distances 1 and 0.5 from the renderer's.
    const ReflectionProbeBlendCandidate farEqual = Probe(Vector3f(-1, 0, 0), Vector3f(1, 1, 1), 7);
    // Spans y from 0 to 1 and covers the renderer in x and z: 2 x 1 x 2 = 4, the same weight as
    // the one before, which leaves the distance to decide.
    const ReflectionProbeBlendCandidate nearEqual = Probe(Vector3f(0, 0.5f, 0), Vector3f(2, 0.5f, 1), 8);

    struct Case
    {
        const char* name;
        // 0 uses no probes, 1 blends probes, 2 also blends with the default data when a single
        // probe does not cover the renderer, and 3 gives the first probe everything.
        int32_t usage;
        std::vector<ReflectionProbeBlendCandidate> candidates;
        int32_t texture0;
        int32_t texture1;
        // The share of entry 0. With usage 2, one probe over half the renderer gets 4 / 8 = 0.5,
        // and the default data in entry 1 the rest.
        float factor;
    } cases[] = {
        {"equal importance, neither inside: w0 / (w0 + w1)", 1, {rightQuarter, leftHalf}, 1, 2, 4.0f / 6.0f},
        {"the first inside the second: w0 / V", 1, {around, snug}, 10, 11, 1.0f},
        {"the second inside the first: 1 - w1 / V", 1, {small, big}, 4, 3, 1.0f - 1.0f / 8.0f},
        {"usage off ignores overlapping probes", 0, {leftHalf, rightQuarter}, 99, 99, 0.0f},
        {"usage 2 with one probe over half: 0.5 and the skybox", 2, {leftHalf}, 1, 99, 0.5f},
        {"usage 1 with one probe: 1", 1, {leftHalf}, 1, 99, 1.0f},
        {"simple usage: 1", 3, {rightQuarter, leftHalf}, 1, 2, 1.0f},
        {"a probe that misses is skipped", 1, {faraway, leftHalf}, 1, 99, 1.0f},
        {"none intersecting: the default data", 1, {faraway}, 99, 99, 0.0f},
        {"no candidates: the default data", 1, {}, 99, 99, 0.0f},
        {"higher importance first, a lower second: w0 / V", 1, {rightQuarter, important}, 6, 2, 4.0f / 8.0f},
        {"equal importance and weights: the nearer centre first", 1, {farEqual, nearEqual}, 8, 7, 0.5f},
    };
    for (const Case& c : cases)
    {
        ReflectionProbeBlendInfo out;
        // The null pointer means that no probe is assigned to the renderer, so the candidates
        // decide.
        BlendReflectionProbes(kRenderer, c.usage, nullptr, c.candidates.data(), static_cast<uint32_t>(c.candidates.size()), DefaultData(), out);
        EXPECT_EQ(out.entries[0].textureID, c.texture0) << c.name;
        EXPECT_EQ(out.entries[1].textureID, c.texture1) << c.name;
        EXPECT_NEAR(out.blendFactor, c.factor, 1e-5f) << c.name;
    }
}

// The assigned probe does not even touch the renderer, while the other covers it completely. It is
// still taken alone, with factor 1.
TEST(ReflectionProbeBlendingTest, AnAssignedProbeStandsAloneAndBoxProjectionGrowsToTheRenderer)
{
    const ReflectionProbeBlendCandidate assigned = Probe(Vector3f(3, 0, 0), Vector3f(1, 1, 1), 7, 1, true);
    const ReflectionProbeBlendCandidate other = Probe(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 8);
    ReflectionProbeBlendInfo out;
    BlendReflectionProbes(kRenderer, 1, &assigned, &other, 1, DefaultData(), out);
    EXPECT_EQ(out.entries[0].textureID, 7);
    EXPECT_EQ(out.entries[1].textureID, 99);
    // In x the union runs from -1 to 4, which gives centre 1.5 and extent 2.5. In y and z both
    // boxes already span -1 to 1.
    EXPECT_FLOAT_EQ(out.blendFactor, 1.0f);
    // Box (2..4) grown to hold the renderer (-1..1): -1..4.
    EXPECT_EQ(out.entries[0].center, Vector3f(1.5f, 0, 0));
    EXPECT_EQ(out.entries[0].extents, Vector3f(2.5f, 1, 1));
    // The position stays at the probe's own centre, although the centre of the grown box has
    // moved.
    EXPECT_EQ(out.entries[0].position, Vector3f(3, 0, 0));
    EXPECT_FLOAT_EQ(out.entries[0].boxProjection, 1.0f);

    // Without box projection the bounds stay the probe's.
    const ReflectionProbeBlendCandidate plain = Probe(Vector3f(0.5f, 0, 0), Vector3f(1, 1, 1), 9);
    // Covers x from -0.5 to 1.5 and so leaves part of the renderer outside, which would make the
    // box grow if projection were on.
    BlendReflectionProbes(kRenderer, 1, nullptr, &plain, 1, DefaultData(), out);
    EXPECT_EQ(out.entries[0].center, Vector3f(0.5f, 0, 0));
    EXPECT_EQ(out.entries[0].extents, Vector3f(1, 1, 1));
    EXPECT_FLOAT_EQ(out.entries[0].boxProjection, 0.0f);
}
TEST(ReflectionProbeBlendingTest, ARenderNodeBlendsTheProbesOfItsRangeOfTheFramesLists)
{
    // Two published probes; node 0 lists visible probe 1 (probe 1), node 1 lists nothing, node 2 a stale entry.
    ReflectionProbeData data;
    // Textures 11 and 12 belong to published probes 0 and 1, and the x translation equals the
    // texture ID, so both can be checked against each other.
    for (int32_t texture : {11, 12})
    {
        ReflectionProbePublishedData& published = data.published.emplace_back();
        published.textureID = texture;
        published.importance = 1;
        published.localToWorld.SetTranslate(Vector3f(static_cast<float>(texture), 0, 0));
    }
    dynamic_array<VisibleReflectionProbe> visible(kMemTempAlloc);
    for (uint64_t index : {0u, 1u})
    {
        VisibleReflectionProbe& probe = visible.emplace_back();
        // The link from the visible probe to its published data.
        probe.index = index;
        probe.bounds = AABB(Vector3f(-1, 0, 0), Vector3f(1, 1, 1));
    }
    PerObjectReflectionProbeLists lists;
    // The first entry is a valid index into the two visible probes. The second, 9, lies past them
    // and has to be skipped.
    for (int32_t entry : {1, 9})
        lists.objectReflectionProbes.push_back(entry);
    // Node i owns the entries from offset i up to offset i + 1: node 0 has entry 0, node 1 runs
    // from 1 to 1 and is empty, and node 2 has entry 1.
    for (uint32_t offset : {0u, 1u, 1u, 2u})
        lists.objectReflectionProbeOffsets.push_back(offset);
    // Flags without this bit mean that probes are off. With it, a probe over half the renderer
    // gets factor 1, as for usage 1 above, and not the 0.5 of usage 2.
    const uint32_t blend = 1u << 13;
    struct Case
    {
        const char* name;
        uint32_t flags;
        // Node 7 has no offsets in the list, so its range must not be read and the default data is
        // expected.
        uint32_t node;
        int32_t texture0;
        float factor;
    } cases[] = {
        {"the listed probe", blend, 0, 12, 1.0f},
        {"usage off", 0, 0, 99, 0.0f},
        {"an empty range", blend, 1, 99, 0.0f},
        {"an entry past the visible probes", blend, 2, 99, 0.0f},
        {"a node past the lists", blend, 7, 99, 0.0f},
    };
    for (const Case& c : cases)
    {
        ReflectionProbeBlendInfo out;
        GetRenderNodeReflectionData(kRenderer, c.flags, c.node, lists, visible, data, DefaultData(), out);
        EXPECT_EQ(out.entries[0].textureID, c.texture0) << c.name;
        EXPECT_FLOAT_EQ(out.blendFactor, c.factor) << c.name;
    }
    ReflectionProbeBlendInfo out;
    GetRenderNodeReflectionData(kRenderer, blend, 0, lists, visible, data, DefaultData(), out);
    EXPECT_EQ(out.entries[0].position, Vector3f(12, 0, 0)) << "the translation of the probe's matrix";
}
} // namespace ReflectionProbeBlendingTesting

