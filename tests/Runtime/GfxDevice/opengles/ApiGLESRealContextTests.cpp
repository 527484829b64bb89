// The GL call layer on the driver: Mesa's software rasteriser through EGL.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ColorFormatCapsGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLESFormats.h"
#include "Runtime/GfxDevice/opengles/ShadowCapsGLES.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/RealGLContext.h"

namespace
{
class ApiGLESRealContextTest : public ::testing::Test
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

// No GL error and no framebuffer or texture left bound.
void ExpectProbesLeftNothingBehind(ApiGLES& api)
{
    EXPECT_TRUE(api.CheckError("probe", "test", 1)) << "the probes leave no error behind";
    GLint framebuffer = -1, texture = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(texture, 0);
}

TEST_F(ApiGLESRealContextTest, AnES3LevelFillsItsEntryPointsAndLeavesLaterLevelsEmpty)
{
    QUARN_REQUIRE_REAL_GL();
    ApiGLES api;
    int32_t level = kGLESLevelES30;
    api.Init(level);
    EXPECT_NE(api.GetCurrentContext(), 0u);
    EXPECT_NE(api.gl.glDrawElementsInstanced, nullptr);
    EXPECT_NE(api.gl.glMapBufferRange, nullptr);
    EXPECT_NE(api.gl.glBindSampler, nullptr);
    // The driver has these; the level does not promise them.
    EXPECT_EQ(api.gl.glDispatchCompute, nullptr);
    EXPECT_EQ(api.gl.glTexBuffer, nullptr);
    EXPECT_TRUE(api.QueryExtension("GL_KHR_debug") == HasExtension(kGL_KHR_debug));
    EXPECT_FALSE(api.QueryExtension("GL_NOT_an_extension"));
    EXPECT_TRUE(api.CheckError("init", "test", 1));
}

TEST_F(ApiGLESRealContextTest, BuffersAreMadeClearedAndDeletedWithoutGLErrors)
{
    QUARN_REQUIRE_REAL_GL();
    GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    caps.hasSamplerObjects = caps.hasUniformBuffer = caps.hasBufferCopy = caps.hasVertexArrayObject = true;
    caps.maxUniformBufferBindings = 24;
    caps.maxTextureUnits = 16;
    caps.maxVertexAttribs = 16;
    ApiGLES api;
    int32_t level = kGLESLevelES30;
    api.Init(level);
    api.Reset();
    EXPECT_TRUE(api.CheckError("reset", "test", 1));

    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint32_t buffer = api.CreateBuffer(kGLESBufferArray, sizeof(bytes), bytes, GL_DYNAMIC_DRAW);
    EXPECT_TRUE(api.ClearBuffer(buffer, kGLESBufferArray, 4, 8));
    const uint8_t* mapped = static_cast<const uint8_t*>(api.MapBuffer(buffer, kGLESBufferArray, 0, 16, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(mapped, mapped + 16),
              (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 13, 14, 15, 16}));
    api.UnmapBuffer(buffer, kGLESBufferArray);
    api.BindUniformBuffer(3, buffer);
    api.DeleteBuffer(buffer);
    EXPECT_EQ(buffer, kGLESNoName);
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(api.CheckError("buffers", "test", 1));
}

// Depth maps, comparison sampling and depth cube maps on the driver, none without depth textures; and
// which half and float colour formats can be rendered to. (One test: a further real-context test in this
// suite makes the leak checker's tracer of the sanitizer build crash on the driver's thread-local data.)
TEST_F(ApiGLESRealContextTest, TheDriverAnswersWhatShadowMapsAndFloatColourTargetsCanBe)
{
    QUARN_REQUIRE_REAL_GL();
    ApiGLES api;
    int32_t level = kGLESLevelES30;
    api.Init(level);
    GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.videoMemoryMB, 512) << "fixed: no portable query";
    EXPECT_TRUE(caps.usesClipDepthMinusOneToOne) << "GL clips depth from -1 to 1";
    EXPECT_TRUE(caps.renderTexturesUnflipped);
    caps.hasDepthTexture = caps.hasShadows = caps.hasNativeShadowMap = caps.depthCubeRenderTextures = false;
    ProbeShadowCapsGLES(api, caps);
    EXPECT_TRUE(caps.hasDepthTexture);
    EXPECT_TRUE(caps.hasShadows);
    EXPECT_TRUE(caps.hasNativeShadowMap);
    EXPECT_TRUE(caps.hasShadowSoftFilter);
    EXPECT_TRUE(caps.depthCubeRenderTextures);
    for (uint32_t format : {uint32_t(kGraphicsFormatDepthAuto), uint32_t(kGraphicsFormatShadowAuto)})
    {
        EXPECT_TRUE(caps.IsFormatSupported(format, FormatUsage::kRender)) << format;
        EXPECT_TRUE(caps.IsFormatSupported(format, FormatUsage::kSample)) << format;
    }
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    EXPECT_EQ(caps.maxRenderTextureSize, renderbuffer);
    ExpectProbesLeftNothingBehind(api);

    GetGraphicsCapsGLES().hasDepthTexture = false;
    ProbeShadowCapsGLES(api, caps);
    EXPECT_FALSE(caps.hasDepthTexture);
    EXPECT_FALSE(caps.hasShadows);
    EXPECT_FALSE(caps.hasNativeShadowMap);
    EXPECT_FALSE(caps.hasShadowSoftFilter);
    EXPECT_FALSE(caps.depthCubeRenderTextures);
    EXPECT_FALSE(caps.IsFormatSupported(kGraphicsFormatShadowAuto, FormatUsage::kRender));

    // The half and float colour formats (HDR targets, light buffers) render as framebuffers on the driver
    // answer, whatever the extension tables said; the HDR default follows.
    ASSERT_TRUE(HasExtension(kGL_EXT_color_buffer_float)) << "Mesa renders to float colour buffers";
    constexpr uint32_t kRenderBits = kGLESUsageRender | kGLESUsageBlend | kGLESUsageMSAA4x;
    // Half RGBA not claimed, float RGB (which no ES framebuffer takes) claimed.
    caps.formatUsages[48] &= ~kGLESUsageRender;
    caps.formatUsages[51] |= kRenderBits;
    caps.defaultFormats[kDefaultFormatHDR] = caps.defaultFormats[kDefaultFormatLDR];
    ProbeColorFormatCapsGLES(api, caps);
    for (const uint32_t format : {45u, 46u, 48u, 49u, 50u, 52u, 74u})
        EXPECT_TRUE(caps.IsFormatSupported(format, FormatUsage::kRender)) << format;
    EXPECT_EQ(caps.formatUsages[51] & kRenderBits, 0u) << "float RGB never completes a framebuffer";
    EXPECT_TRUE(caps.IsFormatSupported(51, FormatUsage::kSample)) << "sampling is not the probe's to change";
    EXPECT_EQ(caps.defaultFormats[kDefaultFormatHDR], 48u);
    ExpectProbesLeftNothingBehind(api);

    // A clamped context keeps what its tables refused: half RGBA stays off, the default falls to float RGBA.
    GetGraphicsCapsGLES().forceClamped = true;
    caps.formatUsages[48] &= ~kGLESUsageRender;
    ProbeColorFormatCapsGLES(api, caps);
    EXPECT_FALSE(caps.IsFormatSupported(48, FormatUsage::kRender));
    EXPECT_EQ(caps.defaultFormats[kDefaultFormatHDR], 52u);
}
} // namespace
