// The skybox: the cube buffer's face table, the sphere's refinement, which
// passes draw what, the sky's matrices and light, and the buffers' release.
#include <gtest/gtest.h>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/SkyboxGeometry.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Runtime/Camera/LightTestSupport.h"

namespace SkyboxTests
{
// Covers the sky in three layers. The geometry tests call the vertex builders directly and need no
// device. The drawing tests render on a recording device and read back the vertex ranges, matrices
// and built-in vectors it was given. The sun test uses a world of lights with a null device.
// Drawing needs the static vertex formats resolved first, and the sky's buffers outlive a single
// draw, so each drawing test releases them before its device goes.
constexpr uint32_t kSphereVertexCount = 5040;

TEST(SkyboxGeometry, TheCubeHoldsEachFaceAsTwoTrianglesOfItsCorners)
{
    SkyboxCubeVertex cube[kSkyboxCubeVertexCount];
    BuildSkyboxCubeVertices(cube);
    // 36 vertices of 24 bytes each: 12 for the position, 8 for the texture coordinates and 4 for
    // the colour.
    EXPECT_EQ(sizeof(cube), 864u);
    // c0, c1, c2, c3 of every face.
    const float corners[6][4][3] = {
        {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
        {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
        {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    };
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Both triangles share the diagonal from corner 0 to corner 2. Face 2, vertex 4, for example,
    // is cube[16] and takes corner 2: position (1, -1, -1) with coordinates (1, 0).
    const int32_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int32_t face = 0; face < 6; ++face)
    {
        for (int32_t i = 0; i < 6; ++i)
        {
            // Each face fills six vertices in a row, and the six-pass draws depend on this: pass p
            // draws from vertex 6p.
            const SkyboxCubeVertex& v = cube[face * 6 + i];
            const int32_t c = order[i];
            EXPECT_EQ(v.position[0], corners[face][c][0]) << face << " " << i;
            EXPECT_EQ(v.position[1], corners[face][c][1]) << face << " " << i;
            EXPECT_EQ(v.position[2], corners[face][c][2]) << face << " " << i;
            EXPECT_EQ(v.uv[0], uvs[c][0]) << face << " " << i;
            EXPECT_EQ(v.uv[1], uvs[c][1]) << face << " " << i;
            EXPECT_EQ(v.color, 0xFFFFFFFFu);
        }
    }
}

TEST(SkyboxGeometry, TheSphereIsRefinedTowardsTheHorizon)
{
    dynamic_array<SkyboxSphereVertex> sphere(kMemTempAlloc);
    BuildSkyboxSphereVertices(sphere);
    // 8 × 4³ = 512 triangles; each refinement turns a triangle near the
    // horizon into three, so the count lies above 1536 vertices and stays whole triangles.
    ASSERT_EQ(sphere.size() % 3, 0u);
    EXPECT_GT(sphere.size(), 1536u);
    size_t nearHorizon = 0, nearPole = 0;
    for (const SkyboxSphereVertex& v : sphere)
    {
        const float length = std::sqrt(v.position[0] * v.position[0] + v.position[1] * v.position[1] + v.position[2] * v.position[2]);
        // Points added by splitting lie inside the sphere until they are normalised, so each
        // vertex is checked for unit length.
        EXPECT_NEAR(length, 1.0f, 1e-5f);
        // The three texture coordinates repeat the position, which on a unit sphere is also the
        // direction of view.
        EXPECT_EQ(v.uv[0], v.position[0]);
        EXPECT_EQ(v.uv[1], v.position[1]);
        EXPECT_EQ(v.uv[2], v.position[2]);
        EXPECT_EQ(v.color, 0xFFFFFFFFu);
        // The comparison adds 1 or 0. The band below 0.25 and the two caps above 0.75 cover equal
        // areas of a unit sphere, pi each, so an even mesh would give similar counts and the
        // factor of 2 below shows real refinement.
        nearHorizon += std::fabs(v.position[1]) < 0.25f;
        nearPole += std::fabs(v.position[1]) > 0.75f;
    }
    EXPECT_GT(nearHorizon, 2 * nearPole) << "denser at the horizon";
    // 1536 vertices after the subdivisions; the two refinements split 584
    // triangles near the horizon into three each.
    EXPECT_EQ(sphere.size(), 1536u + 2u * 3u * (288u + 296u));
}

// Gives each drawing test a camera with near plane 0.5 and far plane 1000, the numbers behind the
// matrix values expected below.
class SkyboxTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        ResolveStaticVertexFormats();
        device().SetLogging(true);
        m_SkyCamera = MakeCamera();
        m_SkyCamera->SetFar(1000.0f);
        m_SkyCamera->SetNear(0.5f);
    }
    void TearDown() override
    {
        // The buffers go first, while the vertex formats and the device they were made with still
        // exist.
        ReleaseSkyboxBuffers();
        ForgetStaticVertexFormats();
        CameraRenderTest::TearDown();
    }
    // A material whose passes have the light modes given.
    Material* SkyMaterial(const std::vector<int32_t>& lightModes)
    {
        // The shader gets one pass per entry, and the modes are written before the material is
        // made from it.
        Shader* shader = CreateRuntimeShader("SkyTest", int32_t(lightModes.size()));
        SubShader& subShader = shader->GetParsedFormForChange()->GetSubShader(0);
        int32_t pass = 0;
        for (int32_t mode : lightModes)
            subShader.GetPass(pass++)->state.passType = mode;
        return Material::CreateMaterial(shader, 0);
    }
    Camera* m_SkyCamera = nullptr;
};

TEST_F(SkyboxTest, SixPassesDrawOneFaceEachOtherCountsTheSphereWithEligiblePasses)
{
    // A logged range reads first vertex, slash, vertex count, so the whole sphere is 0/5040.
    const std::string sphere = "0/" + std::to_string(kSphereVertexCount);
    // Six passes select the cube, one face of 6 vertices for each. With any other count in the
    // table, each eligible pass draws the whole sphere: of the five in the third row, the shadow
    // caster and forward add passes are skipped, leaving three draws. The last row has no eligible
    // pass and draws nothing.
    const struct
    {
        const char* what;
        std::vector<int32_t> modes;
        std::vector<std::string> draws;
    } cases[] = {
        {"six passes", {0, 0, 0, 0, 0, 0}, {"0/6", "6/6", "12/6", "18/6", "24/6", "30/6"}},
        {"one always pass", {kPassTypeAlways}, {sphere}},
        {"light modes 0, 1, 4 only", {kPassTypeAlways, kPassTypeShadowCaster, kPassTypeVertex, kPassTypeForwardAdd, kPassTypeForwardBase},
         {sphere, sphere, sphere}},
        {"no eligible pass", {kPassTypeMeta, kPassTypeDeferred}, {}},
    };
    for (const auto& c : cases)
    {
        Material* material = SkyMaterial(c.modes);
        // The log is emptied for each row so that the draws of the row before are not counted
        // again.
        device().ClearLoggedCalls();
        RenderSkybox(material, *m_SkyCamera, m_Context);
        EXPECT_EQ(DrawnVertexRanges(), c.draws) << c.what;
    }
    // A disabled light mode is skipped.
    Material* material = SkyMaterial({kPassTypeAlways, kPassTypeForwardBase});
    // The pass is switched off on the material by the name of its light mode, so one of two
    // eligible passes is left.
    material->SetShaderPassEnabled("FORWARDBASE", false);
    device().ClearLoggedCalls();
    RenderSkybox(material, *m_SkyCamera, m_Context);
    EXPECT_EQ(DrawnVertexRanges(), std::vector<std::string>{sphere});
    EXPECT_EQ(GetSkyboxCubeBuffer()->desc.size, 864u);
    // A sphere vertex takes 28 bytes, 4 more than a cube vertex, because its texture coordinates
    // have three components.
    EXPECT_EQ(GetSkyboxSphereBuffer()->desc.size, kSphereVertexCount * 28u);
}

TEST_F(SkyboxTest, TheSkyIsFarOutWithAnInfiniteFarPlaneAndTheDeviceMatricesComeBack)
{
    m_SkyCamera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(1, 2, 3));
    Matrix4x4f before;
    // A scale of 2 differs from the identity and from the sky's own matrices, so the comparison at
    // the end shows a true restore and not a default.
    before.SetScale(Vector3f(2, 2, 2));
    device().SetWorldMatrix(before);
    device().SetProjectionMatrix(before);
    Material* material = SkyMaterial({kPassTypeAlways});
    // Static, because the listener captures nothing and could not reach ordinary locals.
    static Matrix4x4f world, projection;
    // The sky's matrices are on the device only during the draw and are put back before
    // RenderSkybox returns, so they have to be read at the draw call itself.
    device().SetCallListener([](const GfxDeviceCall& call) {
        if (call.op == GfxDeviceOp::kDrawBuffers)
        {
            world = GetGfxDevice().GetWorldMatrix();
            projection = GetGfxDevice().GetProjectionMatrix();
        }
    });
    RenderSkybox(material, *m_SkyCamera, m_Context);
    device().SetCallListener(nullptr);
    EXPECT_FLOAT_EQ(world.Get(0, 0), 10000.0f) << "ten times the far plane";
    EXPECT_FLOAT_EQ(world.Get(2, 2), 10000.0f);
    // The sky is centred on the camera, so moving the camera never brings it nearer to any side.
    EXPECT_EQ(world.GetPosition(), Vector3f(1, 2, 3));
    // The sky is drawn with a hundredth of the camera's near plane: 0.5 becomes 0.005.
    const float nearPlane = 0.5f * 0.01f;
    // As the far plane goes to infinity, -(f + n) / (f - n) tends to -1 and -2fn / (f - n) to -2n,
    // here -0.01.
    EXPECT_FLOAT_EQ(projection.Get(2, 2), -1.0f);
    EXPECT_FLOAT_EQ(projection.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(projection.Get(2, 3), -2.0f * nearPlane);
    for (int32_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(device().GetWorldMatrix().m_Data[i], before.m_Data[i]) << i;
        EXPECT_EQ(device().GetProjectionMatrix().m_Data[i], before.m_Data[i]) << i;
    }
}

TEST_F(SkyboxTest, WithoutASunTheSkyLightPointsDownTheZAxisAndIsBlack)
{
    // Keyword 0 is switched on first so that the check below can tell a reset from a keyword that
    // was never set.
    m_Context.keywords.Enable(0);
    SetupSkyboxLighting(*m_SkyCamera, device(), m_Context);
    int32_t position = -1, color = -1;
    // The indices start at -1 and are used to index the vectors below, so a failed lookup must end
    // the test here.
    ASSERT_TRUE(GetBuiltinVectorIndex("_WorldSpaceLightPos0", position));
    ASSERT_TRUE(GetBuiltinVectorIndex("_LightColor0", color));
    // A w of 0 marks a direction, not a position.
    EXPECT_EQ(device().GetBuiltinParams().vectors[position], Vector4f(0, 0, -1, 0));
    EXPECT_EQ(device().GetBuiltinParams().vectors[color], Vector4f(0, 0, 0, 0));
    EXPECT_FALSE(m_Context.keywords.IsEnabled(0)) << "light keywords reset";
    int32_t shc = -1;
    ASSERT_TRUE(GetBuiltinVectorIndex("quarn_SHC", shc));
    EXPECT_EQ(device().GetBuiltinParams().vectors[shc].w, 1.0f) << "default probe values";
}

TEST_F(SkyboxTest, TheCameraDrawsTheScenesSkyboxBetweenItsEventsAndTheBuffersGoWithTheDevice)
{
    m_SkyCamera->SetClearFlags(1);
    SetSceneSkyboxMaterial(SkyMaterial({kPassTypeAlways}));
    // Events and logged calls are cleared after the setup so that only what RenderSkybox causes is
    // compared.
    Events().clear();
    device().ClearLoggedCalls();
    m_SkyCamera->RenderSkybox(m_Context);
    EXPECT_EQ(Events(), (std::vector<int32_t>{14, 15}));
    EXPECT_EQ(DrawnVertexRanges().size(), 1u);
    ASSERT_NE(GetSkyboxSphereBuffer(), nullptr);
    device().ClearLoggedCalls();
    ReleaseSkyboxBuffers();
    // A one-pass sky needs the sphere alone, and each buffer is made on first use, so there is no
    // cube buffer to delete. TearDown releases again, which has to be harmless once the buffers
    // are gone.
    EXPECT_EQ(Lines({GfxDeviceOp::kDeleteBuffer}).size(), 1u) << "only the sphere was made";
}
} // namespace SkyboxTests

