// Meshes written from sources: plain ones load back equal, compressed ones
// within their level's steps, the format's example builds, and an index past
// the vertices stops the build at its line.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace MeshContentTests
{
const char* const kManifest = R"({"files": [{"name": "level0", "source": "level0.json"}]})";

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
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../../../game/content/FORMAT.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t section = all.find("## Meshes");
    const size_t open = all.find("```json\n", section);
    const size_t close = all.find("```", open + 8);
    return section == std::string::npos || close == std::string::npos ? std::string() : all.substr(open + 8, close - open - 8);
}

class MeshContentTest : public ContentBuilderTest
{
protected:
    Mesh* ReadMesh()
    {
        const BuiltSerializedFile* file = FindFile(m_Result, "level0");
        EXPECT_NE(file, nullptr);
        ParsedSerializedFile parsed;
        EXPECT_TRUE(ParseSerializedFile(file->bytes, parsed));
        for (size_t i = 0; i < parsed.objects.size(); ++i)
        {
            if (file->objects[i].className != "Mesh")
                continue;
            const auto begin = file->bytes.begin() + parsed.dataOffset + parsed.objects[i].byteStart;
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
    const float steps[4] = {0, 1.0f / 1048575, 1.0f / 65535, 1.0f / 1023};
    for (int level = 0; level < 4; ++level)
    {
        SCOPED_TRACE(level);
        ASSERT_TRUE(Build(kManifest, {{"level0.json", MeshLevel(level)}})) << m_Error.ToString();
        Mesh* mesh = ReadMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->GetName(), "Quad");
        ASSERT_EQ(mesh->GetVertexCount(), 4u);
        EXPECT_EQ(mesh->GetIndexFormat(), kMeshIndexFormat32);
        ASSERT_EQ(mesh->GetSubMeshCount(), 2);
        EXPECT_EQ(mesh->GetSubMesh(1).topology, kMeshTopologyTriangleStrip);
        dynamic_array<uint32_t> indices(kMemTempAlloc);
        ASSERT_TRUE(mesh->GetIndices(0, false, indices));
        EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), std::vector<uint32_t>({0, 2, 1, 0, 3, 2}));
        std::vector<Vector3f> positions(4);
        mesh->ExtractVertices(positions.data());
        EXPECT_NEAR(positions[2].z, 0.25f, steps[level] + 1e-6f);
        EXPECT_NEAR(positions[0].x, -0.5f, steps[level] + 1e-6f);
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

    EXPECT_FALSE(Build(kManifest, {{"level0.json", MeshLevel(0, "[0, 2, 1, 0, 4, 2]")}}));
    EXPECT_EQ(m_Error.ToString(), "level0.json:5: index 4 is past the mesh's 4 vertices");
}
} // namespace MeshContentTests
