// The mesh's stored form: round trips at every compression level (values
// within the level's steps), the never-compressed in-memory copy, and stored
// indices outside the buffers refused with the mesh cleared.
#include <gtest/gtest.h>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace MeshTransferTests
{
// The fixture builds one small mesh whose exact values the tests rely on. A test writes it to
// bytes or copies it, reads the result into a second Mesh and compares the two. Changing the
// geometry here also changes the step tables, the byte count 20 and the byte pattern used below.
class MeshTransferTest : public ObjectModelTest
{
protected:
    // A 4-vertex quad with normals and uv0 in two sub-meshes (the second a strip).
    Mesh* MakeMesh(uint8_t compression)
    {
        Mesh* mesh = NewRegisteredObject<Mesh>();
        mesh->SetName("Tile");
        // The widest extent is 2, along x, which is the range behind the position steps of the
        // level test.
        const Vector3f positions[4] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0.5f}, {0, 1, 0.5f}};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        // All four normals have unit length, for example 0.6² + 0.8² = 1, and one points down -z
        // so that a lost sign would show.
        const float normals[12] = {0, 0, 1, 0, 0.6f, 0.8f, 0, 0, -1, 1, 0, 0};
        mesh->SetChannel(kShaderChannelNormal, kChannelFormatFloat32, 3, normals);
        const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 0.25f};
        mesh->SetChannel(kShaderChannelTexCoord0, kChannelFormatFloat32, 2, uvs);
        mesh->SetSubMeshCount(2, false);
        // Six indices here and four in the strip make ten, and at two bytes each the index buffer
        // holds 20 bytes.
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, true, 0));
        const int32_t strip[4] = {0, 1, 3, 2};
        EXPECT_TRUE(mesh->SetIndices(strip, 4, 1, kMeshTopologyTriangleStrip, true, 0));
        mesh->SetMeshCompression(compression);
        return mesh;
    }
    // Returns the channel as a flat array in vertex order, dimension values per vertex, so two
    // meshes with equal vertex counts can be compared element by element.
    static std::vector<float> Floats(const Mesh& mesh, int32_t channel, int32_t dimension)
    {
        std::vector<float> out(size_t(mesh.GetVertexCount()) * dimension);
        mesh.ExtractChannelFloats(channel, dimension, out.data());
        return out;
    }
};

TEST_F(MeshTransferTest, EveryLevelReadsBackWithinItsSteps)
{
    // The step of each level over the test's ranges, plus float slack.
    const float positionSteps[4] = {0, 2.0f / 1048575, 2.0f / 65535, 2.0f / 1023};
    // Normals run from -1 to 1, so their range is 2 as well, divided into far fewer steps than the
    // positions get.
    const float normalSteps[4] = {0, 2.0f / 1023, 2.0f / 255, 2.0f / 63};
    for (uint8_t level = 0; level < 4; ++level)
    {
        // The cast makes the trace print a number, since a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(int(level));
        Mesh* source = MakeMesh(level);
        const std::vector<uint8_t> bytes = WriteObjectBytes(*source);
        Mesh* read = NewRegisteredObject<Mesh>();
        ASSERT_TRUE(ReadObjectBytes(*read, bytes));
        EXPECT_EQ(read->GetIndexFormat(), source->GetIndexFormat());
        // These two counts are asserted, not just expected, because the loops below index
        // sub-meshes and channel values by them.
        ASSERT_EQ(read->GetVertexCount(), 4u);
        ASSERT_EQ(read->GetSubMeshCount(), 2);
        for (int32_t s = 0; s < 2; ++s)
        {
            EXPECT_EQ(read->GetSubMesh(s).firstByte, source->GetSubMesh(s).firstByte);
            EXPECT_EQ(read->GetSubMesh(s).indexCount, source->GetSubMesh(s).indexCount);
            EXPECT_EQ(read->GetSubMesh(s).topology, source->GetSubMesh(s).topology);
        }
        // Indices must come back exactly at every level, while only vertex values are allowed a
        // tolerance.
        EXPECT_EQ(read->GetSharedMeshData()->GetIndexBuffer().size(), source->GetSharedMeshData()->GetIndexBuffer().size());
        EXPECT_EQ(std::memcmp(read->GetSharedMeshData()->GetIndexBuffer().data(), source->GetSharedMeshData()->GetIndexBuffer().data(), 20),
                  0);
        const std::vector<float> a = Floats(*source, kShaderChannelPosition, 3), b = Floats(*read, kShaderChannelPosition, 3);
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], positionSteps[level] + 1e-6f);
        // Normals get four steps of tolerance: at level 3 that is 4 * 2/63, about 0.127, and at
        // level 0 only the 1e-5 of slack remains.
        const std::vector<float> n = Floats(*source, kShaderChannelNormal, 3), m = Floats(*read, kShaderChannelNormal, 3);
        for (size_t i = 0; i < n.size(); ++i)
            EXPECT_NEAR(n[i], m[i], 4 * normalSteps[level] + 1e-5f);
        // Only level 0 has to be lossless, so only there must writing the read mesh again give
        // identical bytes. That also covers stored fields that the checks above don't look at.
        if (level == 0)
        {
            EXPECT_EQ(bytes, WriteObjectBytes(*read));
        }
        else
        {
            // The mesh built for comparison has the same content at level 0, so the difference in
            // size comes from the level alone.
            EXPECT_LT(bytes.size(), WriteObjectBytes(*MakeMesh(0)).size());
        }
    }
}

