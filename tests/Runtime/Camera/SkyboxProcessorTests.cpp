// The GI environment cube from ambient settings: flat and trilight fills,
// the fallback of a skybox mode without a material, face conversion of
// read-back pixels including values above 1, and on a recording device the
// faces a six-pass sky draws and the device state put back.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxProcessor.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace SkyboxProcessorTests
{
constexpr int32_t kSize = 2;

// Every texel of the face equals the colour.
void ExpectFace(const std::vector<float>& cube, int32_t face, const float (&colour)[4], float tolerance = 1e-6f)
{
    for (int32_t i = 0; i < kSize * kSize; ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(cube[(size_t(face) * kSize * kSize + i) * 4 + c], colour[c], tolerance) << "face " << face << " texel " << i;
}

class SkyboxProcessor : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Settings = NewRegisteredObject<RenderSettings>();
        m_Settings->Reset();
    }
    RenderSettings* m_Settings = nullptr;
};

TEST_F(SkyboxProcessor, FlatAndTrilightFillTheFaces)
{
    std::vector<float> cube(6 * kSize * kSize * 4, -1.0f);
    EXPECT_FALSE(ProcessSkybox(*m_Settings, kSize, nullptr));

    m_Settings->m_AmbientMode = kAmbientModeFlat;
    m_Settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    ASSERT_TRUE(ProcessSkybox(*m_Settings, kSize, cube.data()));
    for (int32_t face = 0; face < 6; ++face)
        ExpectFace(cube, face, {0.21404f, 0.21404f, 0.21404f, 1.0f}, 1e-5f);

    // Skybox mode without a material falls back to the flat fill.
    m_Settings->m_AmbientMode = kAmbientModeSkybox;
    m_Settings->m_AmbientSkyColor = ColorRGBAf(1, 1, 1, 0.5f);
    ASSERT_TRUE(ProcessSkybox(*m_Settings, kSize, cube.data()));
    ExpectFace(cube, 4, {1, 1, 1, 0.5f});

    m_Settings->m_AmbientMode = kAmbientModeTrilight;
    m_Settings->m_AmbientSkyColor = ColorRGBAf(1, 1, 1, 1);
    m_Settings->m_AmbientEquatorColor = ColorRGBAf(0, 0, 0, 1);
    m_Settings->m_AmbientGroundColor = ColorRGBAf(1, 0, 0, 1);
    m_Settings->m_AmbientIntensity = 3.0f; // plays no part
    ASSERT_TRUE(ProcessSkybox(*m_Settings, kSize, cube.data()));
    ExpectFace(cube, 2, {1, 1, 1, 1});
    ExpectFace(cube, 3, {1, 0, 0, 1});
    for (int32_t face : {0, 1, 4, 5})
        ExpectFace(cube, face, {0, 0, 0, 1});
}

TEST(SkyboxFaceConversion, LinearizesAndKeepsValuesAboveOne)
{
    // One 1 x 1 face of float ARGB: alpha 0.25 (ignored), R 2.0, G 0.5, B 0.
    const float argb[4] = {0.25f, 2.0f, 0.5f, 0.0f};
    float face[4] = {};
    ConvertSkyboxFace(argb, kTexFormatARGBFloat, 1, 1.0f, false, face);
    // Linear values go to gamma and back: above 1 through the 2.2 powers.
    EXPECT_NEAR(face[0], std::pow(std::pow(2.0f, 1 / 2.2f), 2.2f), 1e-5f);
    EXPECT_NEAR(face[1], 0.5f, 1e-5f);
    EXPECT_EQ(face[2], 0.0f);
    EXPECT_EQ(face[3], 1.0f);

    // Gamma-space bytes with a multiplier of 2: 255 gives 2, made linear by the 2.2 power.
    const uint8_t bytes[4] = {0, 255, 0, 0};
    ConvertSkyboxFace(bytes, kTexFormatARGB32, 1, 2.0f, true, face);
    EXPECT_NEAR(face[0], std::pow(2.0f, 2.2f), 1e-4f);

    float untouched[4] = {7, 7, 7, 7};
    ConvertSkyboxFace(bytes, kTexFormatRGBA32, 1, 1.0f, true, untouched);
    EXPECT_EQ(untouched[0], 7.0f);
}

class SkyboxProcessorDevice : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        ResolveStaticVertexFormats();
        device().SetLogging(true);
        m_RenderSettings->m_AmbientMode = kAmbientModeSkybox;
        Shader* shader = CreateRuntimeShader("SixSidedTest", 6);
        m_RenderSettings->SetSkyboxMaterial(Material::CreateMaterial(shader, 0));
    }
    void TearDown() override
    {
        ReleaseSkyboxBuffers();
        ForgetStaticVertexFormats();
        CameraRenderTest::TearDown();
    }
    void ExpectStateRestored(const RectInt& viewport)
    {
        GfxDeviceStateSnapshot state;
        device().SaveDeviceState(state);
        EXPECT_FALSE(state.flags.userBackfaceMode);
        const RectInt now = device().GetViewport();
        EXPECT_TRUE(now.x == viewport.x && now.y == viewport.y && now.width == viewport.width && now.height == viewport.height);
        EXPECT_EQ(RenderTexture::GetActiveInstanceID(), 0);
        EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);
        EXPECT_FALSE(device().IsInsideFrame());
    }
};

TEST_F(SkyboxProcessorDevice, ASixPassSkyDrawsEachFaceWithItsPassAndPutsTheDeviceBack)
{
    const RectInt viewport(1, 2, 30, 40);
    device().SetViewport(viewport);
    std::vector<float> cube(6 * kSize * kSize * 4, -1.0f);
    ASSERT_TRUE(ProcessSkybox(*m_RenderSettings, kSize, cube.data()));
    // Faces +X, -X, +Y, -Y, +Z, -Z take passes 2, 3, 4, 5, 0, 1 with their quads of the cube.
    EXPECT_EQ(DrawnVertexRanges(), (std::vector<std::string>{"12/6", "18/6", "24/6", "30/6", "0/6", "6/6"}));
    EXPECT_EQ(Lines({GfxDeviceOp::kReadPixels}).size(), 6u);
    for (int32_t face = 0; face < 6; ++face)
        ExpectFace(cube, face, {0, 0, 0, 1});
    ExpectStateRestored(viewport);
}

TEST_F(SkyboxProcessorDevice, ASunOutsideAnInitialisedHierarchyStopsTheRender)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    go->AddComponentInternal(transform);
    Light* sun = NewRegisteredObject<Light>();
    go->AddComponentInternal(sun);
    // Its values back in the transform, the hierarchy gone, as while a scene is still loading.
    transform->DissolveHierarchy();
    m_RenderSettings->SetSun(sun);
    const RectInt viewport(0, 0, 16, 16);
    device().SetViewport(viewport);
    ScopedLogCapture capture;
    std::vector<float> cube(6 * kSize * kSize * 4, -1.0f);
    EXPECT_FALSE(ProcessSkybox(*m_RenderSettings, kSize, cube.data()));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Transform hierarchy isn't initialized yet, ProcessSkybox will not render the skybox.");
    EXPECT_TRUE(DrawnVertexRanges().empty());
    EXPECT_EQ(cube[0], -1.0f);
    ExpectStateRestored(viewport);
}
}
