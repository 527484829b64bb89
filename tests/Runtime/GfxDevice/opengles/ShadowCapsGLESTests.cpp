// Shadow capabilities asked of the driver: Mesa's software rasteriser
// through EGL renders depth maps, compares in the sampler and renders depth
// cube maps; a context without depth textures has no shadows.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/ShadowCapsGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "tests/Support/RealGLContext.h"

namespace
{
// Runs the shadow capability probe on a real OpenGL ES 3.0 context and checks the flags it writes
// into the global caps. The api object is initialised first, because the probe is handed it. Both
// caps objects are shared across tests, so they are reset before and after each one, and the
// extension sets are emptied at the end.
class ShadowCapsGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGraphicsCapsForTests();
        ResetGraphicsCapsGLESForTests();
    }
    void TearDown() override
    {
        ResetGraphicsCapsForTests();
        ResetGraphicsCapsGLESForTests();
        BuildGLESExtensionSets(nullptr, 0);
    }
};

TEST_F(ShadowCapsGLESTest, TheDriverAnswersWhatShadowMapsCanBe)
{
    QUARN_REQUIRE_REAL_GL();
    ApiGLES api;
    int32_t level = kGLESLevelES30;
    api.Init(level);
    GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.videoMemoryMB, 512) << "fixed: no portable query";
    // Cleared so that a true value below can only come from the probe.
    caps.hasShadows = caps.hasNativeShadowMap = caps.depthCubeRenderTextures = false;
    ProbeShadowCapsGLES(api, caps);
    EXPECT_TRUE(caps.hasShadows);
    EXPECT_TRUE(caps.hasNativeShadowMap);
    EXPECT_TRUE(caps.depthCubeRenderTextures);
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    EXPECT_EQ(caps.maxRenderTextureSize, renderbuffer);
    EXPECT_TRUE(api.CheckError("probe", "test", 1)) << "the probes leave no error behind";
    // Starting at -1 keeps a query that writes nothing from passing as binding 0.
    GLint framebuffer = -1, texture = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(texture, 0);

    // The three flags are still true from the first probe, so this one has to write false, not
    // just leave them alone.
    GetGraphicsCapsGLES().hasDepthTexture = false;
    ProbeShadowCapsGLES(api, caps);
    EXPECT_FALSE(caps.hasShadows);
    EXPECT_FALSE(caps.hasNativeShadowMap);
    EXPECT_FALSE(caps.depthCubeRenderTextures);
}
} // namespace
