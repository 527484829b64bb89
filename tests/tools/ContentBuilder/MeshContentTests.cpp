// Meshes written from sources: plain ones load back equal, compressed ones
// within their level's steps, the format's example builds, an index past
// the vertices stops the build at its line, and blend shapes are stored.
#include <gtest/gtest.h>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace MeshContentTests
{
// These meshes are read straight from the build result, so one file is enough and the manifest
// names no global managers.
const char* const kManifest = R"({"files": [{"name": "level0", "source": "level0.json"}]})";

// Gives a level with one quad as Mesh 5. The indices text is pasted unchecked into the first
// sub-mesh, so a test can hand in a list the builder must refuse. The second sub-mesh is a fixed
// strip of four indices, which makes ten stored indices with the default list.
std::string MeshLevel(int compression, const char* indices = "[0, 2, 1, 0, 3, 2]")
{
    return std::string(R"([{"id": 5, "class": "Mesh", "fields": {"m_Name": "Quad"}, "mesh": {
        "positions": [[-0.5, -0.5, 0], [0.5, -0.5, 0], [0.5, 0.5, 0.25], [-0.5, 0.5, 0]],
        "colors": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1], [1, 1, 1, 0.5]],
        "uv0": [[0, 0], [1, 0], [1, 1], [0, 1]],
        "subMeshes": [{"topology": "triangles", "indices": )") +
           indices + R"(}, {"topology": "strip", "indices": [0, 1, 3, 2]}],
        "indexFormat": 32, "compression": )" + std::to_string(compression) + "}}]";
}

// The example of a section of the content format, as written there.
std::string FormatMeshExample()
{
    // The path starts from this source file's own folder, so the test does not depend on the
    // current directory. If the file cannot be opened the text stays empty, the searches find
    // nothing and the result is an empty string, which the caller asserts against.
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../../../game/content/FORMAT.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t section = all.find("## Meshes");
    // The search starts at the heading, so the first json block after "## Meshes" is the one
    // taken. The opening fence with its line break is 8 characters long, hence the 8 added to
    // reach the JSON itself.
    const size_t open = all.find("```json\n", section);
    const size_t close = all.find("```", open + 8);
    return section == std::string::npos || close == std::string::npos ? std::string() : all.substr(open + 8, close - open - 8);
}

class MeshContentTest : public ContentBuilderTest
{
protected:
    // Reads the first Mesh of level0 out of the bytes in m_Result, with no persistent manager or
    // mounted file involved. It needs a successful Build before it, and gives null when the file
    // holds no Mesh.
    Mesh* ReadMesh()
    {
        const BuiltSerializedFile* file = FindFile(m_Result, "level0");
        EXPECT_NE(file, nullptr);
        ParsedSerializedFile parsed;
        EXPECT_TRUE(ParseSerializedFile(file->bytes, parsed));
        for (size_t i = 0; i < parsed.objects.size(); ++i)
        {
            // The build result knows the class names and the parsed file knows the byte ranges.
            // Both lists are walked with the same index, so they have to be in the same order.
            if (file->objects[i].className != "Mesh")
                continue;
            // An object's byteStart counts from the file's data offset, not from the start of the
            // file, so both are added.
            const auto begin = file->bytes.begin() + parsed.dataOffset + parsed.objects[i].byteStart;
            // The reader gets exactly this object's bytes, so its size limit is the object's own
            // and not the rest of the file.
            const std::vector<uint8_t> stored(begin, begin + parsed.objects[i].byteSize);
            Mesh* mesh = NewRegisteredObject<Mesh>();
            BinaryReadTransfer reader(0, stored.data(), stored.size());
            mesh->VirtualTransfer(reader);
            EXPECT_FALSE(reader.HasFailed());
            return mesh;
        }
        return nullptr;
    }
};

