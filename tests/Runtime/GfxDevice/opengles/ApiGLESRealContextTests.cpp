// The GL call layer on the driver: Mesa's software rasteriser through EGL.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"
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
} // namespace
