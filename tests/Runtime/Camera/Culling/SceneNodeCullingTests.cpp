// The scene-node culling kernels against a plain scalar reference, and the
// edge cases of the filters.
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Camera/Culling/SceneNodeCulling.h"
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector4.h"
#include "tests/Runtime/Camera/RendererSceneTestSupport.h"

namespace SceneNodeCullingTests
{
// Written the plain way: one plane at a time, in the order the rules give.
bool ReferenceOutside(const AABB& box, const Plane& plane)
{
    // A box lies outside only when even its corner nearest the inner side falls behind the plane.
    const Vector3f& n = plane.m_Normal;
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    // Half-size of the box along the normal. With extent (1, 1, 1) and normal (1, 0, 0) it is 1,
    // so a centre at x = -1 against x >= 0 compares -1 < -1, which is false: touching counts as
    // inside.
    const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    return n.x * c.x + n.y * c.y + n.z * c.z + plane.m_Distance < -reach;
}

// Expected answer for one node. The tests run in the order layer and state, LOD, layer distance,
// planes, and the first failure rejects. `lod` is read only for a node with a LOD group.
bool ReferencePasses(const SceneCullingParameters& p, const LODDataArray* lod, const SceneNode& node, const AABB& box)
{
    // `& 31` keeps the shift count within 0 to 31. Bit 29 of the flags rejects a node even when
    // its renderer is set.
    if (!((p.cullingMask >> (node.layer & 31)) & 1) || !node.renderer || (node.flags & (1u << 29)))
        return false;
    // The low 28 bits hold the LOD group, and 0 means the node has none. The top bits must be
    // masked off: flags of 3u << 30 still give group 0.
    const uint32_t group = node.flags & 0x0fffffffu;
    // A shared bit is enough. With the fixture's table, group 4 has the active mask 3, so lodMask
    // 2 passes and lodMask 4 fails; group 5 has mask 0 and rejects each of its nodes.
    if (group && !(lod[node.lodDataIndex].activeLODMask[group] & node.lodMask))
        return false;
    const float distance = p.layerCullDistances[node.layer];
    // The layer's distance replaces the one stored in plane 5, whose normal is read whatever
    // cullingPlaneCount is. Unlike mode 2, a distance of 0 gets no exemption here.
    if (p.layerCullMode == 1 && ReferenceOutside(box, Plane(p.cullingPlanes[5].m_Normal, distance)))
        return false;
    if (p.layerCullMode == 2 && distance != 0)
    {
        const Vector3f d = box.m_Center - p.position;
        // Compares squares, so no root is needed. Only the centre counts, not the extent, and a
        // centre exactly at the distance passes.
        if (d.x * d.x + d.y * d.y + d.z * d.z > distance * distance)
            return false;
    }
    for (int i = 0; i < p.cullingPlaneCount; ++i)
        if (ReferenceOutside(box, p.cullingPlanes[i]))
            return false;
    return true;
}

// Holds the nodes, boxes and index storage that one culling call works on. `list`, `lod` and
// `parameters` point into the object's own members, so a copy would still point at the original.
struct CullingFixtureData
{
    FakeSceneRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> boxes;
    std::vector<int32_t> indices;
    // Active LOD bits by group, sized for the groups 0 to 7 that the random test draws. Entry 0
    // belongs to no group, so the reference does not read it.
    uint8_t activeLODMask[8] = {0, 1, 2, 4, 3, 0, 7, 1};
    LODDataArray lod;
    SceneCullingParameters parameters;
    IndexList list;