TEST_F(MeshContentTest, PlainAndCompressedMeshesLoadBack)
{
    // Largest error allowed for each compression level, used as the index. Level 0 has to come
    // back equal up to the 1e-6 added below, while level 3 may be off by 1/1023, about 0.001.
    const float steps[4] = {0, 1.0f / 1048575, 1.0f / 65535, 1.0f / 1023};
    for (int level = 0; level < 4; ++level)
    {
        SCOPED_TRACE(level);
        ASSERT_TRUE(Build(kManifest, {{"level0.json", MeshLevel(level)}})) << m_Error.ToString();
        Mesh* mesh = ReadMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->GetName(), "Quad");
        ASSERT_EQ(mesh->GetVertexCount(), 4u);
        // The source asks for 32-bit indices although four vertices would fit in 16 bits, so this
        // shows that the requested format is kept.
        EXPECT_EQ(mesh->GetIndexFormat(), kMeshIndexFormat32);
        ASSERT_EQ(mesh->GetSubMeshCount(), 2);
        EXPECT_EQ(mesh->GetSubMesh(1).topology, kMeshTopologyTriangleStrip);
        dynamic_array<uint32_t> indices(kMemTempAlloc);
        ASSERT_TRUE(mesh->GetIndices(0, false, indices));
        // Indices must come back exactly at each level, in the same order; the tolerance is for
        // positions and bounds.
        EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), std::vector<uint32_t>({0, 2, 1, 0, 3, 2}));
        std::vector<Vector3f> positions(4);
        mesh->ExtractVertices(positions.data());
        // Vertex 2 is the one corner lifted off the plane, so its z of 0.25 shows that the
        // vertices kept their order and their depth.
        EXPECT_NEAR(positions[2].z, 0.25f, steps[level] + 1e-6f);
        EXPECT_NEAR(positions[0].x, -0.5f, steps[level] + 1e-6f);
        // The z values run from 0 to 0.25 and the extent is half of that, 0.125. The source gives
        // no bounds, so they come from the positions.
        EXPECT_NEAR(mesh->GetBounds().m_Extent.z, 0.125f, steps[level] + 1e-6f);
        EXPECT_TRUE(mesh->HasChannel(kShaderChannelColor));
        EXPECT_TRUE(mesh->HasChannel(kShaderChannelTexCoord0));
    }
}

TEST_F(MeshContentTest, TheFormatsMeshExampleBuildsAndAnIndexPastTheVerticesStopsTheBuild)
{
    const std::string example = FormatMeshExample();
    ASSERT_FALSE(example.empty());
    ASSERT_TRUE(Build(kManifest, {{"level0.json", example}})) << m_Error.ToString();
    Mesh* mesh = ReadMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 6u);

    // Four vertices allow the indices 0 to 3, so 4 is the smallest one that must be refused. It
    // stands in the sub-mesh line, the fifth of the level's text.
    EXPECT_FALSE(Build(kManifest, {{"level0.json", MeshLevel(0, "[0, 2, 1, 0, 4, 2]")}}));
    EXPECT_EQ(m_Error.ToString(), "level0.json:5: index 4 is past the mesh's 4 vertices");
}
// Bind poses are read row by row and stored with the mesh; a pose of another
// length stops the build at its line.
TEST_F(MeshContentTest, BindPosesAreStoredRowByRow)
{
    auto level = [](const char* poses) {
        return std::string(R"([{"id": 5, "class": "Mesh", "fields": {"m_Name": "Skin"}, "mesh": {
        "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
        "boneWeights": [{"weights": [1, 0, 0, 0], "bones": [0, 0, 0, 0]}, {"weights": [1, 0, 0, 0], "bones": [1, 0, 0, 0]},
            {"weights": [1, 0, 0, 0], "bones": [1, 0, 0, 0]}],
        "bindPoses": )") + poses + R"(,
        "subMeshes": [{"topology": "triangles", "indices": [0, 1, 2]}]}}])";
    };
    // The first pose is the identity. The second has -2, 3 and 4 as the last number of its first
    // three rows.
    ASSERT_TRUE(Build(kManifest, {{"level0.json", level("[[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], [1, 0, 0, -2, 0, 1, 0, 3, 0, 0, 1, 4, 0, 0, 0, 1]]")}}))
        << m_Error.ToString();
    Mesh* mesh = ReadMesh();
    ASSERT_NE(mesh, nullptr);
    const dynamic_array<Matrix4x4f>& poses = mesh->GetSharedMeshData()->GetBindPoses();
    ASSERT_EQ(poses.size(), 2u);
    // The identity is the same read by rows or by columns, so this check cannot tell the two
    // apart. The translation of the second pose does.
    EXPECT_TRUE(std::equal(poses[0].m_Data, poses[0].m_Data + 16, Matrix4x4f::identity.m_Data));
    EXPECT_EQ(poses[1].GetPosition(), Vector3f(-2, 3, 4)) << "the last column of the rows is the translation";

    // One row of four numbers in place of the full 16.
    EXPECT_FALSE(Build(kManifest, {{"level0.json", level("[[1, 0, 0, 1]]")}}));
    EXPECT_EQ(m_Error.ToString(), "level0.json:5: a bind pose is an array of 16 numbers, row by row");
}

