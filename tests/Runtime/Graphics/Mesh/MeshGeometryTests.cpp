// What a mesh computes from its vertices and indices: bounds, triangle lists
// of every topology, primitive counts, vertex ranges, normals and the skin
// queries with per-bone boxes.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace MeshGeometryTests
{
// Checks the values a mesh derives from its own data: bounds, triangle lists, primitive counts,
// vertex ranges, normals and per-bone boxes. A test fills the fixture's empty mesh with positions
// and then indices, calls the calculation and compares the result with numbers worked out by hand.
// Derived values are refreshed on request, so a test that edits the data calls the calculation
// again before it looks. Some tests write skin or blend-shape data straight into the mesh's
// containers, and those have to unshare the payload or mark the change themselves.
class MeshGeometryTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Mesh = NewRegisteredObject<Mesh>();
    }
    // The final 0 is the base vertex; the test that needs another one calls the mesh directly. The
    // sub-mesh must already exist, so tests with several set the count first.
    void SetIndices(std::initializer_list<int32_t> indices, int32_t topology, int32_t subMesh = 0)
    {
        const std::vector<int32_t> values(indices);
        ASSERT_TRUE(m_Mesh->SetIndices(values.data(), uint32_t(values.size()), subMesh, topology, false, 0));
    }
    // Starts from an empty array for each call, so a refused sub-mesh shows as an empty list
    // together with the expected result code.
    std::vector<uint32_t> Triangles(int32_t subMesh, MeshTrianglesResult expected = MeshTrianglesResult::kSuccess)
    {
        dynamic_array<uint32_t> out(kMemTempAlloc);
        EXPECT_EQ(m_Mesh->AppendSubMeshTriangles(out, subMesh, true), expected);
        return std::vector<uint32_t>(out.begin(), out.end());
    }
    void SetPositions(std::initializer_list<Vector3f> positions)
    {
        const std::vector<Vector3f> values(positions);
        ASSERT_TRUE(m_Mesh->SetVertices(values.data(), uint32_t(values.size())));
    }

    Mesh* m_Mesh = nullptr;
};

