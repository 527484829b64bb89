// Combining meshes: merged and separate sub-meshes, winding under mirrors,
// lightmap coordinates, defaults for missing channels, index formats, skin
// data, and the inputs that are refused or skipped.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshCombiner.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace MeshCombinerTests
{
// Combines quads into a target mesh and compares the resulting vertices, indices and skin data
// with values worked out by hand. Each test makes its sources with MakeQuad, wraps them in
// instances and passes them to Combine, which writes to the fixture's target. The target starts as
// a quad itself, so stale contents would show up in the results. Indices and Channel turn the
// combined mesh back into plain vectors for the comparisons.
const Vector3f kQuad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const int32_t kQuadTriangles[6] = {0, 1, 2, 0, 2, 3};

// Copies out of the engine's array into a std::vector, which the tests can compare with a literal
// list.
std::vector<uint32_t> Indices(const Mesh& mesh, int32_t subMesh)
{
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh.GetIndices(subMesh, false, out);
    return std::vector<uint32_t>(out.begin(), out.end());
}

// Returns the channel as one flat list: component k of vertex v is at v * dimension + k, so with
// dimension 3 the entry 5 * 3 is x of vertex 5.
std::vector<float> Channel(const Mesh& mesh, int32_t channel, int32_t dimension)
{
    std::vector<float> out(size_t(mesh.GetVertexCount()) * size_t(dimension));
    mesh.ExtractChannelFloats(channel, dimension, out.data());
    return out;
}

Matrix4x4f Scaled(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

class MeshCombinerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Target = MakeQuad("Target");
    }
    // Each mesh has 4 vertices and one sub-mesh of 6 indices, with positions as the one channel
    // set. Tests add further channels where they need them.
    Mesh* MakeQuad(const char* name)
    {
        Mesh* mesh = NewRegisteredObject<Mesh>();
        mesh->SetName(name);
        EXPECT_TRUE(mesh->SetVertices(kQuad, 4));
        EXPECT_TRUE(mesh->SetIndices(kQuadTriangles, 6, 0, kMeshTopologyTriangles, true, 0));
        return mesh;
    }
    // Sets the mesh and the matrix and leaves the other fields at their defaults; tests change
    // sub-mesh, lightmap scale or vertex streams on the returned copy.
    static CombineInstance Instance(Mesh* mesh, const Matrix4x4f& transform = Matrix4x4f::identity)
    {
        CombineInstance instance;
        instance.mesh = mesh;
        instance.transform = transform;
        return instance;
    }
    void Combine(const std::vector<CombineInstance>& instances, bool merge = true, bool useMatrices = true)
    {
        MeshCombiner::CombineMeshes(instances.data(), instances.size(), *m_Target, merge, useMatrices);
    }

    Mesh* m_Target = nullptr;
};

