// Flares drawn for a camera: the flares with any brightness, one draw per
// run of flares sharing a texture (a range per flare), with the lens flare
// material; the device's matrices put back afterwards.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"

namespace FlareRenderTests
{
// The asset lookup is a plain function pointer that carries no context, so the assets must be
// reachable from a free function. They are therefore shared by all tests here, and TearDown has to
// clear them.
std::map<int32_t, FlareAsset>& Assets()
{
    static std::map<int32_t, FlareAsset> assets;
    return assets;
}

const FlareAsset* FindAsset(int32_t id)
{
    // Searching instead of indexing keeps an unknown identifier from creating an empty asset. The
    // pointer returned stays valid while other assets are added, because map entries do not move.
    const auto found = Assets().find(id);
    return found != Assets().end() ? &found->second : nullptr;
}

class FlareRenderTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        ResolveStaticVertexFormats();
        CreateScreenManager();
        GetScreenManager().SetResolution(400, 400);
        m_Camera = MakeCamera();
        GetRenderManager().SetCurrentCamera(m_Camera);
        m_Flares.SetAssetLookup(&FindAsset);
        // The shader has to be in place before the first RenderFlares that gets as far as drawing:
        // the manager then makes a material from it and keeps that material.
        m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader = CreateRuntimeShader("FlareTest", 1);
        m_Textures[0] = NewRegisteredObject<Texture2D>();
        m_Textures[1] = NewRegisteredObject<Texture2D>();
    }
    void TearDown() override
    {
        Assets().clear();
        // The render manager lets go of the camera before the base class tears down, so it does
        // not keep a pointer to a camera that is gone.
        GetRenderManager().SetCurrentCamera(nullptr);
        DestroyScreenManager();
        ForgetStaticVertexFormats();
        CameraRenderTest::TearDown();
    }
    // A visible point flare in front of the camera whose asset has that many elements on the texture.
    int32_t AddFlare(int32_t assetID, int32_t texture, int32_t elements)
    {
        // Indexing creates the asset on first use. With an identifier already in use, it changes
        // the asset for every flare that refers to it.
        FlareAsset& asset = Assets()[assetID];
        asset.texture = m_Textures[texture]->GetInstanceID();
        asset.elements.assign(size_t(elements), FlareElement());
        const int32_t index = m_Flares.AddFlare();
        // The fade speed of 0.5 lifts the brightness above zero during the first RenderFlares, so
        // one call is enough for the flare to be drawn.
        m_Flares.UpdateFlare(index, assetID, nullptr, false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1.0f, 0.5f);
        // The flare has no transform to take a position from, so the record is written directly,
        // past the manager's const view.
        const_cast<Flare&>(m_Flares.GetFlares()[size_t(index)]).position = Vector3f(0, 0, 10);
        return index;
    }
    std::vector<std::string> Draws() { return Lines({GfxDeviceOp::kDrawBuffers}); }

    Camera* m_Camera = nullptr;
    FlareManager m_Flares;
    Texture2D* m_Textures[2] = {};
};

TEST_F(FlareRenderTest, FlaresOfOneTextureDrawTogetherAndTheMatricesComeBack)
{
    // Flares 1 and 2 are neighbours on one texture and share a draw. Flare 4 uses that texture
    // too, but flare 3 lies between them, so it needs a draw of its own: runs follow record order
    // and are not regrouped by texture.
    m_Flares.AddCamera(*m_Camera);
    AddFlare(1, 0, 2);
    AddFlare(2, 0, 1);
    AddFlare(3, 1, 3);
    AddFlare(4, 0, 1);
    const int32_t unseen = AddFlare(5, 0, 1);
    // A fade speed of 0 keeps the brightness at 0. Flare 5 thus adds neither a range nor any
    // vertices.
    m_Flares.UpdateFlare(unseen, 5, nullptr, false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1.0f, 0.0f); // never fades in
    AddFlare(6, 1, 1);
    Assets()[6].texture = 0; // its texture is not loaded

    GfxDevice& gfx = GetGfxDevice();
    // View and world get different translations, so putting one back in place of the other would
    // fail the final comparison.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(4, 5, 6));
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    gfx.SetViewMatrix(view);
    gfx.SetWorldMatrix(world);
    device().SetLogging(true);
    m_Flares.RenderFlares(m_Context, m_Camera->GetWorldToCameraMatrix());

    const std::vector<std::string> draws = Draws();
    ASSERT_EQ(draws.size(), 3u) << "texture runs: flares 1-2, 3, 4";
    // ... range count, then per range: topology 0, first index byte, index count, base vertex, first vertex, vertex count.
    EXPECT_NE(draws[0].find(" 2 0 0 12 0 0 8 "), std::string::npos) << draws[0];
    // Flare 1 has two elements, so 12 indices and 8 vertices come first. Flare 2 starts at byte
    // 24, as indices take two bytes each, with 6 indices and base vertex 8.
    EXPECT_NE(draws[0].find(" 0 24 6 8 8 4 "), std::string::npos) << draws[0];
    // Eighteen indices and twelve vertices precede flare 3, which gives byte 36 and base vertex
    // 12; its three elements take 18 indices.
    EXPECT_NE(draws[1].find(" 1 0 36 18 12 12 12 "), std::string::npos) << draws[1];
    // Flare 4 follows directly at index 36, byte 72, and vertex 24.
    EXPECT_NE(draws[2].find(" 1 0 72 6 24 24 4 "), std::string::npos) << draws[2];
    // A tolerance of 0 asks for the very values set before the call.
    EXPECT_TRUE(CompareApproximately(gfx.GetWorldMatrix(), world, 0.0f));
    EXPECT_TRUE(CompareApproximately(gfx.GetViewMatrix(), view, 0.0f));
}