TEST_F(MeshGeometryTest, BoundsPassOverNaNAndGrowWithBlendShapeDeltas)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is passed over per component, not per vertex: vertex 0 gives no x but still counts for y
    // and z.
    SetPositions({{nan, 1, 0}, {2, nan, -1}, {-3, 4, nan}, {1, 1, 1}, {100, 100, 100}});
    m_Mesh->RecalculateBounds();
    // x over 2, -3, 1, 100; y over 1, 4, 1, 100; z over 0, -1, 1, 100.
    EXPECT_EQ(m_Mesh->GetBounds(), AABB(Vector3f(48.5f, 50.5f, 49.5f), Vector3f(51.5f, 49.5f, 50.5f)));
    EXPECT_EQ(m_Mesh->GetSubMesh(0).localAABB, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))) << "no indices: a zero box";
    SetIndices({0, 1, 2, 3, 0, 1}, kMeshTopologyTriangles);
    m_Mesh->RecalculateBounds();
    // Vertex 4 is not indexed, so 100 drops out: x runs from -3 to 2, y from 1 to 4 and z from -1
    // to 1, which gives the centre (-0.5, 2.5, 0).
    EXPECT_EQ(m_Mesh->GetSubMesh(0).localAABB, AABB(Vector3f(-0.5f, 2.5f, 0), Vector3f(2.5f, 1.5f, 1)));

    BlendShapeVertex delta;
    // Vertex 3 has z = 1, so the delta of 200 can carry it to 201, beyond the previous limit of
    // 100.
    delta.index = 3;
    delta.vertex = Vector3f(0, 0, 200);
    m_Mesh->GetBlendShapeData().vertices.push_back(delta);
    m_Mesh->RecalculateBounds();
    EXPECT_EQ(m_Mesh->GetBounds().GetMax().z, 201.0f);
    // A component NaN in every point stays NaN; no vertices give a zero box.
    m_Mesh->GetBlendShapeData().Clear();
    // The old indices reach up to vertex 3, so the sub-mesh goes before the mesh shrinks to two
    // positions.
    m_Mesh->SetSubMeshCount(0);
    SetPositions({{nan, 1, 2}, {nan, 3, 4}});
    m_Mesh->RecalculateBounds();
    EXPECT_TRUE(std::isnan(m_Mesh->GetBounds().m_Center.x));
    // y has two usable values, 1 and 3, although x has none.
    EXPECT_EQ(m_Mesh->GetBounds().m_Center.y, 2.0f);
    m_Mesh->Clear(false);
    m_Mesh->RecalculateBounds();
    EXPECT_EQ(m_Mesh->GetBounds(), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

TEST_F(MeshGeometryTest, TrianglesOfEveryTopology)
{
    SetPositions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}});
    m_Mesh->SetSubMeshCount(6);
    SetIndices({0, 1, 2, 3, 4}, kMeshTopologyTriangleStrip, 0);
    SetIndices({0, 0, 1, 2}, kMeshTopologyTriangleStrip, 1);
    SetIndices({0, 1, 2, 3, 4, 0}, kMeshTopologyQuads, 2);
    SetIndices({0, 1, 2, 3}, kMeshTopologyLines, 3);
    SetIndices({2, 3, 4}, kMeshTopologyTriangles, 4);
    // The stored indices stay 1, 2, 3; the base vertex of 1 is added when the triangles are read,
    // giving 2, 3, 4.
    ASSERT_TRUE(m_Mesh->SetIndices(std::vector<int32_t>{1, 2, 3}.data(), 3, 5, kMeshTopologyTriangles, false, 1));
    // Five strip indices make three triangles. The middle one, 1, 2, 3, is odd and comes out as 2,
    // 1, 3 so that it faces the same way as its neighbours.
    EXPECT_EQ(Triangles(0), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 2, 3, 4}));
    EXPECT_EQ(Triangles(1), (std::vector<uint32_t>{1, 0, 2})) << "j = 0 is degenerate, j = 1 odd";
    EXPECT_EQ(Triangles(2), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3})) << "the last two indices are ignored";
    EXPECT_EQ(Triangles(3, MeshTrianglesResult::kTopologyWithoutTriangles), std::vector<uint32_t>{});
    EXPECT_EQ(Triangles(4), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(Triangles(5), (std::vector<uint32_t>{2, 3, 4})) << "the base vertex applied";
    EXPECT_EQ(Triangles(6, MeshTrianglesResult::kSubMeshOutOfBounds), std::vector<uint32_t>{});

    dynamic_array<uint32_t> all(kMemTempAlloc);
    ScopedLogCapture capture;
    m_Mesh->GetAllTriangles(all);
    // The terms are the strips, the quads, the triangles and the base-vertex sub-mesh: 24 in
    // total. The line sub-mesh adds nothing but the one message, and the sub-meshes behind it are
    // still read.
    EXPECT_EQ(all.size(), 9u + 3 + 6 + 3 + 3);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Failed getting triangles. Submesh topology is lines or points.");
}

TEST_F(MeshGeometryTest, PrimitiveCountsPerTopology)
{
    SetPositions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}});
    struct Case
    {
        int32_t topology;
        std::vector<int32_t> indices;
        uint64_t primitives;
    };
    // For n indices: triangles n / 3, strips n - 2, quads two per full group of four (7 indices
    // make one quad, so 2), lines n / 2, line strips n - 1, points n. Divisions round down, and
    // too few indices count as 0.
    const Case cases[] = {
        {kMeshTopologyTriangles, {0, 1, 2, 2, 3, 4}, 2}, {kMeshTopologyTriangleStrip, {0, 1, 2, 3}, 2},
        {kMeshTopologyTriangleStrip, {0}, 0},            {kMeshTopologyQuads, {0, 1, 2, 3, 4, 0, 1}, 2},
        {kMeshTopologyLines, {0, 1, 2}, 1},              {kMeshTopologyLineStrip, {0, 1, 2}, 2},
        {kMeshTopologyLineStrip, {}, 0},                 {kMeshTopologyPoints, {0, 1, 4}, 3},
    };
    uint64_t total = 0;
    m_Mesh->SetSubMeshCount(int32_t(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        ASSERT_TRUE(m_Mesh->SetIndices(c.indices.data(), uint32_t(c.indices.size()), int32_t(i), c.topology, false, 0));
        total += c.primitives;
    }
    // The mesh reports one sum over its sub-meshes, here 2 + 2 + 0 + 2 + 1 + 2 + 0 + 3 = 12.
    EXPECT_EQ(m_Mesh->GetPrimitiveCount(), total);
    // The two short cases are repeated without others around them, so that 0 - 1 or 1 - 2 could
    // not be hidden in a larger sum.
    m_Mesh->SetSubMeshCount(1);
    ASSERT_TRUE(m_Mesh->SetIndices(nullptr, 0, 0, kMeshTopologyLineStrip, false, 0));
    EXPECT_EQ(m_Mesh->GetPrimitiveCount(), 0u);
    m_Mesh->SetSubMeshCount(2);
    ASSERT_TRUE(m_Mesh->SetIndices(std::vector<int32_t>{3}.data(), 1, 1, kMeshTopologyTriangleStrip, false, 0));
    EXPECT_EQ(m_Mesh->GetPrimitiveCount(), 0u);
}