TEST_F(MeshCombinerTest, TwoQuadsMergeIntoOneSubMeshOrKeepOneEach)
{
    Mesh* quad = MakeQuad("Quad");
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(5, 0, 0));
    // Instances are laid down in order, so vertices 0 to 3 come from the first quad and 4 to 7
    // from the second.
    Combine({Instance(quad), Instance(quad, moved)});
    EXPECT_EQ(m_Target->GetVertexCount(), 8u);
    ASSERT_EQ(m_Target->GetSubMeshCount(), 1);
    // The second quad's indices are raised by the 4 vertices before it: 0, 2, 3 becomes 4, 6, 7.
    EXPECT_EQ(Indices(*m_Target, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_STREQ(m_Target->GetName(), "Target");
    // Vertex 5 is corner 1 of the moved quad: x = 1 + 5 = 6.
    EXPECT_FLOAT_EQ(Channel(*m_Target, kShaderChannelPosition, 3)[5 * 3], 6.0f) << "moved by its matrix";
    // The quads span x from 0 to 6, and the extent is half of that.
    EXPECT_FLOAT_EQ(m_Target->GetBounds().m_Extent.x, 3.0f);

    Combine({Instance(quad), Instance(quad, moved)}, false, false);
    ASSERT_EQ(m_Target->GetSubMeshCount(), 2);
    // Separate sub-meshes still share one vertex array, so the second one's indices carry the
    // offset of 4 as well.
    EXPECT_EQ(Indices(*m_Target, 1), (std::vector<uint32_t>{4, 5, 6, 4, 6, 7}));
    EXPECT_FLOAT_EQ(Channel(*m_Target, kShaderChannelPosition, 3)[5 * 3], 1.0f) << "without matrices the positions are copied";

    Combine({}, false);
    EXPECT_EQ(m_Target->GetSubMeshCount(), 0) << "nothing valid, not merging: no sub-meshes";
    Combine({});
    // Merging makes its one sub-mesh even when no instance contributes to it.
    EXPECT_EQ(m_Target->GetSubMeshCount(), 1);
    EXPECT_EQ(m_Target->GetVertexCount(), 0u);
}

TEST_F(MeshCombinerTest, AMirrorReversesTheTrianglesWithOrWithoutMatrices)
{
    Mesh* quad = MakeQuad("Quad");
    for (bool useMatrices : {true, false})
    {
        SCOPED_TRACE(useMatrices);
        // Scaling x by -1 turns the quad inside out, so its triangles need the opposite winding to
        // keep facing the same way.
        Combine({Instance(quad, Scaled(-1, 1, 1))}, true, useMatrices);
        // The whole list is read backwards: 0, 1, 2, 0, 2, 3 becomes 3, 2, 0, 2, 1, 0. Each
        // triangle flips and their order reverses too.
        EXPECT_EQ(Indices(*m_Target, 0), (std::vector<uint32_t>{3, 2, 0, 2, 1, 0}));
        // Entry 3 is x of vertex 1. It turns to -1 when matrices are applied; otherwise the
        // position is copied, although the triangles are still reversed.
        EXPECT_FLOAT_EQ(Channel(*m_Target, kShaderChannelPosition, 3)[3], useMatrices ? -1.0f : 1.0f);
    }
}

TEST_F(MeshCombinerTest, NormalsFollowTheTransformAndMissingChannelsTakeDefaults)
{
    Mesh* rich = MakeQuad("Rich");
    // Vertex 2 has a normal of length greater than 1, which shows whether a transform
    // renormalises.
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {1, 1, 0}, {0, 0, 1}};
    const float tangents[16] = {1, 0, 0, -1, 1, 0, 0, -1, 0, 1, 0, -1, 1, 0, 0, -1};
    const uint8_t colors[16] = {10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40};
    rich->SetChannel(kShaderChannelNormal, kChannelFormatFloat32, 3, normals);
    rich->SetChannel(kShaderChannelTangent, kChannelFormatFloat32, 4, tangents);
    rich->SetChannel(kShaderChannelColor, kChannelFormatUNorm8, 4, colors);
    Mesh* plain = MakeQuad("Plain");
    // Stretched along x: the normal (1, 1, 0) leans towards y, renormalised;
    // doubled uniformly, normals keep their length.
    Combine({Instance(rich, Scaled(2, 1, 1)), Instance(plain), Instance(rich, Scaled(2, 2, 2))});
    ASSERT_EQ(m_Target->GetVertexCount(), 12u);
    const std::vector<float> n = Channel(*m_Target, kShaderChannelNormal, 3);
    const std::vector<float> t = Channel(*m_Target, kShaderChannelTangent, 4);
    std::vector<uint8_t> c(12 * 4);
    m_Target->ExtractColors32(c.data());
    // Normals go through the inverse transpose: scaling x by 2 takes (1, 1, 0) to (0.5, 1, 0),
    // whose length is the square root of 0.25 + 1. Divided by it, x is about 0.447 and y about
    // 0.894.
    const float x = 0.5f / std::sqrt(1.25f);
    EXPECT_NEAR(n[2 * 3], x, 1e-5f);
    EXPECT_NEAR(n[2 * 3 + 1], 1.0f / std::sqrt(1.25f), 1e-5f);
    // Vertex 10 is vertex 2 of the third instance, after two sources of 4 vertices. Its normal
    // keeps the length it had in the source.
    EXPECT_NEAR(n[10 * 3], 1.0f, 1e-5f) << "uniform scale: (1, 1, 0) stays";
    EXPECT_FLOAT_EQ(t[3], -1.0f) << "w is copied";
    EXPECT_FLOAT_EQ(t[10 * 4 + 1], 1.0f) << "uniform scale: tangents keep their length";
    EXPECT_NEAR(t[0], 1.0f, 1e-5f) << "stretched tangents are renormalised";
    // Vertices 4 to 7 come from the plain quad. The other sources bring normals, tangents and
    // colours, so it has to fill them: normal up along y, tangent along x with w = 1, and white.
    for (uint32_t v = 4; v < 8; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_EQ(std::vector<float>(n.begin() + v * 3, n.begin() + v * 3 + 3), (std::vector<float>{0, 1, 0}));
        EXPECT_EQ(std::vector<float>(t.begin() + v * 4, t.begin() + v * 4 + 4), (std::vector<float>{1, 0, 0, 1}));
        EXPECT_EQ(std::vector<uint8_t>(c.begin() + v * 4, c.begin() + v * 4 + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
    }
    EXPECT_EQ(c[0], 10);
}

TEST_F(MeshCombinerTest, LightmapScaleAndOffsetMakeTheLightmapCoordinates)
{
    Mesh* quad = MakeQuad("Quad");
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    quad->SetChannel(kShaderChannelTexCoord0, kChannelFormatFloat32, 2, uvs);
    CombineInstance instance = Instance(quad);
    // The first two numbers scale, the last two shift: (1, 1) becomes (1 × 0.5 + 0.25, 1 × 0.5 +
    // 0) = (0.75, 0.5).
    instance.lightmapScaleOffset = Vector4f(0.5f, 0.5f, 0.25f, 0);
    Combine({instance});
    // The source has no second coordinate set, so the lightmap coordinates are derived from the
    // first, which is itself passed on unchanged.
    ASSERT_TRUE(m_Target->HasChannel(kShaderChannelTexCoord1));
    EXPECT_FALSE(m_Target->HasChannel(kShaderChannelTexCoord2)) << "no realtime scale or offset";
    EXPECT_EQ(Channel(*m_Target, kShaderChannelTexCoord0, 2), std::vector<float>(uvs, uvs + 8));
    EXPECT_EQ(Channel(*m_Target, kShaderChannelTexCoord1, 2), (std::vector<float>{0.25f, 0, 0.75f, 0, 0.75f, 0.5f, 0.25f, 0.5f}));
}

TEST_F(MeshCombinerTest, OneSourceWith32BitIndicesWidensTheTargetAndNothingNarrowsIt)
{
    Mesh* narrow = MakeQuad("Narrow");
    Mesh* wide = MakeQuad("Wide");
    wide->SetIndexFormat(kMeshIndexFormat32);
    ASSERT_TRUE(wide->SetIndices(kQuadTriangles, 6, 0, kMeshTopologyTriangles, true, 0));
    ASSERT_EQ(m_Target->GetIndexFormat(), kMeshIndexFormat16);
    Combine({Instance(narrow), Instance(wide)});
    EXPECT_EQ(m_Target->GetIndexFormat(), kMeshIndexFormat32);
    // The last index of the second quad, 3, plus the 4 vertices before it.
    EXPECT_EQ(Indices(*m_Target, 0).back(), 7u);
    // The target is already wide from the combine before, and a source with 16-bit indices leaves
    // it so.
    Combine({Instance(narrow)});
    EXPECT_EQ(m_Target->GetIndexFormat(), kMeshIndexFormat32);
}

TEST_F(MeshCombinerTest, BoneIndicesShiftByTheEarlierSourcesBindPoses)
{
    Mesh* skinned[2] = {MakeQuad("SkinA"), MakeQuad("SkinB")};
    for (int m = 0; m < 2; ++m)
    {
        BoneWeights4 weights[4];
        // Bones alternate: vertices 0 and 2 hang on bone 0, vertices 1 and 3 on bone 1.
        for (int v = 0; v < 4; ++v)
            weights[v] = {{1, 0, 0, 0}, {v % 2, 0, 0, 0}};
        skinned[m]->SetBoneWeightsUnchecked(weights, 4);
        // The bind poses are written straight into the shared payload, so the mesh first needs one
        // that no other holder sees.
        skinned[m]->UnshareMeshData();
        Matrix4x4f pose;
        // The x translation marks the source: 0 for SkinA, 1 for SkinB.
        pose.SetTranslate(Vector3f(float(m), 0, 0));
        skinned[m]->GetSharedMeshData()->GetBindPoses().push_back(pose);
        skinned[m]->GetSharedMeshData()->GetBindPoses().push_back(pose);
        skinned[m]->SetRootBoneNameHash(100 + m);
    }
    // SkinA alone gets bone names, so the combine has to find a value for SkinB's two bones.
    skinned[0]->GetBoneNameHashes().push_back(7);
    skinned[0]->GetBoneNameHashes().push_back(8);
    Mesh* unskinned = MakeQuad("Plain");
    // The target's own variable weights go with its old vertices.
    m_Target->UnshareMeshData();
    for (uint32_t word : {5u, 6u, 7u, 8u, 9u, 0xFFFF0009u, 0xFFFF0009u, 0xFFFF0009u, 0xFFFF0009u})
        m_Target->GetSharedMeshData()->GetVariableBoneCountWeights().m_Data.push_back(word);
    Combine({Instance(skinned[0]), Instance(unskinned), Instance(skinned[1])});
    EXPECT_EQ(m_Target->GetSharedMeshData()->GetBoneWeights(255), nullptr);
    ASSERT_EQ(m_Target->GetVertexCount(), 12u);
    const BoneWeights4* weights = static_cast<const BoneWeights4*>(m_Target->GetSharedMeshData()->GetBoneWeights(4));
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights[1].boneIndex[0], 1);
    EXPECT_EQ(weights[5].weight[0], 0.0f) << "a source without weights adds zeros";
    // Vertex 8 is vertex 0 of SkinB. Its bone 0 becomes 2 because SkinA brought two bind poses;
    // the plain quad in between has none and shifts nothing. Vertex 9 goes from bone 1 to 3 in the
    // same way.
    EXPECT_EQ(weights[8].boneIndex[0], 2);
    EXPECT_EQ(weights[9].boneIndex[0], 3);
    const dynamic_array<Matrix4x4f>& poses = m_Target->GetSharedMeshData()->GetBindPoses();
    ASSERT_EQ(poses.size(), 4u);
    // Element 12 is the x translation of the last pose, so 1 shows that it came from SkinB.
    EXPECT_FLOAT_EQ(poses[3][12], 1.0f);
    const dynamic_array<uint32_t>& hashes = m_Target->GetBoneNameHashes();
    // The list must match the four bind poses in length, so SkinB's missing names are filled with
    // zeros.
    EXPECT_EQ(std::vector<uint32_t>(hashes.begin(), hashes.end()), (std::vector<uint32_t>{7, 8, 0, 0}));
    // The first source's value wins; SkinB had 101.
    EXPECT_EQ(m_Target->GetRootBoneNameHash(), 100u);
}

TEST_F(MeshCombinerTest, RefusedTargetsAndSkippedInstances)
{
    Mesh* quad = MakeQuad("Quad");
    Mesh* locked = MakeQuad("Locked");
    locked->SetIsReadable(false);
    Mesh* empty = NewRegisteredObject<Mesh>();
    Mesh* shorter = NewRegisteredObject<Mesh>();
    // Three vertices against the quad's four, which makes it unusable as a replacement for the
    // quad's vertex streams.
    shorter->ResizeVertices(3, 1u << kShaderChannelPosition);
    CombineInstance badSubMesh = Instance(quad);
    badSubMesh.subMeshIndex = 2;
    CombineInstance badStreams = Instance(quad);
    badStreams.vertexStreamsMesh = shorter;
    CombineInstance selfStreams = Instance(quad);
    selfStreams.vertexStreamsMesh = m_Target;
    // One refusal or skip. An empty message means that nothing may be logged. The vertex count
    // tells the outcomes apart: a refused target keeps its 4 vertices, while a target combined
    // from skipped instances alone ends with 0.
    struct Case
    {
        const char* name;
        std::vector<CombineInstance> instances;
        bool targetReadable;
        std::string message;
        int32_t mode;
        uint32_t vertexCount; // of the target afterwards
    };
    // The target checks refuse the whole combine with an error. A bad instance is skipped with a
    // warning and the rest go on: with the null instance, the 4 vertices are those of the valid
    // quad beside it. A source without vertices is passed over silently.
    const Case cases[] = {
        {"target not readable", {Instance(quad)}, false, "Cannot combine into mesh that does not allow access: Target", kLogModeError, 4},
        {"combined into itself", {Instance(quad), Instance(m_Target)}, true,
         "Cannot combine into a mesh that is also in the CombineInstances input: Target", kLogModeError, 4},
        {"itself as the vertex streams", {selfStreams}, true, "Cannot combine into a mesh that is also in the CombineInstances input: Target",
         kLogModeError, 4},
        {"null instance", {Instance(quad), Instance(nullptr)}, true, "Combine mesh instance 1 is null.", kLogModeWarningWithFileLine, 4},
        {"sub-mesh out of range", {badSubMesh}, true, "Submesh index 2 is invalid for mesh Quad.", kLogModeWarningWithFileLine, 0},
        {"source not readable", {Instance(locked)}, true, "Cannot combine mesh that does not allow access: Locked", kLogModeWarningWithFileLine,
         0},
        {"vertex streams of another count", {badStreams}, true, "Cannot combine mesh: Quad", kLogModeWarningWithFileLine, 0},
        {"no vertices", {Instance(empty), Instance(quad)}, true, "", 0, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a target of 4 vertices, whatever the case before left in it.
        m_Target->Clear(false);
        ASSERT_TRUE(m_Target->SetVertices(kQuad, 4));
        m_Target->SetIsReadable(c.targetReadable);
        // Opened after the target is prepared, so one entry means one message from the combine
        // itself.
        ScopedLogCapture log;
        Combine(c.instances);
        EXPECT_EQ(m_Target->GetVertexCount(), c.vertexCount);
        if (c.message.empty())
        {
            EXPECT_EQ(log.Count(), 0u);
            continue;
        }
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, c.message);
        EXPECT_EQ(log.Entry(0).mode, c.mode);
        EXPECT_EQ(log.Entry(0).file, "Runtime/Graphics/Mesh/MeshCombiner");
    }
    m_Target->SetIsReadable(true);
}
} // namespace MeshCombinerTests
