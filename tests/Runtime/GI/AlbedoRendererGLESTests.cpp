// Albedo and emission renders on the OpenGL ES device over Mesa: a fixture
// shader's Meta pass draws a quad over the middle of the UV square, its
// colour made from the fragment control vector; the read-back images hold
// it in R, G, B, A order (albedo bytes, emission half floats) on the clear
// colour of each render.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GI/AlbedoRenderer.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/GfxDevice/opengles/VertexColorShaderSupport.h"

namespace AlbedoRendererGLESTests
{
constexpr int32_t kSize = 8;

const char kMetaShaderSource[] = R"({
    "name": "Test/MetaQuad",
    "subShaders": [{"passes": [
        {"name": "FORWARD", "tags": {"LightMode": "ForwardBase"}, "state": {"zTest": 8, "zWrite": 0, "cull": 0}, "program": "PROGRAM"},
        {"name": "META", "tags": {"LightMode": "Meta"}, "state": {"zTest": 8, "zWrite": 0, "cull": 0}, "program": "PROGRAM"}
    ]}]
})";
// Albedo renders give (1, 0, 0.25, 1), emission renders (0, 1, 0.25, 1).
const std::string kMetaProgram = vertex_color_shader::PositionVertexStage() +
                                 "#ifdef FRAGMENT\n"
                                 "precision highp float;\n"
                                 "uniform highp vec4 quarn_MetaFragmentControl;\n"
                                 "layout(location = 0) out highp vec4 SV_Target0;\n"
                                 "void main() { SV_Target0 = vec4(quarn_MetaFragmentControl.x, quarn_MetaFragmentControl.y, 0.25, 1.0); }\n"
                                 "#endif\n";

class AlbedoRendererGLESTest : public vertex_color_shader::MaterialDrawingDeviceTest
{
protected:
    std::vector<uint8_t> BuildShaderBytes(std::string& skipReason) override
    {
        return vertex_color_shader::BuildAssetFromSource("meta-quad.shader.json", kMetaShaderSource, kMetaProgram.c_str(), skipReason);
    }
    // A renderer whose quad covers the middle half of the UV square.
    AlbedoRenderObject MetaQuad()
    {
        Shader* shader = vertex_color_shader::Load(m_ShaderBytes);
        EXPECT_NE(shader, nullptr);
        Mesh* mesh = NewRegisteredObject<Mesh>();
        const Vector3f corners[4] = {{0.25f, 0.25f, 0}, {0.75f, 0.25f, 0}, {0.75f, 0.75f, 0}, {0.25f, 0.75f, 0}};
        EXPECT_TRUE(mesh->SetVertices(corners, 4));
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, true, 0));
        GameObject* go = NewRegisteredObject<GameObject>();
        go->SetName("Quad");
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetSharedMesh(mesh->GetInstanceID());
        renderer->SetMaterialCount(1);
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetLightmapFlags(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        AlbedoRenderObject entry;
        entry.instanceID = renderer->GetInstanceID();
        return entry;
    }
};

TEST_F(AlbedoRendererGLESTest, EmptyListsReadBackAsTheClearColours)
{
    std::vector<uint8_t> albedo(kSize * kSize * 4, 7);
    ASSERT_TRUE(RenderAlbedoToBuffer(kSize, kSize, nullptr, 0, albedo.data(), 0, 0, kGIRenderAlbedo, false, nullptr));
    EXPECT_EQ(albedo, std::vector<uint8_t>(albedo.size(), 0));

    std::vector<uint16_t> emission(kSize * kSize * 4, 7);
    ASSERT_TRUE(RenderEmissionToBuffer(kSize, kSize, nullptr, 0, emission.data(), 0, 0, kGIRenderRealtimeEmission, false, nullptr));
    for (size_t i = 0; i < emission.size(); i += 4)
    {
        ASSERT_EQ(emission[i], 0u) << i;
        ASSERT_EQ(emission[i + 3], 0x3C00u) << "alpha 1 at " << i;
    }
}

TEST_F(AlbedoRendererGLESTest, TheMetaPassDrawsInUVSpaceInRGBAOrder)
{
    const AlbedoRenderObject quad = MetaQuad();
    std::vector<uint8_t> albedo(kSize * kSize * 4, 7);
    ASSERT_TRUE(RenderAlbedoToBuffer(kSize, kSize, &quad, 1, albedo.data(), 0, 0, kGIRenderAlbedo, false, nullptr));
    const auto texel = [&](int32_t x, int32_t y) { return std::vector<uint8_t>(albedo.begin() + (y * kSize + x) * 4, albedo.begin() + (y * kSize + x) * 4 + 4); };
    EXPECT_EQ(texel(3, 3), (std::vector<uint8_t>{255, 0, 64, 255}));
    EXPECT_EQ(texel(4, 4), (std::vector<uint8_t>{255, 0, 64, 255}));
    EXPECT_EQ(texel(0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(texel(7, 7), (std::vector<uint8_t>{0, 0, 0, 0}));

    // Downsampled once: the 4 x 4 result keeps the covered middle.
    std::vector<uint8_t> half(4 * 4 * 4, 7);
    ASSERT_TRUE(RenderAlbedoToBuffer(kSize, kSize, &quad, 1, half.data(), 1, 0, kGIRenderAlbedo, true, nullptr));
    EXPECT_EQ(half[(1 * 4 + 1) * 4], 255);
    EXPECT_EQ(half[0], 0);

    std::vector<uint16_t> emission(kSize * kSize * 4, 7);
    ASSERT_TRUE(RenderEmissionToBuffer(kSize, kSize, &quad, 1, emission.data(), 0, 0, kGIRenderRealtimeEmission, false, nullptr));
    const size_t middle = (3 * kSize + 3) * 4;
    EXPECT_EQ(emission[middle], 0u);
    EXPECT_EQ(emission[middle + 1], 0x3C00u);
    EXPECT_EQ(emission[middle + 2], 0x3400u);
    EXPECT_EQ(emission[middle + 3], 0x3C00u);
    EXPECT_EQ(emission[1], 0u);
    EXPECT_EQ(emission[3], 0x3C00u);
}
}