// Blend shapes are stored per channel, each frame with the vertices it
// moves; frame weights that do not rise stop the build at their line.
TEST_F(MeshContentTest, BlendShapesKeepTheVerticesEachFrameMoves)
{
    auto level = [](const char* second) {
        return std::string(R"([{"id": 5, "class": "Mesh", "fields": {"m_Name": "Face"}, "mesh": {
        "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
        "blendShapes": [{"name": "Smile", "frames": [
            {"weight": 50, "positions": [[0, 0, 0], [0, 1, 0], [0, 0, 0]]},
            {"weight": )") + second + R"(, "positions": [[0, 0, 0], [0, 2, 0], [1, 0, 0]], "normals": [[0, 0, 0], [0, 0, 0], [0, 0, 1]]}]}],
        "subMeshes": [{"topology": "triangles", "indices": [0, 1, 2]}]}}])";
    };
    ASSERT_TRUE(Build(kManifest, {{"level0.json", level("100")}})) << m_Error.ToString();
    Mesh* mesh = ReadMesh();
    ASSERT_NE(mesh, nullptr);
    const BlendShapeData& shapes = mesh->GetBlendShapeData();
    ASSERT_EQ(shapes.channels.size(), 1u);
    EXPECT_STREQ(shapes.channels[0].name.c_str(), "Smile");
    // The hash covers the five letters of the name without a terminating zero.
    EXPECT_EQ(shapes.channels[0].nameHash, Crc32Finish(Crc32UpdateWithTable(Crc32Init(), "Smile", 5)));
    EXPECT_EQ(shapes.channels[0].frameCount, 2);
    // One weight per frame, in frame order: 50 from the fixed first frame and 100 from the
    // argument.
    EXPECT_EQ(std::vector<float>(shapes.fullWeights.begin(), shapes.fullWeights.end()), (std::vector<float>{50, 100}));
    ASSERT_EQ(shapes.shapes.size(), 2u);
    EXPECT_EQ(shapes.shapes[0].vertexCount, 1u) << "only vertex 1 moves in the first frame";
    // firstVertex is a position in the vertex list that the frames share, not a vertex of the
    // mesh. The first frame uses entry 0, so the second starts at 1 and its two entries are 1 and
    // 2.
    EXPECT_EQ(shapes.shapes[1].firstVertex, 1u);
    EXPECT_EQ(shapes.shapes[1].vertexCount, 2u);
    EXPECT_TRUE(shapes.shapes[1].hasNormals);
    ASSERT_EQ(shapes.vertices.size(), 3u);
    // Here index is the vertex of the mesh that the entry moves. Entry 2 is the second frame's
    // move of vertex 2, the one that also has a normal.
    EXPECT_EQ(shapes.vertices[2].index, 2u);
    EXPECT_EQ(shapes.vertices[2].normal, Vector3f(0, 0, 1));

    // 40 after 50 falls, so the second frame's line is reported.
    EXPECT_FALSE(Build(kManifest, {{"level0.json", level("40")}}));
    EXPECT_EQ(m_Error.ToString(), "level0.json:5: a blend shape's frame weights rise from frame to frame");
}

// The player loads a streamed mesh from the built Data folder: its vertex
// bytes come from the file's resource node through the asynchronous upload.
class StreamedMeshContentTest : public ContentBuilderTest
{
protected:
    // The base set-up runs first, then the file system is replaced by a new one before the data
    // folder is installed. The read manager has to exist before a streamed mesh is loaded, since
    // its vertex bytes are read asynchronously.
    void SetUp() override
    {
        ContentBuilderTest::SetUp();
        DestroyFileSystem();
        CreateFileSystem();
        CreateAsyncReadManager();
    }
    // The upload manager goes before the read manager that serves its reads, and the player is
    // stopped last.
    void TearDown() override
    {
        ContentBuilderTest::TearDown();
        DestroyAsyncUploadManager();
        DestroyAsyncReadManager();
        StopContentTestPlayer(m_Manager);
    }