TEST_F(MeshGeometryTest, VertexRangesAndTheIndexFit)
{
    std::vector<Vector3f> positions(10, Vector3f(0, 0, 0));
    ASSERT_TRUE(m_Mesh->SetVertices(positions.data(), 10));
    SetIndices({7, 3, 9}, kMeshTopologyTriangles);
    m_Mesh->RecalculateSubMeshVertexRange(0);
    // The range runs from the smallest index to the largest, with the unused vertices between
    // them: 3 to 9 is 9 - 3 + 1 = 7 vertices.
    EXPECT_EQ(m_Mesh->GetSubMesh(0).firstVertex, 3u);
    EXPECT_EQ(m_Mesh->GetSubMesh(0).vertexCount, 7u);
    // The largest index is 9, so 10 vertices are just enough and 9 are one too few.
    EXPECT_TRUE(m_Mesh->IndicesFitVertexCount(10));
    EXPECT_FALSE(m_Mesh->IndicesFitVertexCount(9));
    m_Mesh->SetSubMeshCount(0);
    EXPECT_TRUE(m_Mesh->IndicesFitVertexCount(0)) << "no indices fit anything";
}

TEST_F(MeshGeometryTest, NormalsFollowTheTrianglesAndLeaveUnusedVerticesZero)
{
    // The rectangle lies in the xy plane and is wound counter-clockwise: the edges (1, 0, 0) and
    // (1, 2, 0) have the cross product (0, 0, 2), which normalises to (0, 0, 1).
    SetPositions({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {5, 5, 5}});
    SetIndices({0, 1, 2, 0, 2, 3}, kMeshTopologyTriangles);
    m_Mesh->RecalculateNormals();
    ASSERT_TRUE(m_Mesh->HasChannel(kShaderChannelNormal));
    float normals[15];
    m_Mesh->ExtractChannelFloats(kShaderChannelNormal, 3, normals);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(Vector3f(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]), Vector3f(0, 0, 1)) << v;
    EXPECT_EQ(Vector3f(normals[12], normals[13], normals[14]), Vector3f(0, 0, 0)) << "no triangle references vertex 4";
    // A normal channel in bytes gets the same normals, converted.
    ChannelFormatTable formats = kDefaultChannelFormats;
    formats.channels[kShaderChannelNormal] = {kChannelFormatSNorm8, 4};
    // The channel already exists, so this changes its format; the next calculation must write into
    // that format and not switch the channel back to floats.
    m_Mesh->AddChannels(1u << kShaderChannelNormal, formats);
    m_Mesh->RecalculateNormals();
    EXPECT_EQ(m_Mesh->GetChannelFormat(kShaderChannelNormal), kChannelFormatSNorm8);
    m_Mesh->ExtractChannelFloats(kShaderChannelNormal, 3, normals);
    EXPECT_FLOAT_EQ(normals[2], 1.0f);
}