TEST_F(MeshTransferTest, AnInMemoryCopyIsNeverCompressed)
{
    // Level 3 has the coarsest steps, so a copy that went through compression would be the most
    // likely to differ here.
    Mesh* source = MakeMesh(3);
    Mesh* copy = NewRegisteredObject<Mesh>();
    ASSERT_TRUE(CopySerializedState(*source, *copy));
    // The vectors are compared with plain equality and no tolerance, which is what tells this copy
    // from a stored round trip.
    EXPECT_EQ(Floats(*copy, kShaderChannelTexCoord0, 2), Floats(*source, kShaderChannelTexCoord0, 2));
    EXPECT_EQ(Floats(*copy, kShaderChannelPosition, 3), Floats(*source, kShaderChannelPosition, 3));
}

TEST_F(MeshTransferTest, StoredIndicesOutsideTheVerticesClearTheMesh)
{
    // Level 0 is needed because the search below expects the indices as plain 16-bit values in the
    // written bytes.
    Mesh* source = MakeMesh(0);
    std::vector<uint8_t> bytes = WriteObjectBytes(*source);
    // The stored index buffer: its byte count 20, then 0, 1, 2, 0, 2, 3 as 16-bit values.
    const uint8_t pattern[16] = {20, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 2, 0, 3, 0};
    auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + 16);
    // Without a match the iterator would be the end of the buffer, and the write below would go
    // past it.
    ASSERT_NE(at, bytes.end());
    // Byte 14 is 4 bytes of count plus five 2-byte indices, so it is the low byte of the sixth
    // index. The value 3 becomes 9, while the vertices are only 0 to 3.
    at[14] = 9;
    Mesh* read = NewRegisteredObject<Mesh>();
    // The capture starts after the source is written, so the single expected entry can only come
    // from the read.
    ScopedLogCapture capture;
    ReadObjectBytes(*read, bytes);
    ASSERT_EQ(capture.Count(), 1u);
    // The message carries the name "Tile", so the name has to be read before the indices are
    // judged.
    EXPECT_EQ(capture.Entry(0).message, "Mesh 'Tile' has indices outside its index buffer or vertices; the mesh is cleared.");
    // One bad index empties the whole mesh, vertices included, and not just the sub-mesh that
    // holds it.
    EXPECT_EQ(read->GetVertexCount(), 0u);
    EXPECT_TRUE(read->GetSharedMeshData()->GetIndexBuffer().empty());
}