TEST_F(FlareRenderTest, NothingIsDrawnWithoutFlareLayerShaderOrCurrentCamera)
{
    AddFlare(1, 0, 1);
    device().SetLogging(true);
    m_Flares.RenderFlares(m_Context, m_Camera->GetWorldToCameraMatrix());
    EXPECT_TRUE(Draws().empty()) << "the camera shows no flares";
    // Rendering for a camera that was never added must not create an entry for it either.
    EXPECT_EQ(m_Flares.GetCameraBrightness(*m_Camera), nullptr);

    m_Flares.AddCamera(*m_Camera);
    GetRenderManager().SetCurrentCamera(nullptr);
    m_Flares.RenderFlares(m_Context, m_Camera->GetWorldToCameraMatrix());
    EXPECT_TRUE(Draws().empty()) << "no current camera";
    // The flare is in view and would have begun to fade in, so a value of 0 shows that the call
    // stopped before the visibility update.
    EXPECT_FLOAT_EQ((*m_Flares.GetCameraBrightness(*m_Camera))[0], 0.0f) << "and nothing updated";

    GetRenderManager().SetCurrentCamera(m_Camera);
    m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader = nullptr;
    // A second manager is needed because m_Flares already holds its material and would go on
    // drawing without the shader setting, as the last check shows.
    FlareManager withoutShader;
    withoutShader.SetAssetLookup(&FindAsset);
    withoutShader.AddCamera(*m_Camera);
    withoutShader.AddFlare();
    withoutShader.RenderFlares(m_Context, m_Camera->GetWorldToCameraMatrix());
    EXPECT_TRUE(Draws().empty()) << "no lens flare shader";
    EXPECT_FLOAT_EQ((*withoutShader.GetCameraBrightness(*m_Camera))[0], 0.0f);

    m_Flares.RenderFlares(m_Context, m_Camera->GetWorldToCameraMatrix());
    EXPECT_EQ(Draws().size(), 1u) << "the material made earlier keeps its shader";
}

TEST_F(FlareRenderTest, TheCameraDrawsItsFlaresWhenItHasAFlareLayer)
{
    // This test works on the shared manager that RenderCameraFlares uses, not on m_Flares.
    // Whatever it adds there it must take out again at the end: the camera, the record and the
    // lookup.
    ASSERT_NE(GetFlareManager(), nullptr);
    FlareManager& flares = *GetFlareManager();
    flares.SetAssetLookup(&FindAsset);
    Assets()[1].texture = m_Textures[0]->GetInstanceID();
    Assets()[1].elements.assign(1, FlareElement());
    const int32_t index = flares.AddFlare();
    flares.UpdateFlare(index, 1, nullptr, false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1.0f, 0.5f);
    const_cast<Flare&>(flares.GetFlares()[size_t(index)]).position = Vector3f(0, 0, 10);
    device().SetLogging(true);
    // The camera has not been added yet, so the flare alone is not enough to cause a draw.
    RenderCameraFlares(*m_Camera, m_Context);
    EXPECT_TRUE(Draws().empty());

    flares.AddCamera(*m_Camera);
    RenderCameraFlares(*m_Camera, m_Context);
    EXPECT_EQ(Draws().size(), 1u);
    flares.RemoveCamera(*m_Camera);
    flares.DeleteFlare(index);
    flares.SetAssetLookup(nullptr);
}
} // namespace FlareRenderTests