    // Every box starts as centre 0 with extent 1 and every node gets a renderer, so a test changes
    // only what it is about. The list has room for four more indices than there are nodes.
    explicit CullingFixtureData(size_t count) : nodes(count), boxes(count, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1))), indices(count + 4)
    {
        lod.activeLODMask = activeLODMask;
        lod.count = 8;
        parameters.lodDataPointer = &lod;
        list.indices = indices.data();
        list.capacity = static_cast<uint32_t>(indices.size());
        for (SceneNode& node : nodes)
            node.renderer = &renderer;
    }
    // Copies just the first `size` entries; slots beyond them may hold leftovers of an earlier
    // filter.
    std::vector<int32_t> Listed() const { return std::vector<int32_t>(list.indices, list.indices + list.size); }
    void Cull() { CullNodeRange(list, parameters, &lod, nodes.data(), boxes.data(), 0, static_cast<uint32_t>(nodes.size())); }
};

// Runs each plane count with each of the modes 0, 1 and 2 on 400 random nodes.
TEST(SceneNodeCulling, AllNineKernelsMatchThePlainReference)
{
    // The fixed seed gives the same data on each run of a build, so a failure can be repeated.
    std::mt19937 random(81);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int planeCount = 1; planeCount <= kMaxCullingPlanes; ++planeCount)
        for (int mode = 0; mode <= 2; ++mode)
        {
            SCOPED_TRACE(testing::Message() << planeCount << " planes, mode " << mode);
            CullingFixtureData data(400);
            SceneCullingParameters& p = data.parameters;
            p.cullingPlaneCount = planeCount;
            p.layerCullMode = mode;
            // Bit 0 is forced on, so the mask is never empty.
            p.cullingMask = random() | 1u;
            p.position = Vector3f(unit(random), unit(random), unit(random));
            for (int i = 0; i < planeCount; ++i)
            {
                // Normals are scaled to unit length. Distances run from -3 to 9, more often
                // positive than not, so that many boxes near the origin survive even with several
                // planes.
                const Vector3f n(unit(random), unit(random), unit(random));
                p.cullingPlanes[i] = Plane(n / std::sqrt(Dot(n, n)), 6.0f * unit(random) + 3.0f);
            }
            // About one layer in four gets distance 0, which means no limit in mode 2 but is a
            // real plane distance in mode 1. The others range from 0 to 20.
            for (float& distance : p.layerCullDistances)
                distance = random() % 4 == 0 ? 0.0f : 10.0f * (unit(random) + 1.0f);
            for (size_t i = 0; i < data.nodes.size(); ++i)
            {
                SceneNode& node = data.nodes[i];
                // Kept to 0 to 31, since the reference indexes the layer distances with the
                // unmasked layer.
                node.layer = static_cast<int32_t>(random() % 32);
                node.renderer = random() % 16 == 0 ? nullptr : &data.renderer;
                // Combines a LOD group for about a third of the nodes, bit 29 for one in sixteen,
                // and random top bits. The reference ignores bits 30 and 31, so a kernel that let
                // them affect the result would fail.
                node.flags = (random() % 3 == 0 ? random() % 8 : 0) | (random() % 16 == 0 ? 1u << 29 : 0) | (uint32_t(random() % 4) << 30);
                node.lodMask = static_cast<uint8_t>(random() % 8);
                data.boxes[i] = AABB(Vector3f(8 * unit(random), 8 * unit(random), 8 * unit(random)),
                                     Vector3f(unit(random) + 1, unit(random) + 1, unit(random) + 1));
            }
            data.Cull();
            std::vector<int32_t> expected;
            for (size_t i = 0; i < data.nodes.size(); ++i)
                if (ReferencePasses(p, &data.lod, data.nodes[i], data.boxes[i]))
                    expected.push_back(static_cast<int32_t>(i));
            // Compares order as well as content: the indices must come out ascending.
            EXPECT_EQ(data.Listed(), expected);
        }
}