TEST_F(MeshTransferTest, OnlyAStreamedMeshKeepsTheLayoutOfVerticesStoredWithoutBytes)
{
    Mesh* source = MakeMesh(0);
    // The size is taken while the block still exists, because every case and the expected message
    // are built from it.
    const uint64_t size = source->GetVertexData().GetDataSize();
    // Freeing the block leaves a mesh that still describes its four vertices but holds no bytes
    // for them.
    source->GetSharedMeshData()->GetVertexData().FreeDataBlock();
    struct Case
    {
        const char* path;
        uint64_t streamed;
        bool kept;
    };
    // A full size without a path is dropped, a path with the full size is kept, and a path with
    // one byte too few is dropped again. Both the path and a sufficient size are therefore needed.
    const Case cases[] = {{"", size, false}, {"tile.resS", size, true}, {"tile.resS", size - 1, false}};
    for (const Case& c : cases)
    {
        StreamingInfo info;
        info.path = c.path;
        info.size = uint32_t(c.streamed);
        source->SetStreamData(info);
        const std::vector<uint8_t> bytes = WriteObjectBytes(*source);
        Mesh* read = NewRegisteredObject<Mesh>();
        ScopedLogCapture capture;
        ReadObjectBytes(*read, bytes);
        EXPECT_EQ(read->GetVertexCount(), c.kept ? 4u : 0u) << c.path << " " << c.streamed;
        // No case brings bytes back: a kept mesh has its vertex count and layout but a null data
        // pointer.
        EXPECT_EQ(read->GetVertexData().GetDataPointer(), nullptr);
        // An empty path counts as 0 streamed bytes in the message even though its info carries the
        // full size.
        const std::string dropped = "Vertex data holds " + std::to_string(c.path[0] ? c.streamed : 0) + " bytes where its layout of 4 vertices needs " +
                                    std::to_string(size) + "; its vertices are dropped.";
        EXPECT_EQ(capture.CountContaining(dropped.c_str()), c.kept ? 0u : 1u) << c.path << " " << c.streamed;
        if (c.kept)
        {
            EXPECT_EQ(capture.Count(), 0u);
            EXPECT_EQ(read->GetVertexData().GetChannelMask(), source->GetVertexData().GetChannelMask());
        }
    }
}
} // namespace MeshTransferTests

namespace MeshTransferTests
{
// Older stored layouts, written from records that carry the old fields.
struct OldSubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = 0;
    uint32_t isTriStrip = 0;
    // Steers what is written and is not stored itself. When false, the strip flag is missing from
    // the stored layout altogether, which differs from a stored 0.
    bool storeStripFlag = true;

    // The type string is the stored type's name, not this struct's, so the record passes for a
    // real sub-mesh. The other two records do the same.
    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        if (storeStripFlag)
            transfer.Transfer(isTriStrip, "isTriStrip");
    }
};

} // namespace MeshTransferTests

// The namespace is closed around this because a specialization must stand in a namespace that
// encloses its template. It also has to come before OldMesh, whose array of these records could
// otherwise instantiate the general template first.
template <>
struct IsTriviallyRelocatable<MeshTransferTests::OldSubMesh> : std::true_type
{
};

namespace MeshTransferTests
{
struct OldBoneWeights
{
    // A default record gives its whole weight to bone 2, so it is valid without further setup.
    float weight[4] = {1, 0, 0, 0};
    int32_t boneIndex[4] = {2, 0, 0, 0};

    static const char* GetTypeString() { return "BoneWeights4"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Each element is stored as a field of its own with the index in its name, not as an
        // array. All weights come before all bone indices.
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int k = 0; k < 4; ++k)
            transfer.Transfer(weight[k], kWeights[k]);
        for (int k = 0; k < 4; ++k)
            transfer.Transfer(boneIndex[k], kBones[k]);
    }
};

struct OldMesh
{
    // Written as the version of the whole record, so one struct can stand for several old layouts.
    // The tests set it to 10 or 5.
    int32_t version = 8;
    core::string name{"Old", kMemTempAlloc};
    dynamic_array<OldSubMesh> subMeshes{kMemTempAlloc};
    dynamic_array<uint8_t> indexBuffer{kMemTempAlloc};
    dynamic_array<OldBoneWeights> skin{kMemTempAlloc};
    dynamic_array<Vector3f> vertices{kMemTempAlloc};
    dynamic_array<ColorRGBA> colors{kMemTempAlloc};