TEST_F(MeshGeometryTest, NegativeOrMissingSkinIndicesLeaveNoBoneBoxes)
{
    SetPositions({{0, 0, 0}, {1, 0, 0}});
    m_Mesh->UnshareMeshData();
    m_Mesh->GetSharedMeshData()->GetBindPoses().push_back(Matrix4x4f::identity);
    // The order matters: the first round needs a mesh that has no weights yet, and the second one
    // adds them.
    for (const char* name : {"bind poses without weights", "a negative index"})
    {
        if (std::string(name) == "a negative index")
        {
            const BoneWeights4 weights[2] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {-1, 0, 0, 0}}};
            m_Mesh->SetBoneWeightsUnchecked(weights, 2);
            // A negative index gives -2, which keeps it apart from the -1 of a mesh without
            // weights.
            EXPECT_EQ(m_Mesh->GetMaxBoneIndex(), -2);
        }
        else
        {
            EXPECT_EQ(m_Mesh->GetMaxBoneIndex(), -1);
        }
        ScopedLogCapture capture;
        m_Mesh->UpdateBonesAABB();
        ASSERT_EQ(capture.Count(), 1u) << name;
        EXPECT_EQ(capture.Entry(0).message, "Bone index is not within the number of bones.");
        EXPECT_EQ(capture.Entry(0).instanceID, m_Mesh->GetInstanceID());
        // One bad index discards the boxes of all bones, so a caller sees an empty array and not a
        // partly filled one.
        EXPECT_TRUE(m_Mesh->GetBonesAABB().empty());
    }
    // Too large an index: the same.
    const BoneWeights4 beyond[2] = {{{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    // Bone 1 does not exist, as there is a single bind pose and the valid indices end at 0.
    m_Mesh->SetBoneWeightsUnchecked(beyond, 2);
    ScopedLogCapture capture;
    m_Mesh->UpdateBonesAABB();
    EXPECT_EQ(capture.CountContaining("Bone index is not within the number of bones."), 1u);
}

TEST_F(MeshGeometryTest, BoneBoxesLieInBoneSpaceWithAndWithoutBlendShapes)
{
    SetPositions({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(10, 0, 0));
    m_Mesh->UnshareMeshData();
    m_Mesh->GetSharedMeshData()->GetBindPoses().push_back(Matrix4x4f::identity);
    m_Mesh->GetSharedMeshData()->GetBindPoses().push_back(moved);
    // Vertex 0 on bone 0, vertex 1 on bone 1, vertex 2 on both; a zero weight does not count.
    const BoneWeights4 weights[3] = {{{1, 0, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}};
    m_Mesh->SetBoneWeightsUnchecked(weights, 3);
    EXPECT_EQ(m_Mesh->GetMaxBoneIndex(), 1);
    m_Mesh->UpdateBonesAABB();
    ASSERT_EQ(m_Mesh->GetBonesAABB().size(), 2u);
    // Bone 0 moves vertices 0 and 2, (1, 0, 0) and (0, 0, 3). Its bind pose is the identity, so
    // the box spans them as they are.
    EXPECT_EQ(m_Mesh->GetBonesAABB()[0], MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 0, 3)));
    // Bone 1 moves vertices 1 and 2, which its bind pose shifts by 10 along x to (10, 2, 0) and
    // (10, 0, 3). Vertex 0 names this bone with a weight of zero; counted, it would have stretched
    // the box to x = 11.
    EXPECT_EQ(m_Mesh->GetBonesAABB()[1], MinMaxAABB(Vector3f(10, 0, 0), Vector3f(10, 2, 3)));

    BlendShapeVertex delta;
    delta.index = 0;
    delta.vertex = Vector3f(0, 5, 0);
    m_Mesh->GetBlendShapeData().vertices.push_back(delta);
    // The delta was pushed straight into the container, so the mesh has to be told. Marking the
    // positions drops the old boxes, and they stay empty until the next update.
    m_Mesh->MarkModified(1u << kShaderChannelPosition, false);
    EXPECT_TRUE(m_Mesh->GetBonesAABB().empty()) << "positions changed";
    m_Mesh->UpdateBonesAABB();
    // Vertex 0 can now also be at (1, 5, 0), which raises y to 5 for bone 0. The box of bone 1 is
    // unchanged, since vertex 0 has no weight on it.
    EXPECT_EQ(m_Mesh->GetBonesAABB()[0], MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 5, 3)));
    EXPECT_EQ(m_Mesh->GetBonesAABB()[1], MinMaxAABB(Vector3f(10, 0, 0), Vector3f(10, 2, 3)));

    // The vertex lists per bone, in vertex order.
    BoneVertexLists lists;
    // Asks for three bones although the weights use two, to see that a bone without vertices still
    // gets its place.
    m_Mesh->CollectBoneVertices(lists, 3);
    EXPECT_EQ(lists.GetBoneCount(), 3u);
    EXPECT_EQ(std::vector<uint32_t>(lists.vertices.begin(), lists.vertices.end()), (std::vector<uint32_t>{0, 2, 1, 2}));
    // The vertices of bone b lie from starts[b] up to starts[b + 1]: 0 and 2 for bone 0, 1 and 2
    // for bone 1, and an empty range from 4 to 4 for bone 2. The extra last entry closes the range
    // of the last bone.
    EXPECT_EQ(std::vector<uint32_t>(lists.starts.begin(), lists.starts.end()), (std::vector<uint32_t>{0, 2, 4, 4}));
}
} // namespace MeshGeometryTests
