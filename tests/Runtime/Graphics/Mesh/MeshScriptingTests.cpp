// What scripts set and get on a mesh: the channel setters and their length
// checks as one table, the sub-mesh index setter's flags as one table, and
// the index and triangle getters.
#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "tests/Runtime/Graphics/Mesh/MeshTestSupport.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace MeshScriptingTests
{
// Sets mesh data through the script-facing calls, then checks the return value, the log entry and
// the state the mesh is left in. The fixture supplies a new mesh, MakeQuad fills it, and Indices
// reads a sub-mesh back as a plain vector. Log captures are opened around the calls under test, so
// their entry counts belong to those calls. The channel table runs all its rows on one mesh, so a
// row sees what earlier rows left; the sub-mesh index table builds a new mesh for each row.
const Vector3f kQuad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};
// The channel setters log their length errors without naming an object. SetVertices,
// SetBoneWeights and the index calls log with the mesh's instance ID instead.
constexpr int32_t kNoContext = -1;

// Copies into a std::vector so that a result can be compared with a braced list in one EXPECT_EQ.
std::vector<uint32_t> Values(const dynamic_array<uint32_t>& values)
{
    return std::vector<uint32_t>(values.begin(), values.end());
}

class MeshScriptingTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Mesh = NewRegisteredObject<Mesh>();
    }
    // Four vertices; sub-mesh 0 holds the given triangle indices.
    void MakeQuad(std::vector<int32_t> indices = {0, 1, 2, 0, 2, 3})
    {
        // Positions come first because SetIndices checks the indices against the vertex count. A
        // failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(m_Mesh->SetVertices(kQuad, 4));
        ASSERT_TRUE(m_Mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, true, 0));
    }
    // Reads the stored indices without the base vertex added, which is what the false argument
    // selects.
    std::vector<uint32_t> Indices(int32_t subMesh) const
    {
        dynamic_array<uint32_t> out(kMemTempAlloc);
        // This has to be EXPECT: the ASSERT macros return without a value, so they do not compile
        // in a function that returns a vector.
        EXPECT_TRUE(m_Mesh->GetIndices(subMesh, false, out));
        return Values(out);
    }

    // The index flag test points this at new meshes as it goes; MakeQuad and Indices work on
    // whichever mesh it holds at the time.
    Mesh* m_Mesh = nullptr;
};

