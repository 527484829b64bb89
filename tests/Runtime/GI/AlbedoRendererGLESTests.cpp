// Albedo and emission renders on the OpenGL ES device over Mesa: a fixture
// shader's Meta pass draws a quad over the middle of the UV square, its
// colour made from the fragment control vector; the read-back images hold
// it in R, G, B, A order (albedo bytes, emission half floats) on the clear
// colour of each render.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GI/AlbedoRenderer.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "tests/Runtime/GI/GIMetaShaderSupport.h"

namespace AlbedoRendererGLESTests
{
constexpr int32_t kSize = 8;

class AlbedoRendererGLESTest : public vertex_color_shader::MaterialDrawingDeviceTest
{
protected:
    std::vector<uint8_t> BuildShaderBytes(std::string& skipReason) override { return BuildMetaQuadShaderBytes(skipReason); }
    // A renderer whose quad covers the middle half of the UV square.
    AlbedoRenderObject MetaQuad()
    {
        AlbedoRenderObject entry;
        entry.instanceID = MakeMetaQuadRenderer(m_ShaderBytes)->GetInstanceID();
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
