// The CPU mesh: vertices against the sub-meshes that reference them, index
// checks in order, 16- and 32-bit indices, sub-mesh counts, bounds and normals.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace MeshEngineTests
{
const Vector3f kQuad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};

class MeshTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Mesh = NewRegisteredObject<Mesh>();
        ASSERT_TRUE(m_Mesh->SetVertices(kQuad, 4));
        m_Mesh->SetSubMeshCount(1);
    }
    Mesh* m_Mesh = nullptr;
};

TEST_F(MeshTest, IndexChecksRunInOrderAndRefuseNegativeAndPastTheEndVertices)
{
    const int32_t valid[6] = {0, 1, 2, 0, 2, 3};
    const int32_t four[4] = {0, 1, 2, 3};
    const int32_t past[3] = {0, 1, 4};
    const int32_t negative[3] = {-1, 0, 1};
    const std::string outOfBounds = "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4";
    struct Case
    {
        const int32_t* indices;
        uint32_t count;
        int32_t subMesh;
        int32_t topology;
        int32_t baseVertex;
        std::string message;
    };
    const Case cases[] = {
        {nullptr, 3, 0, 0, 0, "failed setting triangles. triangles is NULL"},
        {valid, 6, 1, 0, 0, "Failed setting triangles. Submesh index is out of bounds."},
        {four, 4, 0, 0, 0, "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {past, 3, 0, 0, 0, outOfBounds},
        {valid, 3, 0, 0, 2, outOfBounds},
        {negative, 3, 0, 0, 0, outOfBounds},
        // A negative base vertex reaches below vertex 0.
        {valid, 3, 0, 0, -1, outOfBounds},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(m_Mesh->SetIndices(c.indices, c.count, c.subMesh, c.topology, true, c.baseVertex)) << c.message;
        ASSERT_EQ(capture.Count(), 1u) << c.message;
        EXPECT_EQ(capture.Entry(0).message, c.message);
        EXPECT_EQ(capture.Entry(0).instanceID, m_Mesh->GetInstanceID());
        EXPECT_EQ(m_Mesh->GetSubMesh(0).indexCount, 0u);
    }
    // Four indices pass as a line strip: the multiple of 3 binds triangles only.
    EXPECT_TRUE(m_Mesh->SetIndices(four, 4, 0, 4, false, 0));
    // A negative base vertex is fine while every index stays in range.
    const int32_t shifted[3] = {1, 2, 3};
    ASSERT_TRUE(m_Mesh->SetIndices(shifted, 3, 0, 0, true, -1));
    dynamic_array<uint32_t> read(kMemTempAlloc);
    ASSERT_TRUE(m_Mesh->GetIndices(0, true, read));
    EXPECT_EQ(std::vector<uint32_t>(read.begin(), read.end()), (std::vector<uint32_t>{0, 1, 2}));
    ASSERT_TRUE(m_Mesh->GetIndices(0, false, read));
    EXPECT_EQ(std::vector<uint32_t>(read.begin(), read.end()), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(m_Mesh->GetSubMesh(0).localAABB, AABB(Vector3f(0.5f, 1, 0), Vector3f(0.5f, 1, 0)));

    ScopedLogCapture capture;
    EXPECT_FALSE(m_Mesh->GetIndices(1, true, read));
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(capture.Entry(0).message, "Failed getting indices. Submesh index is out of bounds.");
}

TEST_F(MeshTest, VerticesTooFewForTheTrianglesKeepTheOldPositions)
{
    const int32_t triangle[3] = {0, 2, 3};
    ASSERT_TRUE(m_Mesh->SetIndices(triangle, 3, 0, 0, true, 0));
    const Vector3f three[3] = {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
    ScopedLogCapture capture;
    EXPECT_FALSE(m_Mesh->SetVertices(three, 3));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.");
    EXPECT_EQ(m_Mesh->GetVertexCount(), 4u);
    EXPECT_EQ(reinterpret_cast<const Vector3f*>(m_Mesh->GetChannelData(kMeshChannelVertex))[3], kQuad[3]);

    // Growing keeps other channels and fills the colours of new vertices white.
    const uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    m_Mesh->SetChannel(kMeshChannelColor, kMeshChannelUNorm8, 4, red);
    const Vector3f six[6] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {-4, 0, 0}, {0, 0, 8}};
    ASSERT_TRUE(m_Mesh->SetVertices(six, 6));
    const uint8_t* colors = m_Mesh->GetChannelData(kMeshChannelColor);
    EXPECT_EQ(colors[12], 255);
    EXPECT_EQ(colors[13], 0);
    EXPECT_EQ(colors[16], 255);
    EXPECT_EQ(colors[17], 255);
    // A new count brings the bounds along at once; the same count leaves them.
    EXPECT_EQ(m_Mesh->GetBounds(), AABB(Vector3f(-1.5f, 1, 4), Vector3f(2.5f, 1, 4)));
    const Vector3f moved[6] = {{10, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {-4, 0, 0}, {0, 0, 8}};
    ASSERT_TRUE(m_Mesh->SetVertices(moved, 6));
    EXPECT_EQ(m_Mesh->GetBounds(), AABB(Vector3f(-1.5f, 1, 4), Vector3f(2.5f, 1, 4)));
    m_Mesh->RecalculateBounds();
    EXPECT_EQ(m_Mesh->GetBounds(), AABB(Vector3f(3, 1, 4), Vector3f(7, 1, 4)));
}

TEST_F(MeshTest, SubMeshesShareOneBufferThatWidensTo32Bits)
{
    dynamic_array<Vector3f> many(70000, Vector3f(1, 1, 1), kMemTempAlloc);
    ASSERT_TRUE(m_Mesh->SetVertices(many.data(), 70000));
    m_Mesh->SetSubMeshCount(3);
    const int32_t first[3] = {0, 1, 2};
    const int32_t second[6] = {3, 4, 5, 6, 7, 8};
    const int32_t wide[3] = {69999, 65536, 1};
    ASSERT_TRUE(m_Mesh->SetIndices(first, 3, 0, 0, false, 0));
    ASSERT_TRUE(m_Mesh->SetIndices(second, 6, 1, 0, false, 0));
    EXPECT_FALSE(m_Mesh->Uses32BitIndices());
    ASSERT_TRUE(m_Mesh->SetIndices(wide, 3, 2, 0, false, 0));
    EXPECT_TRUE(m_Mesh->Uses32BitIndices());
    // Replacing the first sub-mesh with fewer indices moves the later ones.
    const int32_t shorter[3] = {9, 9, 9};
    ASSERT_TRUE(m_Mesh->SetIndices(shorter, 3, 1, 0, false, 0));
    dynamic_array<uint32_t> read(kMemTempAlloc);
    ASSERT_TRUE(m_Mesh->GetIndices(2, false, read));
    EXPECT_EQ(std::vector<uint32_t>(read.begin(), read.end()), (std::vector<uint32_t>{69999, 65536, 1}));
    EXPECT_EQ(m_Mesh->GetSubMesh(2).firstIndex, 6u);

    // Fewer sub-meshes cut the buffer; more append empty ones; 0 clears.
    m_Mesh->SetSubMeshCount(1);
    m_Mesh->SetSubMeshCount(2);
    EXPECT_EQ(m_Mesh->GetSubMesh(1).firstIndex, 3u);
    EXPECT_EQ(m_Mesh->GetSubMesh(1).indexCount, 0u);
    m_Mesh->SetSubMeshCount(0);
    EXPECT_EQ(m_Mesh->GetSubMeshCount(), 0);
}

TEST_F(MeshTest, BoundsPassOverNaNComponentsAndSubMeshesHoldOnlyTheirVertices)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3f points[5] = {{nan, 1, 0}, {2, nan, -1}, {-3, 4, nan}, {1, 1, 1}, {100, 100, 100}};
    ASSERT_TRUE(m_Mesh->SetVertices(points, 5));
    m_Mesh->RecalculateBounds();
    // x over 2, -3, 1, 100; y over 1, 4, 1, 100; z over 0, -1, 1, 100.
    EXPECT_EQ(m_Mesh->GetBounds(), AABB(Vector3f(48.5f, 50.5f, 49.5f), Vector3f(51.5f, 49.5f, 50.5f)));
    // An odd count of indices, none naming the far vertex.
    const int32_t indices[9] = {0, 1, 2, 3, 0, 1, 2, 3, 0};
    ASSERT_TRUE(m_Mesh->SetIndices(indices, 9, 0, 0, true, 0));
    EXPECT_EQ(m_Mesh->GetSubMesh(0).localAABB, AABB(Vector3f(-0.5f, 2.5f, 0), Vector3f(2.5f, 1.5f, 1)));

    // A component that is NaN in every point stays NaN.
    const Vector3f blank[2] = {{nan, 1, 2}, {nan, 3, 4}};
    m_Mesh->SetSubMeshCount(0);
    ASSERT_TRUE(m_Mesh->SetVertices(blank, 2));
    m_Mesh->RecalculateBounds();
    EXPECT_TRUE(std::isnan(m_Mesh->GetBounds().m_Center.x));
    EXPECT_EQ(m_Mesh->GetBounds().m_Center.y, 2.0f);
}

TEST_F(MeshTest, NormalsFollowTheTrianglesAndClearKeepsOrDropsTheLayout)
{
    const int32_t quad[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(m_Mesh->SetIndices(quad, 6, 0, 0, true, 0));
    m_Mesh->RecalculateNormals();
    ASSERT_TRUE(m_Mesh->HasChannel(kMeshChannelNormal));
    const Vector3f* normals = reinterpret_cast<const Vector3f*>(m_Mesh->GetChannelData(kMeshChannelNormal));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(normals[i], Vector3f(0, 0, 1)) << i;

    m_Mesh->Clear(true);
    EXPECT_EQ(m_Mesh->GetVertexCount(), 0u);
    EXPECT_EQ(m_Mesh->GetSubMeshCount(), 0);
    EXPECT_TRUE(m_Mesh->HasChannel(kMeshChannelNormal));
    ASSERT_TRUE(m_Mesh->SetVertices(kQuad, 4));
    m_Mesh->Clear(false);
    EXPECT_FALSE(m_Mesh->HasChannel(kMeshChannelVertex));
    EXPECT_FALSE(m_Mesh->HasChannel(kMeshChannelNormal));
}
} // namespace MeshEngineTests