    static const char* GetTypeString() { return "Mesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        // The name and the index bytes can end at any byte offset, so an alignment follows each of
        // them.
        transfer.Align();
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(skin, "m_Skin");
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(colors, "m_Colors");
    }
};
// Hands back the mesh whatever the outcome of the read, so callers judge it by the mesh's state
// and the captured log. The parameter is not const because Transfer is not.
Mesh* ReadOldMesh(OldMesh& old)
{
    Mesh* mesh = NewRegisteredObject<Mesh>();
    ReadOldLayoutTolerant(*mesh, old, "Mesh");
    return mesh;
}

TEST_F(MeshTransferTest, OlderLayoutsReadIntoTheCurrentMesh)
{
    // Sub-meshes of version 1: the strip flag decides the topology.
    for (const auto& [stored, flag, topology] : {std::tuple{true, 1u, int32_t(kMeshTopologyTriangleStrip)},
                                                std::tuple{true, 0u, int32_t(kMeshTopologyTriangles)},
                                                std::tuple{false, 0u, int32_t(kMeshTopologyTriangles)}})
    {
        OldMesh old;
        old.version = 10;
        OldSubMesh piece;
        // The same 5 is stored in all three cases, so the differing results can only come from the
        // strip flag. A missing flag reads as triangles, just like a stored 0.
        piece.topology = 5;
        piece.isTriStrip = flag;
        piece.storeStripFlag = stored;
        old.subMeshes.push_back(piece);
        EXPECT_EQ(ReadOldMesh(old)->GetSubMesh(0).topology, topology);
    }

    // Version 5: separate arrays give exactly the channels they fill.
    OldMesh five;
    five.version = 5;
    five.vertices.push_back(Vector3f(1, 2, 3));
    five.vertices.push_back(Vector3f(4, 5, 6));
    five.colors.push_back(ColorRGBA(255, 0, 0, 255));
    five.colors.push_back(ColorRGBA(0, 255, 0, 255));
    Mesh* fromArrays = ReadOldMesh(five);
    EXPECT_EQ(fromArrays->GetVertexCount(), 2u);
    // The mask is compared whole, so the empty skin array must not add any channel either.
    EXPECT_EQ(fromArrays->GetAvailableChannels(), (1u << kShaderChannelPosition) | (1u << kShaderChannelColor));
    std::vector<Vector3f> positions(2);
    fromArrays->ExtractVertices(positions.data());
    // Checking the second vertex shows that the elements are stepped through correctly, which the
    // first alone would not.
    EXPECT_EQ(positions[1], Vector3f(4, 5, 6));

    // Version 8 and older (here 5, whose arrays give the vertices): skin records of the
    // vertex count become bone weights, others are refused.
    for (size_t records : {size_t(2), size_t(3)})
    {
        OldMesh eight = OldMesh();
        eight.version = 5;
        eight.vertices.push_back(Vector3f(0, 0, 0));
        eight.vertices.push_back(Vector3f(1, 0, 0));
        // The new elements hold no defined values until the loop below assigns a default record to
        // each.
        eight.skin.resize_uninitialized(records);
        for (OldBoneWeights& w : eight.skin)
            w = OldBoneWeights();
        ScopedLogCapture capture;
        Mesh* mesh = ReadOldMesh(eight);
        // There are two vertices: two records fit and create the channel, while three leave it out
        // and log one error.
        EXPECT_EQ(mesh->HasChannel(kShaderChannelBlendIndices), records == 2);
        ASSERT_EQ(capture.Count(), records == 2 ? 0u : 1u);
        if (records != 2)
        {
            EXPECT_EQ(capture.Entry(0).message, "Serialized bone weights have unexpected size");
        }
    }
}
} // namespace MeshTransferTests