    // Owned here while SetPersistentManager is given the bare pointer, so it has to stay alive
    // until the player is stopped in TearDown.
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(StreamedMeshContentTest, AStreamedMeshDrawsWithTheBuffersOfItsUpload)
{
    const char* const manifest = R"({"files": [{"name": "globalgamemanagers", "globalManagers": true},
                                               {"name": "sharedassets0.assets", "source": "shared.json"}]})";
    const std::string plain = MeshLevel(0);
    std::string streamed = plain;
    // 16 is the length of the text "compression": 0 with its quotes, and 7 below is that of "id":
    // 5. Changing the spacing in MeshLevel breaks these replacements.
    streamed.replace(streamed.find("\"compression\": 0"), 16, "\"compression\": 0, \"streamed\": true, \"readable\": false");
    streamed.replace(streamed.find("\"id\": 5"), 7, "\"id\": 6");
    // Joins two JSON arrays into one: the first loses its closing bracket and the second its
    // opening one. Mesh 5 is then the plain mesh and mesh 6 the streamed one, with equal geometry.
    const std::string both = plain.substr(0, plain.size() - 1) + ", " + streamed.substr(1);
    ASSERT_TRUE(Build(manifest, {{"shared.json", both}})) << m_Error.ToString();
    const BuiltSerializedFile* shared = FindFile(m_Result, "sharedassets0.assets");
    ASSERT_NE(shared, nullptr);
    ASSERT_FALSE(shared->resource.empty());

    std::string error;
    ASSERT_TRUE(m_Folder.InstallData(m_Result, error)) << error;
    m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    SetPersistentManager(m_Manager.get());
    // The device has to exist before the meshes are loaded, as the upload creates its buffers on
    // it. It lives until the end of the test, after both meshes are destroyed.
    ScopedNullGfxDevice device;
    ScopedLogCapture capture;
    // Gives null both for an object that does not load and for one that is not a Mesh.
    auto load = [&](int64_t pathID) {
        Object* object = m_Manager->LoadObject(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", pathID));
        return object && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
    };
    Mesh* reference = load(5);
    Mesh* mesh = load(6);
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(capture.Count(), 0u) << (capture.Count() ? capture.Entry(0).message : std::string());

    const StreamingInfo& info = mesh->GetStreamData();
    EXPECT_EQ(info.path, "sharedassets0.assets.resS");
    EXPECT_EQ(info.offset % 16, 0u);
    const VertexData& layout = mesh->GetVertexData();
    EXPECT_EQ(layout.GetVertexCount(), 4u);
    EXPECT_EQ(layout.GetChannelMask(), reference->GetVertexData().GetChannelMask());
    EXPECT_EQ(layout.GetDataPointer(), nullptr) << "a streamed mesh holds no CPU vertices";
    // The layout still knows its full size without holding data, and the streamed range must match
    // it exactly.
    EXPECT_EQ(info.size, uint32_t(layout.GetDataSize()));
    // The upload has to be finished by the time LoadObject returns, with no vertices or indices
    // still marked for sending.
    EXPECT_FALSE(mesh->HasPendingAsyncUpload());
    EXPECT_EQ(mesh->GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty), 0);
    ASSERT_NE(mesh->GetVertexFormat(), nullptr);

    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers));
    ASSERT_GE(buffers.vertexBufferCount, 1);
    ASSERT_NE(buffers.indexBuffer, nullptr);
    EXPECT_EQ(buffers.vertexBuffers[0], mesh->GetGpuVertexBuffer(0));
    // The buffers hold what the plain mesh holds on the CPU.
    const VertexData& cpu = reference->GetVertexData();
    for (int32_t s = 0; s < buffers.vertexBufferCount; ++s)
    {
        const StreamInfo& stream = cpu.GetStream(s);
        // Each vertex stream has a buffer of its own, sized as the stride times the four vertices.
        ASSERT_EQ(buffers.vertexBuffers[s]->desc.size, uint64_t(stream.stride) * 4) << s;
        // On the CPU side the streams share one block, so each starts at its own offset there,
        // while its buffer starts at 0.
        EXPECT_EQ(std::memcmp(device.Device().GetBufferBytes(buffers.vertexBuffers[s]), cpu.GetDataPointer() + stream.offset, stream.stride * 4), 0)
            << s;
    }
    // The strip's triangle-list form follows the sub-meshes' own indices.
    const MeshDrawRange strip = mesh->GetSubMeshDrawRange(1, true);
    // A strip of four indices makes two triangles, which is six indices as a list.
    EXPECT_EQ(strip.indexCount, 6u);
    // The stored indices come first: 6 of the list and 4 of the strip, 10 in all. At 4 bytes each
    // the added form starts at byte 40.
    EXPECT_EQ(strip.firstByte, 10u * 4);
    // 10 stored indices and 6 added ones make 16, or 64 bytes.
    ASSERT_EQ(buffers.indexBuffer->desc.size, 16u * 4);
    const uint32_t* indices = reinterpret_cast<const uint32_t*>(device.Device().GetBufferBytes(buffers.indexBuffer));
    EXPECT_EQ(std::vector<uint32_t>(indices, indices + 6), std::vector<uint32_t>({0, 2, 1, 0, 3, 2}));
    EXPECT_TRUE(mesh->GetSharedMeshData()->GetIndexBuffer().empty()) << "the upload took the CPU indices";
    // Their buffers go back to the device that made them.
    DestroySingleObject(mesh);
    DestroySingleObject(reference);

    // A compressed mesh cannot be streamed.
    std::string compressed = MeshLevel(2);
    compressed.replace(compressed.find("\"compression\": 2"), 16, "\"compression\": 2, \"streamed\": true");
    EXPECT_FALSE(Build(manifest, {{"shared.json", compressed}}));
    EXPECT_EQ(m_Error.ToString(), "shared.json:6: a streamed mesh is not compressed");
}
} // namespace MeshContentTests