TEST_F(MeshScriptingTest, ChannelSettersCheckLengthsAndChangeNothingOnFailure)
{
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Vector4f tangents[4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
    const ColorRGBA colors32[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    const ColorRGBAf colors[4] = {};
    // Enough for the largest accepted row, 4 vertices of 3 floats. The rows with dimension 5 and
    // with 5 tangents ask for more than their arrays hold, so they count on being refused before
    // any data is read.
    const float uvs[16] = {0.5f, 0.25f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    const std::string tail = " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
    struct Case
    {
        const char* name;
        // The lambdas hold references to the arrays above, so a row is usable only inside this
        // test.
        std::function<void(Mesh&)> set;
        int32_t channel;
        bool present; // the channel afterwards
        std::string message; // "" when nothing is logged
    };
    // Row order matters. Normals are set, survive a short array, and then go away with an empty
    // one, which counts as removal and logs nothing. The failing colour rows come before the good
    // one, so they show that a refused call adds no channel. UV names in messages count from one,
    // with the first bare: set 0 is Mesh.uv and set 7 is Mesh.uv8. A dimension of 5 or a set of 8
    // is ignored without a log entry.
    const Case cases[] = {
        {"normals", [&](Mesh& m) { m.SetNormals(normals, 4); }, kShaderChannelNormal, true, ""},
        {"short normals", [&](Mesh& m) { m.SetNormals(normals, 3); }, kShaderChannelNormal, true, "Mesh.normals" + tail},
        {"empty normals", [&](Mesh& m) { m.SetNormals(normals, 0); }, kShaderChannelNormal, false, ""},
        {"long tangents", [&](Mesh& m) { m.SetTangents(tangents, 5); }, kShaderChannelTangent, false, "Mesh.tangents" + tail},
        {"tangents", [&](Mesh& m) { m.SetTangents(tangents, 4); }, kShaderChannelTangent, true, ""},
        {"short colors32", [&](Mesh& m) { m.SetColors32(colors32, 2); }, kShaderChannelColor, false, "Mesh.colors" + tail},
        {"short colors", [&](Mesh& m) { m.SetColors(colors, 1); }, kShaderChannelColor, false, "Mesh.colors" + tail},
        {"colors32", [&](Mesh& m) { m.SetColors32(colors32, 4); }, kShaderChannelColor, true, ""},
        {"short uv", [&](Mesh& m) { m.SetUVs(0, uvs, 2, 3); }, kShaderChannelTexCoord0, false, "Mesh.uv" + tail},
        {"short uv8", [&](Mesh& m) { m.SetUVs(7, uvs, 2, 3); }, kShaderChannelTexCoord7, false, "Mesh.uv8" + tail},
        {"uv2 of 3 floats", [&](Mesh& m) { m.SetUVs(1, uvs, 3, 4); }, kShaderChannelTexCoord1, true, ""},
        {"dimension 5", [&](Mesh& m) { m.SetUVs(2, uvs, 5, 4); }, kShaderChannelTexCoord2, false, ""},
        {"set 8", [&](Mesh& m) { m.SetUVs(8, uvs, 2, 4); }, kShaderChannelBlendWeights, false, ""},
    };
    MakeQuad();
    for (const Case& c : cases)
    {
        // A capture per row keeps the count at 0 or 1 whatever earlier rows logged.
        ScopedLogCapture capture;
        c.set(*m_Mesh);
        EXPECT_EQ(m_Mesh->HasChannel(c.channel), c.present) << c.name;
        EXPECT_EQ(m_Mesh->GetVertexCount(), 4u) << c.name;
        if (c.message.empty())
        {
            EXPECT_EQ(capture.Count(), 0u) << c.name;
            continue;
        }
        // Entry(0) is read next, so the count has to stop the test when it is wrong.
        ASSERT_EQ(capture.Count(), 1u) << c.name;
        EXPECT_EQ(capture.Entry(0).message, c.message) << c.name;
        EXPECT_EQ(capture.Entry(0).instanceID, kNoContext) << c.name;
    }
    // The UV channel keeps the three floats per vertex it was given, and colours set as bytes stay
    // in the byte format.
    EXPECT_EQ(m_Mesh->GetChannelDimension(kShaderChannelTexCoord1), 3);
    EXPECT_EQ(m_Mesh->GetChannelFormat(kShaderChannelColor), kChannelFormatUNorm8);
    uint8_t bytes[16];
    m_Mesh->ExtractColors32(bytes);
    // Four vertices of four bytes come back bit for bit, so no row after the good colours32 one
    // disturbed them.
    EXPECT_EQ(std::memcmp(bytes, colors32, 16), 0);
}

TEST_F(MeshScriptingTest, PositionsAndBoneWeightsKeepTheMeshOnBadCounts)
{
    MakeQuad();
    const std::string tooSmall =
        "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.";
    {
        ScopedLogCapture capture;
        // The quad's second triangle uses vertex 3, and three positions would leave only 0 to 2,
        // so the call is refused and the old four stay.
        EXPECT_FALSE(m_Mesh->SetVertices(kQuad, 3));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, tooSmall);
        EXPECT_EQ(capture.Entry(0).instanceID, m_Mesh->GetInstanceID());
        EXPECT_EQ(m_Mesh->GetVertexCount(), 4u);
    }
    // The same count keeps the stored bounds; a new count recomputes them.
    const AABB stored(Vector3f(9, 9, 9), Vector3f(1, 1, 1));
    // A box that matches neither set of positions, so a recomputed one could not be mistaken for
    // it.
    m_Mesh->SetBounds(stored);
    const Vector3f moved[4] = {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 0}};
    ASSERT_TRUE(m_Mesh->SetVertices(moved, 4));
    EXPECT_EQ(m_Mesh->GetBounds(), stored);
    // The triangles must let go of vertex 3 before the vertex count can drop to 3.
    const int32_t lower[3] = {0, 1, 2};
    ASSERT_TRUE(m_Mesh->SetIndices(lower, 3, 0, kMeshTopologyTriangles, true, 0));
    ASSERT_TRUE(m_Mesh->SetVertices(moved, 3));
    // AABB takes a centre and a half size. The three positions left span 0 to 2 in x and 0 to 4 in
    // y, giving centre (1, 2, 0) and the same half size.
    EXPECT_EQ(m_Mesh->GetBounds(), AABB(Vector3f(1, 2, 0), Vector3f(1, 2, 0)));

    BoneWeights4 weights[3] = {};
    for (BoneWeights4& w : weights)
        w.weight[0] = 1;
    ScopedLogCapture capture;
    // Two weights for three vertices: the count has to match exactly, and no skin channel appears
    // after the refusal.
    EXPECT_FALSE(m_Mesh->SetBoneWeights(weights, 2));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
    EXPECT_EQ(capture.Entry(0).instanceID, m_Mesh->GetInstanceID());
    EXPECT_FALSE(m_Mesh->HasChannel(kShaderChannelBlendWeights));
    EXPECT_TRUE(m_Mesh->SetBoneWeights(weights, 3));
    EXPECT_TRUE(m_Mesh->HasChannel(kShaderChannelBlendIndices));
    // Null with a count of 0 is a valid request that takes the skin channels away, so it returns
    // true.
    EXPECT_TRUE(m_Mesh->SetBoneWeights(nullptr, 0));
    EXPECT_FALSE(m_Mesh->HasChannel(kShaderChannelBlendWeights));
}

TEST_F(MeshScriptingTest, SubMeshIndexFlagsAsOneTable)
{
    const std::string outOfRange = "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: ";
    struct Case
    {
        const char* name;
        std::vector<uint32_t> indices; // 16-bit sources take the low halves
        int32_t topology;
        uint32_t flags;
        int32_t baseVertex;
        std::string message;           // "" for success
        std::vector<uint32_t> stored;  // sub-mesh 0 afterwards
    };
    // Failing rows expect {0, 1, 2}, the triangle MakeQuad stored, because a refused call leaves
    // the sub-mesh alone. The check is on index plus base vertex: 2 + 2 = 4 is past the last
    // vertex, 3. INT32_MAX twice makes 4294967294, which 32 bits would wrap to -2, and 1 +
    // INT32_MIN is below zero. Without the check 70000 is stored as 70000 - 65536 = 4464.
    const Case cases[] = {
        {"16-bit source", {2, 1, 0}, kMeshTopologyTriangles, kSubMeshIndicesSource16Bit, 0, "", {2, 1, 0}},
        {"quads take 4", {0, 1, 2, 3}, kMeshTopologyQuads, 0, 0, "", {0, 1, 2, 3}},
        {"a list of 4", {0, 1, 2, 3}, kMeshTopologyTriangles, 0, 0,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", {0, 1, 2}},
        {"base vertex past the end", {0, 1, 2}, kMeshTopologyTriangles, 0, 2, outOfRange + "3, VertexCount: 4", {0, 1, 2}},
        {"int limits summed in 64 bits", {uint32_t(INT32_MAX)}, kMeshTopologyPoints, 0, INT32_MAX, outOfRange + "1, VertexCount: 4", {0, 1, 2}},
        {"lowest base vertex", {1}, kMeshTopologyPoints, 0, INT32_MIN, outOfRange + "1, VertexCount: 4", {0, 1, 2}},
        {"negative index", {uint32_t(INT32_MIN)}, kMeshTopologyPoints, 0, 1, outOfRange + "1, VertexCount: 4", {0, 1, 2}},
        {"unchecked keeps the low bits", {70000, 1, 2}, kMeshTopologyTriangles, kSubMeshIndicesNoCheck, 0, "", {70000 & 0xFFFF, 1, 2}},
        {"span only grows with zeros", {}, kMeshTopologyTriangles, kSubMeshIndicesSpanOnly, 0, "", {0, 1, 2, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        m_Mesh = NewRegisteredObject<Mesh>();
        MakeQuad({0, 1, 2});
        // Narrowing keeps the low 16 bits of each value. The copy must live until the setter
        // returns, since source may point into it.
        std::vector<uint16_t> narrow(c.indices.begin(), c.indices.end());
        const void* source = c.flags & kSubMeshIndicesSource16Bit ? static_cast<const void*>(narrow.data()) : c.indices.data();
        // The span-only row has no indices to count. It asks for 6 where the sub-mesh has 3, so
        // the old three stay and three zeros follow.
        const uint32_t count = c.flags & kSubMeshIndicesSpanOnly ? 6u : uint32_t(c.indices.size());
        ScopedLogCapture capture;
        const bool set = m_Mesh->SetSubMeshIndices(c.flags & kSubMeshIndicesSpanOnly ? nullptr : source, count, 0, c.topology, c.flags,
                                                   c.baseVertex);
        EXPECT_EQ(set, c.message.empty()) << c.name;
        EXPECT_EQ(capture.Count(), c.message.empty() ? 0u : 1u) << c.name;
        // A plain test instead of ASSERT lets the remaining rows run after a wrong log count.
        if (!c.message.empty() && capture.Count() == 1)
        {
            EXPECT_EQ(capture.Entry(0).message, c.message) << c.name;
            EXPECT_EQ(capture.Entry(0).instanceID, m_Mesh->GetInstanceID()) << c.name;
        }
        EXPECT_EQ(Indices(0), c.stored) << c.name;
        // Even the unchecked 70000 does not widen the buffer; this setter keeps the mesh's index
        // format.
        EXPECT_FALSE(m_Mesh->Uses32BitIndices()) << c.name;
    }

    // Whole-mesh mode gives record 0 the mesh's range and bounds; no-bounds keeps the old box.
    m_Mesh = NewRegisteredObject<Mesh>();
    MakeQuad({0, 1, 2});
    // Held by value, since the next call rewrites the sub-mesh record it came from.
    const AABB box = m_Mesh->GetSubMesh(0).localAABB;
    const uint32_t later[3] = {1, 2, 3};
    ASSERT_TRUE(m_Mesh->SetSubMeshIndices(later, 3, 0, kMeshTopologyTriangles, kSubMeshIndicesNoBounds, 0));
    EXPECT_EQ(m_Mesh->GetSubMesh(0).localAABB, box);
    EXPECT_EQ(m_Mesh->GetSubMesh(0).firstVertex, 1u);
    // Unlike any box the quad's positions could give, so finding it in the record shows it was
    // taken from the mesh.
    m_Mesh->SetBounds(AABB(Vector3f(5, 5, 5), Vector3f(1, 1, 1)));
    const uint32_t first[3] = {0, 1, 2};
    ASSERT_TRUE(m_Mesh->SetSubMeshIndices(first, 3, 0, kMeshTopologyTriangles, kSubMeshIndicesWholeMesh, 1));
    const SubMesh& whole = m_Mesh->GetSubMesh(0);
    // The triangle touches three vertices, yet the record spans all four from 0. With base vertex
    // 1 the highest vertex used is 2 + 1 = 3, still in range.
    EXPECT_EQ(whole.firstVertex, 0u);
    EXPECT_EQ(whole.vertexCount, 4u);
    EXPECT_EQ(whole.baseVertex, 1u);
    EXPECT_EQ(whole.localAABB, AABB(Vector3f(5, 5, 5), Vector3f(1, 1, 1)));
    // Collision shapes that exist turn dirty.
    ScopedTokenMeshPhysics physics;
    // A shape has to exist first, or there is nothing to turn dirty.
    m_Mesh->GetCollisionMeshCache().GetOrCreateTriangleMesh(*m_Mesh);
    ASSERT_TRUE(m_Mesh->SetSubMeshIndices(later, 3, 0, kMeshTopologyTriangles, kSubMeshIndicesCollisionDirty, 0));
    EXPECT_TRUE(m_Mesh->GetCollisionMeshCache().IsDirty());
    // Must run while physics is still in scope: the shape is a token inside that object, and its
    // destructor puts the previous module back.
    m_Mesh->GetCollisionMeshCache().Release();
}

TEST_F(MeshScriptingTest, GrowingASubMeshMovesTheNextAndGettersFollowTheTopology)
{
    MakeQuad({0, 1, 2});
    m_Mesh->SetSubMeshCount(2);
    const int32_t second[4] = {3, 2, 1, 0};
    ASSERT_TRUE(m_Mesh->SetIndices(second, 4, 1, kMeshTopologyQuads, true, 0));
    const uint32_t before = m_Mesh->GetSubMesh(1).firstByte;
    const int32_t six[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(m_Mesh->SetIndices(six, 6, 0, kMeshTopologyTriangles, true, 0));
    // Sub-mesh 0 grows from 3 to 6 indices of two bytes, so the data behind it moves by 6 bytes.
    EXPECT_EQ(m_Mesh->GetSubMesh(1).firstByte, before + 6);
    EXPECT_EQ(Indices(1), (std::vector<uint32_t>{3, 2, 1, 0}));
    EXPECT_EQ(Indices(0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));

    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    ASSERT_TRUE(m_Mesh->GetTriangles(1, false, triangles));
    // A quad splits into its corners 0, 1, 2 and 0, 2, 3: from 3, 2, 1, 0 come 3, 2, 1 and 3, 1,
    // 0.
    EXPECT_EQ(Values(triangles), (std::vector<uint32_t>{3, 2, 1, 3, 1, 0}));
    const int32_t line[2] = {0, 1};
    ASSERT_TRUE(m_Mesh->SetIndices(line, 2, 1, kMeshTopologyLines, true, 0));
    struct Case
    {
        int32_t subMesh;
        const char* message;
    };
    // Sub-mesh 1 now holds a line; 2 equals the sub-mesh count and is the first index out of
    // range.
    const Case failures[] = {{1, "Failed getting triangles. Submesh topology is lines or points."},
                             {2, "Failed getting triangles. Submesh index is out of bounds."}};
    for (const Case& c : failures)
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(m_Mesh->GetTriangles(c.subMesh, false, triangles)) << c.message;
        // The array still holds the quad's six indices when the first row runs, so a failing call
        // has to empty it.
        EXPECT_TRUE(triangles.empty()) << c.message;
        ASSERT_EQ(capture.Count(), 1u) << c.message;
        EXPECT_EQ(capture.Entry(0).message, c.message);
        EXPECT_EQ(capture.Entry(0).instanceID, m_Mesh->GetInstanceID());
    }
    EXPECT_EQ(Indices(1), (std::vector<uint32_t>{0, 1})) << "indices come whatever the topology";
}
} // namespace MeshScriptingTests