// One node per case, with a single property deciding whether it is listed.
TEST(SceneNodeCulling, RangeEdgeCases)
{
    const Plane inwardX(Vector3f(1, 0, 0), 0.0f); // keeps x >= 0
    struct
    {
        const char* name;
        int planeCount;
        int mode;
        Vector3f center;
        uint32_t flags;
        bool nullRenderer;
        bool passes;
    } cases[] = {
        {"touching the plane from inside", 1, 0, Vector3f(-1, 0, 0), 0, false, true},
        {"just outside", 1, 0, Vector3f(-1.5f, 0, 0), 0, false, false},
        {"null renderer", 1, 0, Vector3f(5, 0, 0), 0, true, false},
        {"removal pending", 1, 0, Vector3f(5, 0, 0), 1u << 29, false, false},
        {"outside only the ninth plane", 9, 0, Vector3f(5, 0, 0), 0, false, false},
        {"outside only the tenth plane", 10, 0, Vector3f(5, 0, 0), 0, false, false},
        {"ten planes, inside all", 10, 0, Vector3f(1.5f, 0, 0), 0, false, true},
        {"spherical distance 0 is no limit", 1, 2, Vector3f(500, 0, 0), 0, false, true},
        {"planar mode uses the stored distance", 1, 1, Vector3f(500, 0, 0), 0, false, false},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        CullingFixtureData data(1);
        SceneCullingParameters& p = data.parameters;
        // Filling every plane with x >= 0 leaves the last plane to decide the nine- and ten-plane
        // cases. Centre 5 against distance 2 gives -5 + 2 = -3 < -1, outside; centre 1.5 against
        // distance 3 gives 1.5, inside.
        for (Plane& plane : p.cullingPlanes)
            plane = inwardX;
        // Planes 9 and 10 keep x <= 2.
        if (test.planeCount >= 9)
            p.cullingPlanes[test.planeCount - 1] = Plane(Vector3f(-1, 0, 0), test.center.x == 5 ? 2.0f : 3.0f);
        p.cullingPlaneCount = test.planeCount;
        p.layerCullMode = test.mode;
        // Plane 5 faces +x: in planar mode a distance of -600 keeps x >= 600.
        p.layerCullDistances[0] = test.mode == 1 ? -600.0f : 0.0f;
        // The extent stays 1. In planar mode, centre 500 gives 500 - 600 = -100 < -1 and is
        // rejected.
        data.boxes[0].m_Center = test.center;
        data.nodes[0].flags = test.flags;
        if (test.nullRenderer)
            data.nodes[0].renderer = nullptr;
        data.Cull();
        EXPECT_EQ(data.list.size, test.passes ? 1u : 0u);
    }
}

TEST(SceneNodeCulling, NoPlanesOrAnUnknownModeLeaveTheListAlone)
{
    CullingFixtureData data(3);
    // A preset size shows both a list that is wrongly reset and one that is wrongly appended to.
    data.list.size = 2;
    data.parameters.cullingPlaneCount = 0;
    data.Cull();
    EXPECT_EQ(data.list.size, 2u);
    data.parameters.cullingPlaneCount = 1;
    data.parameters.layerCullMode = 3;
    data.Cull();
    EXPECT_EQ(data.list.size, 2u);
}

TEST(SceneNodeCulling, ShadowsOnlyNodesLeaveTheVisibleFiltersOnly)
{
    CullingFixtureData data(3);
    // Sets bits 30 and 31 only, so the node has no LOD group and no pending removal that could
    // reject it instead.
    data.nodes[1].flags = 3u << 30;
    data.nodes[2].layer = 4;
    data.parameters.cullingMask = ~(1u << 4);
    PrefilterNodeRange(data.parameters, data.nodes.data(), 0, 3, data.list);
    EXPECT_EQ(data.Listed(), std::vector<int32_t>({0}));

    // Refills the list before each filter, because the filters shrink it in place.
    const auto all = [&]
    {
        data.list.size = 3;
        for (int i = 0; i < 3; ++i)
            data.list.indices[i] = i;
    };
    all();
    FilterVisibleListByLayerLODAndDistance(data.parameters, data.nodes.data(), data.boxes.data(), data.list);
    EXPECT_EQ(data.Listed(), std::vector<int32_t>({0}));
    all();
    // The same input through the other filter keeps node 1: only its layer mask removes a node
    // here.
    FilterListByLayerLODAndDistance(data.parameters, &data.lod, data.nodes.data(), data.boxes.data(), data.list);
    EXPECT_EQ(data.Listed(), std::vector<int32_t>({0, 1}));
}

