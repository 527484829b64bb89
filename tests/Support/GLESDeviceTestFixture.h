#pragma once
// The OpenGL ES device for tests that need real pixels: the test run's
// surfaceless context on Mesa's software rasteriser, a factory-made
// GfxDeviceGLES over a small default framebuffer the fixture registers as
// the shell does its own, installed as the current and the real device; the previous
// devices and caps come back afterwards. Tests skip only where no GL driver
// exists.
//
//     class ComputeTest : public GLESDeviceTest
//     {
//         int32_t ShellRenderingAPI() const override { return 4; }
//     };
//
//     TEST_F(GLESDeviceTest, Something)
//     {
//         device().SetViewport(RectInt(0, 0, 4, 4));
//         EXPECT_EQ(ReadDefaultFramebufferPixel(0, 0), 0xFF000000u);
//     }
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

class GLESDeviceTest : public ::testing::Test
{
protected:
    // The size of the default framebuffer's colour and depth-stencil storage.
    static constexpr int32_t kDefaultFramebufferSize = 64;

    void SetUp() override;
    void TearDown() override;
    // The shell's rendering API value the device is made for: 3 gives
    // OpenGL ES 3.0, 4 OpenGL ES 3.1 (a fixture may override it).
    virtual int32_t ShellRenderingAPI() const { return 3; }

    GfxDeviceGLES& device() { return *m_Device; }
    // The GL name of the framebuffer the device took as its default.
    uint32_t DefaultFramebuffer() const { return m_Framebuffer; }
    // RGBA8 of a pixel of the default framebuffer, red in the low byte.
    uint32_t ReadDefaultFramebufferPixel(int32_t x, int32_t y) const;

public:
    // RGBA8 bytes of one level of a texture (target GL_TEXTURE_2D or a cube
    // face), read through a framebuffer of its own; zeros when the level
    // cannot be attached.
    static std::vector<uint8_t> ReadTextureLevel(uint32_t name, uint32_t target, int32_t level, int32_t width, int32_t height);
    // The depth (0 to 1) of a pixel of a depth surface (a slice of an array
    // surface; a multisampled one resolved first), read through a framebuffer
    // of its own; -1 when it cannot be read.
    static float ReadDepth(const RenderSurfaceGLES& depth, int32_t slice, int32_t x, int32_t y);

private:
    GfxDeviceGLES* m_Device = nullptr;
    GfxDevice* m_PreviousDevice = nullptr;
    GfxDevice* m_PreviousRealDevice = nullptr;
    GraphicsCaps m_PreviousCaps;
    GraphicsCapsGLES m_PreviousCapsGLES;
    uint32_t m_Framebuffer = 0;
    uint32_t m_Renderbuffers[2] = {};
    RenderSurfaceGLES* m_BackBuffer[2] = {};
    bool m_Installed = false;
};
