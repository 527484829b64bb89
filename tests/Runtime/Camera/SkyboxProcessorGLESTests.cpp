// The GI environment cube rendered from a six-pass sky on the OpenGL ES
// device over Mesa: each pass of the fixture shader paints its own red, so
// the faces read back show which pass drew them, in linear colour.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/SkyboxProcessor.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Runtime/GfxDevice/opengles/VertexColorShaderSupport.h"

namespace SkyboxProcessorGLESTests
{
constexpr int32_t kSize = 4;

// Pass p paints red 0.1 (p + 1) over its quad of the sky cube.
std::string SixPassSource()
{
    std::string passes;
    for (int32_t pass = 0; pass < 6; ++pass)
    {
        const std::string glsl = "#ifdef FRAGMENT\nprecision highp float;\nlayout(location = 0) out highp vec4 SV_Target0;\n"
                                 "void main() { SV_Target0 = vec4(" +
                                 std::to_string(0.1 * (pass + 1)) + ", 0.5, 0.0, 1.0); }\n#endif\n";
        std::string escaped;
        for (char c : vertex_color_shader::PositionVertexStage() + glsl)
            escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
        passes += std::string(pass ? "," : "") + R"({"name": "SIDE", "state": {"zTest": 8, "zWrite": 0, "cull": 0}, "program": ")" + escaped +
                  "\"}";
    }
    return R"({"name": "Test/SixSided", "subShaders": [{"passes": [)" + passes + "]}]}";
}

class SkyboxProcessorGLESTest : public vertex_color_shader::MaterialDrawingDeviceTest
{
protected:
    std::vector<uint8_t> BuildShaderBytes(std::string& skipReason) override
    {
        return vertex_color_shader::BuildAssetFromSource("six-sided.shader.json", SixPassSource(), "", skipReason);
    }
    void SetUp() override
    {
        MaterialDrawingDeviceTest::SetUp();
        if (IsObjectModelRunning())
            ResolveStaticVertexFormats();
    }
    void TearDown() override
    {
        if (IsObjectModelRunning())
        {
            ReleaseSkyboxBuffers();
            ForgetStaticVertexFormats();
        }
        MaterialDrawingDeviceTest::TearDown();
    }
};

TEST_F(SkyboxProcessorGLESTest, FacesTakeTheirSixSidedPassesAndComeBackLinear)
{
    Shader* shader = vertex_color_shader::Load(m_ShaderBytes);
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->GetPassCount(), 6);
    RenderSettings* settings = NewRegisteredObject<RenderSettings>();
    settings->Reset();
    settings->m_AmbientMode = kAmbientModeSkybox;
    settings->m_AmbientIntensity = 1.0f;
    settings->SetSkyboxMaterial(Material::CreateMaterial(shader, 0));

    std::vector<float> cube(6 * kSize * kSize * 4, -1.0f);
    ASSERT_TRUE(ProcessSkybox(*settings, kSize, cube.data()));
    const int32_t passOfFace[6] = {2, 3, 4, 5, 0, 1};
    // The half-float faces hold gamma-space values only in a gamma project
    // (none is loaded here: they count as linear).
    const auto linear = [](float value) { return GetActiveColorSpace() == 0 ? GammaToLinearSpace(value) : value; };
    for (int32_t face = 0; face < 6; ++face)
    {
        const float red = linear(0.1f * float(passOfFace[face] + 1));
        for (int32_t texel = 0; texel < kSize * kSize; ++texel)
        {
            const float* value = &cube[(size_t(face) * kSize * kSize + size_t(texel)) * 4];
            ASSERT_NEAR(value[0], red, 2e-3f) << "face " << face << " texel " << texel;
            ASSERT_NEAR(value[1], linear(0.5f), 2e-3f);
            ASSERT_EQ(value[2], 0.0f);
            ASSERT_EQ(value[3], 1.0f);
        }
    }
    EXPECT_FALSE(device().IsInsideFrame());
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);
}
}