TEST(SceneNodeCulling, ListFiltersKeepOrderAndCompactInPlace)
{
    CullingFixtureData data(4);
    data.parameters.cullingPlanes[0] = Plane(Vector3f(1, 0, 0), 0.0f);
    data.parameters.cullingPlaneCount = 1;
    data.boxes[1].m_Center = Vector3f(-3, 0, 0);
    // Deliberately unsorted, so a filter that sorted its output or swapped in the last entry would
    // be noticed.
    const int32_t start[] = {3, 1, 0, 2};
    std::copy(start, start + 4, data.list.indices);
    data.list.size = 4;
    CullListWithPlanes(data.parameters, data.boxes.data(), data.list);
    EXPECT_EQ(data.Listed(), std::vector<int32_t>({3, 0, 2}));

    // No occlusion module: the list stays.
    CullListWithOcclusion(data.boxes.data(), nullptr, data.list);
    EXPECT_EQ(data.Listed(), std::vector<int32_t>({3, 0, 2}));

    data.parameters.layerCullMode = 2;
    data.parameters.layerCullDistances[0] = 1.0f;
    data.parameters.position = Vector3f(0, 0, 0);
    // The squared distance 2.25 exceeds 1, so node 2 goes although its box reaches back to z =
    // 0.5. Nodes 3 and 0 sit at the origin and stay.
    data.boxes[2].m_Center = Vector3f(0, 0, 1.5f);
    CullListByLayerDistance(data.parameters, data.nodes.data(), data.boxes.data(), data.list);
    EXPECT_EQ(data.Listed(), std::vector<int32_t>({3, 0}));

    std::vector<int32_t> otherStorage(4, -1);
    // Starts with one entry already in it, so the split has to append at slot 1 instead of
    // overwriting slot 0.
    IndexList other{otherStorage.data(), 1, 4};
    data.nodes[3].dynamicOccludee = 0;
    SplitByDynamicOccludee(data.nodes.data(), data.list, other);
    EXPECT_EQ(data.Listed(), std::vector<int32_t>({0}));
    EXPECT_EQ(other.size, 2u);
    EXPECT_EQ(otherStorage[1], 3);
}

TEST(SceneNodeCulling, SpheresSetClearOrKeepTheirBit)
{
    SceneCullingParameters parameters;
    parameters.cullingPlanes[0] = Plane(Vector3f(0, 1, 0), 0.0f);
    parameters.cullingPlaneCount = 1;
    // Centre in xyz, radius in w, tested against y >= 0.
    const Vector4f spheres[] = {{0, 1, 0, 0.5f}, {0, -1, 0, 1.0f}, {0, -2, 0, 0.5f}, {0, -2, 0, 0.5f}};
    // The bits besides 0x02 must survive: 0x10 becomes 0x12 when the bit is set, and 0x13 becomes
    // 0x11 when it is cleared.
    uint8_t states[] = {0x10, 0x00, 0x13, 0x13};
    // The end of the range is exclusive, so sphere 3 keeps its state although it equals sphere 2.
    CullSpheresWithPlanes(parameters, spheres, 0, 3, states, 0x02, true);
    // Inside, touching (counts as inside), outside and cleared, outside and out of range.
    EXPECT_EQ(states[0], 0x12);
    EXPECT_EQ(states[1], 0x02);
    EXPECT_EQ(states[2], 0x11);
    EXPECT_EQ(states[3], 0x13);
    // With the last argument false, a sphere outside keeps its bit instead of losing it.
    CullSpheresWithPlanes(parameters, spheres, 3, 4, states, 0x02, false);
    EXPECT_EQ(states[3], 0x13);
}
} // namespace SceneNodeCullingTests