namespace SkyboxTests
{
// Takes the render settings out of their manager slot before the base teardown, so the slot does
// not keep pointing at settings from a finished test.
class SkyboxSunTest : public LightWorldTest
{
protected:
    void TearDown() override
    {
        SetManagerAtIndex(kManagerRenderSettings, nullptr);
        LightWorldTest::TearDown();
    }
};

TEST_F(SkyboxSunTest, TheSkyIsLitByTheSetSunElseTheMainDirectionalLight)
{
    ScopedNullGfxDevice scope;
    RenderSettings* settings = NewRegisteredObject<RenderSettings>();
    settings->Reset();
    // SetupSkyboxLighting gets no settings as an argument, so they have to be in the manager slot
    // for it to find the sun.
    SetManagerAtIndex(kManagerRenderSettings, settings);
    // The point light is made first to show that the search for a main light passes over lights
    // that are not directional.
    MakeLight(kLightPoint, Vector3f(1, 0, 0), "Point");
    Light* main = MakeLight(kLightDirectional, Vector3f(0, 5, 0), "Main");
    main->GetGameObject().GetTransformPtr()->SetRotation(Quaternionf(0.70710678f, 0.0f, 0.0f, 0.70710678f));
    EXPECT_EQ(settings->GetSun(), main) << "the main directional light";
    Light* set = MakeLight(kLightDirectional, Vector3f(0, 0, 0), "Set");
    settings->SetSun(set);
    EXPECT_EQ(settings->GetSun(), set);
    // The turned light becomes the set sun again; the other one has no rotation, and its direction
    // could not be told from the default used without a sun.
    settings->SetSun(main);

    ShaderPassContext context;
    SetupSkyboxLighting(*NewRegisteredObject<Camera>(), scope.Device(), context);
    int32_t position = -1, color = -1;
    ASSERT_TRUE(GetBuiltinVectorIndex("_WorldSpaceLightPos0", position));
    ASSERT_TRUE(GetBuiltinVectorIndex("_LightColor0", color));
    const Vector4f direction = scope.Device().GetBuiltinParams().vectors[position];
    // The vector is the light's local -z in world space, pointing towards the light. A quarter
    // turn about x takes (0, 0, -1) to (0, 1, 0), so the light shines straight down.
    const Vector3f expected = main->GetGameObject().GetTransformPtr()->GetLocalToWorldMatrix().MultiplyVector3(Vector3f(0, 0, -1));
    EXPECT_NEAR(direction.x, expected.x, 1e-6f);
    EXPECT_NEAR(direction.y, expected.y, 1e-6f);
    EXPECT_NEAR(direction.z, expected.z, 1e-6f);
    EXPECT_NEAR(std::fabs(direction.y), 1.0f, 1e-5f) << "turned a quarter about x";
    EXPECT_EQ(direction.w, 0.0f);
    const ColorRGBAf& final = main->GetSharedData().finalColor;
    // The colour is the record's final colour, with intensity already applied, and is passed on
    // unchanged.
    EXPECT_EQ(scope.Device().GetBuiltinParams().vectors[color], Vector4f(final.r, final.g, final.b, final.a));
}
} // namespace SkyboxTests
