// The cube passes over the null device: the face quads, the blend over every
// mip and the probe blur's three mip-chain cases with their face depths.
#include <gtest/gtest.h>
#include <cmath>
#include <sstream>
#include "Runtime/Camera/CubemapPasses.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace CubemapPassesTesting
{
class CubemapPassesTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        device().SetLogging(true);
    }
    void TearDown() override
    {
        device().SetLogging(false);
        CleanupCubemapPassMaterials();
        // The passes' programs go while their device is still there.
        DestroyDefaultRuntimeShader();
        CameraRenderTest::TearDown();
        ForgetBuiltinErrorShaderForTests();
    }
    static RenderTexture* MakeCube(int32_t size, bool mips)
    {
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(kTexDimCube);
        texture->SetMipMap(mips);
        texture->SetAutoGenerateMips(false);
        texture->Create();
        return texture;
    }
    // The (x, y, z) of each recorded immediate vertex (the log keeps six digits).
    std::vector<std::array<float, 3>> Vertices()
    {
        std::vector<std::array<float, 3>> out;
        for (const std::string& line : Lines({GfxDeviceOp::kImmediateVertex}))
        {
            std::istringstream in(line);
            std::string op;
            std::array<float, 3> v{};
            in >> op >> v[0] >> v[1] >> v[2];
            out.push_back(v);
        }
        return out;
    }
    size_t Quads() { return Lines({GfxDeviceOp::kImmediateBegin}).size(); }
};

TEST_F(CubemapPassesTest, WithoutTheirShadersThePassesRefuse)
{
    RenderTexture* cube = MakeCube(16, true);
    EXPECT_FALSE(BlendCubemap(cube, cube, cube, 0.5f));
    EXPECT_EQ(ConvolveCubemap(cube, cube, 1, 63, 1, 1, false), -1);
    ScopedBuiltinShaders shaders({{73, "Internal-CubeBlend"}, {74, "Internal-CubeCopy"}, {75, "Internal-CubeBlur"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    EXPECT_EQ(ConvolveCubemap(nullptr, cube, 1, 63, 1, 1, false), -1);
    EXPECT_EQ(ConvolveCubemap(cube, nullptr, 1, 63, 1, 1, false), -1);
}

TEST_F(CubemapPassesTest, AFaceIsOneQuadWithItsCornerDirections)
{
    ScopedBuiltinShaders shaders({{74, "Internal-CubeCopy"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    Material* material = Material::CreateMaterial(GetScriptMapper()->FindShader("Hidden/CubeCopy"), 61);
    ASSERT_NE(material, nullptr);
    device().ClearLog();
    DrawCubemapFace(device(), *material, 0, MakeCube(8, false), 0, 2, 0.5f);
    const std::vector<std::string> lines = Lines({GfxDeviceOp::kImmediateTexCoordAll, GfxDeviceOp::kImmediateVertex});
    ASSERT_EQ(lines.size(), 8u);
    // Face +Y: corners (0, 0), (0, 1), (1, 1), (1, 0) take directions c0, c3, c2, c1.
    const std::vector<std::string> expected = {"ImmediateTexCoordAll -1 1 -1", "ImmediateTexCoordAll -1 1 1", "ImmediateTexCoordAll 1 1 1",
                                               "ImmediateTexCoordAll 1 1 -1"};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(lines[2 * i], expected[i]);
        EXPECT_EQ(lines[2 * i + 1].substr(0, lines[2 * i + 1].find(' ', lines[2 * i + 1].find(' ', 16) + 1)),
                  std::string("ImmediateVertex ") + (i < 2 ? "0" : "1") + " " + (i == 1 || i == 2 ? "1" : "0"));
    }
}

TEST_F(CubemapPassesTest, BlendingClampsTheFactorAndDrawsEveryMipWhenTheCubeHasThem)
{
    ScopedBuiltinShaders shaders({{73, "Internal-CubeBlend"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    struct Case
    {
        float factor;
        bool mips;
        float used;
        size_t quads;
    } cases[] = {{1.5f, true, 1.0f, 30}, {-1.0f, false, 0.0f, 6}, {std::nanf(""), false, 0.0f, 6}, {0.25f, false, 0.25f, 6}};
    for (const Case& c : cases)
    {
        RenderTexture* destination = MakeCube(16, c.mips);
        device().ClearLog();
        ASSERT_TRUE(BlendCubemap(destination, destination, destination, c.factor));
        ASSERT_NE(GetCubemapBlendMaterial(), nullptr);
        EXPECT_EQ(GetCubemapBlendMaterial()->GetFloat(PropertyIDFromName("_value")), c.used) << c.factor;
        EXPECT_EQ(Quads(), c.quads) << c.factor;
    }
}

TEST_F(CubemapPassesTest, TheBlurChainFollowsItsThreeCasesWithFallingFaceDepths)
{
    ScopedBuiltinShaders shaders({{74, "Internal-CubeCopy"}, {75, "Internal-CubeBlur"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    struct Case
    {
        const char* name;
        int32_t firstMip;
        int32_t lastMip;
        bool finalBlur;
        bool sameCube;
        size_t quads;
        int32_t result;
    } cases[] = {
        // 16 wide: mips 1..4. The first level: one blur into the other cube, copied back.
        {"first mip", 1, 1, false, false, 12, 0},
        // Mips 2..4 blurred, then mips 0, 1, 2, 4 gathered and 1..4 drawn back at growing levels.
        {"the rest with the final blur", 2, -1, true, false, 66, 1},
        // Four blurs, the odd mips 1 and 3 copied back; the last copy is not the 1x1 mip.
        {"no final blur", 1, -1, false, false, 36, 0},
        {"one cube: nothing comes back", 1, -1, false, true, 24, 0},
    };
    for (const Case& c : cases)
    {
        RenderTexture* source = MakeCube(16, true);
        RenderTexture* other = c.sameCube ? source : MakeCube(16, true);
        device().ClearLog();
        EXPECT_EQ(ConvolveCubemap(source, other, 1, 63, c.firstMip, c.lastMip, c.finalBlur), c.result) << c.name;
        EXPECT_EQ(Quads(), c.quads) << c.name;
        const std::vector<std::array<float, 3>> vertices = Vertices();
        ASSERT_EQ(vertices.size(), 4 * c.quads) << c.name;
        for (size_t quad = 0; quad < c.quads; ++quad)
            EXPECT_NEAR(vertices[4 * quad][2], 0.99998474f - static_cast<float>(quad) / 65536.0f, 1e-6f) << c.name << " quad " << quad;
    }
}
} // namespace CubemapPassesTesting
