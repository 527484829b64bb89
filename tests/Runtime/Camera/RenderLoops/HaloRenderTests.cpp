// Halos drawn for a camera: one strip draw of every visible halo with the
// built-in halo material, the device's matrices put back afterwards.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/HaloManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"

namespace HaloRenderTests
{
// Checks the drawing of halos through what the null device logs. A test gives the graphics
// settings a halo shader, fills a HaloManager of its own and calls RenderHalos with a view matrix
// that puts the halos at depth 5. Draws then filters the device's log down to buffer draws.
// Logging has to be on before the call whose draws are counted.
class HaloRenderTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        ResolveStaticVertexFormats();
        m_Camera = MakeCamera();
        m_View.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
    }
    void TearDown() override
    {
        ForgetStaticVertexFormats();
        CameraRenderTest::TearDown();
    }
    // Kept apart from SetUp so that a test can first show what happens without a halo shader.
    void GiveHaloShader() { m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader = CreateRuntimeShader("HaloTest", 1); }
    std::vector<std::string> Draws() { return Lines({GfxDeviceOp::kDrawBuffers}); }

    Camera* m_Camera = nullptr;
    Matrix4x4f m_View;
    ShaderPassContext m_Context;
};

TEST_F(HaloRenderTest, VisibleHalosAreOneStripDrawAndTheMatricesComeBack)
{
    GiveHaloShader();
    HaloManager halos;
    for (int32_t i = 0; i < 66; ++i)
        halos.AddHalo(0);
    // Size 10 at depth 5 is not visible, which leaves 65 of the 66 halos, and 65 * 21 = 1365
    // vertices.
    halos.UpdateHalo(3, nullptr, ColorRGBA(255, 255, 255, 255), 1, 10.0f); // too close for its size
    GfxDevice& gfx = GetGfxDevice();
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(4, 5, 6));
    gfx.SetViewMatrix(view); // resets the world matrix
    gfx.SetWorldMatrix(world);
    device().SetLogging(true);
    halos.RenderHalos(*m_Camera, m_Context, m_View);

    const std::vector<std::string> draws = Draws();
    ASSERT_EQ(draws.size(), 1u) << "one draw for every halo of the view";
    // ... range count 1, topology 1 (strip), first index byte, index count, base vertex, first vertex 0, 65 x 21 vertices.
    EXPECT_NE(draws[0].find(" 1 1 0 0 0 0 1365 "), std::string::npos) << draws[0];
    // A tolerance of zero: the matrices have to be put back exactly, not recomputed to something
    // close.
    EXPECT_TRUE(CompareApproximately(gfx.GetWorldMatrix(), world, 0.0f));
    EXPECT_TRUE(CompareApproximately(gfx.GetViewMatrix(), view, 0.0f));
}

TEST_F(HaloRenderTest, NothingIsDrawnWithoutShaderVisibleHaloOrWithAReplacement)
{
    HaloManager halos;
    EXPECT_FALSE(halos.HasHalosToRender(false)) << "no halo";
    halos.AddHalo(0);
    EXPECT_TRUE(halos.HasHalosToRender(false));
    EXPECT_FALSE(halos.HasHalosToRender(true)) << "a replacement shader draws no halo";

    device().SetLogging(true);
    halos.RenderHalos(*m_Camera, m_Context, m_View);
    EXPECT_TRUE(Draws().empty()) << "no halo shader";
    GiveHaloShader();
    // New halos have layer mask 1, which shares no bit with 2.
    m_Camera->SetCullingMask(2);
    halos.RenderHalos(*m_Camera, m_Context, m_View);
    EXPECT_TRUE(Draws().empty()) << "its layer is culled";
    m_Camera->SetCullingMask(1);
    halos.RenderHalos(*m_Camera, m_Context, m_View);
    // The log was not cleared in between, so a total of one also confirms that the two earlier
    // calls drew nothing.
    EXPECT_EQ(Draws().size(), 1u);
}
} // namespace HaloRenderTests
