/*
 * Builds an OpenGL ES device on the test run's real GL context before a test and takes it down
 * afterwards. SetUp makes a framebuffer over two renderbuffers, hands the engine a table of shell
 * callbacks, creates the device through the factory and registers that framebuffer as its back
 * buffer. The callbacks are plain functions, so the API number a fixture picks reaches them
 * through a variable set before the factory runs. TearDown lets the device free its surfaces
 * before the GL objects under them go. The read-back helpers talk to GL directly rather than
 * through the device.
 */
#include "tests/Support/GLESDeviceTestFixture.h"
#include <GLES3/gl31.h>
#include <string>
#include "Platform/Shell/ShellGLContext.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESShell.h"
#include "tests/Support/RealGLContext.h"

namespace
{
// The shell as the test run has it: the run's context is the master one.
bool FixtureMakeCurrent()
{
    return AcquireRealGLContext(nullptr);
}

bool FixtureCreateMaster(int32_t)
{
    return AcquireRealGLContext(nullptr);
}

// A plain function pointer cannot reach a fixture object, so SetUp copies the result of the
// virtual ShellRenderingAPI() here.
int32_t gFixtureShellAPI = 3;

int32_t FixtureSelectedAPI()
{
    return gFixtureShellAPI;
}

void FixtureClearCurrent()
{
    ShellGLContextSetCurrent(nullptr);
}

void* FixtureCurrentContext()
{
    return ShellGLContextGetCurrent();
}

void FixtureNothing() {}

bool FixtureNever()
{
    return false;
}

bool FixtureAlways()
{
    return true;
}

// The entries are positional and must follow the member order of GfxDeviceGLESShell. Neighbours
// with the same signature, such as the last two, would still compile if swapped.
const GfxDeviceGLESShell kFixtureShell = {
    &FixtureSelectedAPI, &FixtureCreateMaster, &FixtureMakeCurrent, &FixtureClearCurrent, &FixtureCurrentContext,
    &FixtureNothing,     &FixtureNothing,      &FixtureNever,       &FixtureAlways,
};
} // namespace

void GLESDeviceTest::SetUp()
{
    std::string reason;
    // A skip returns from SetUp with m_Installed still false. TearDown runs even then, and that
    // flag keeps it from touching GL without a context.
    if (!AcquireRealGLContext(&reason))
        GTEST_SKIP() << reason;
    m_PreviousDevice = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    m_PreviousRealDevice = IsGfxDeviceCreated() ? &GetRealGfxDevice() : nullptr;
    m_PreviousCaps = GetGraphicsCaps();
    m_PreviousCapsGLES = GetGraphicsCapsGLES();
    // Set before the first GL object is made, so that a failed ASSERT below, which returns from
    // SetUp, still gets its objects deleted and the caps put back.
    m_Installed = true;

    glGenRenderbuffers(2, m_Renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kDefaultFramebufferSize, kDefaultFramebufferSize);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kDefaultFramebufferSize, kDefaultFramebufferSize);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &m_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffers[0]);
    // Depth and stencil share one packed renderbuffer, hence the combined attachment point.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Renderbuffers[1]);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Both the API value and the table are in place before the factory call, so a callback made
    // during creation already finds them.
    gFixtureShellAPI = ShellRenderingAPI();
    SetGfxDeviceGLESShell(&kFixtureShell);
    m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    ASSERT_NE(m_Device, nullptr);
    SetRealGfxDevice(m_Device);
    SetGfxDevice(m_Device);

    // The shell's back buffer: its surfaces over the storage, its framebuffer registered.
    RenderSurfaceDesc desc;
    desc.width = desc.height = kDefaultFramebufferSize;
    // These surfaces take the names of renderbuffers that already exist. TearDown destroys the
    // surfaces first and deletes the names itself later.
    m_BackBuffer[0] = m_Device->CreateRenderSurface(nullptr, true, 0, m_Renderbuffers[0], GL_RGBA8, desc);
    m_BackBuffer[1] = m_Device->CreateRenderSurface(nullptr, false, 0, m_Renderbuffers[1], GL_DEPTH24_STENCIL8, desc);
    m_Device->RegisterFramebuffer(m_BackBuffer[0], m_BackBuffer[1], m_Framebuffer, ShellGLContextGetCurrent());
    m_Device->SetBackBuffer(m_BackBuffer[0], m_BackBuffer[1]);
}

void GLESDeviceTest::TearDown()
{
    if (!m_Installed)
        return;
    if (m_Device)
    {
        // Surfaces go back to the device that made them, so this has to come before its
        // destructor.
        for (RenderSurfaceGLES*& surface : m_BackBuffer)
        {
            m_Device->DestroyRenderSurface(surface);
            surface = nullptr;
        }
        SetGfxDevice(m_PreviousDevice);
        SetRealGfxDevice(m_PreviousRealDevice);
        // The device's memory is returned to the engine's allocator under its label, so the
        // destructor is called by hand instead of through delete.
        m_Device->~GfxDeviceGLES();
        FreeMemory(m_Device, kMemGfxDevice);
        m_Device = nullptr;
    }
    SetGfxDeviceGLESShell(nullptr);
    // The deletions below need a current context, whatever the device's destruction left behind.
    AcquireRealGLContext(nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_Framebuffer);
    glDeleteRenderbuffers(2, m_Renderbuffers);
    m_Framebuffer = 0;
    GetGraphicsCaps() = m_PreviousCaps;
    GetGraphicsCapsGLES() = m_PreviousCapsGLES;
    m_Installed = false;
}

// Moves only the read binding and puts it back, so drawing still goes where the device left it. GL
// counts y from the bottom row.
uint32_t GLESDeviceTest::ReadDefaultFramebufferPixel(int32_t x, int32_t y) const
{
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer);
    uint8_t rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    // Shifts make the result independent of the machine's byte order: opaque red, bytes 255, 0, 0,
    // 255, gives 0xFF0000FF.
    return static_cast<uint32_t>(rgba[0]) | (static_cast<uint32_t>(rgba[1]) << 8) | (static_cast<uint32_t>(rgba[2]) << 16) |
           (static_cast<uint32_t>(rgba[3]) << 24);
}

// The width and height are those of the level itself, not of the texture: level 1 of a 64 by 64
// texture is read with 32 and 32 and gives 4096 bytes.
std::vector<uint8_t> GLESDeviceTest::ReadTextureLevel(uint32_t name, uint32_t target, int32_t level, int32_t width, int32_t height)
{
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, level);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

namespace
{
// Attaches the depth surface (a slice of an array) to the bound read framebuffer.
void AttachDepthForReading(const RenderSurfaceGLES& depth, int32_t slice)
{
    // The storage decides the call: a texture name of 0 means a renderbuffer, and the slice counts
    // only for the array case.
    const GLenum attachment = GL_DEPTH_ATTACHMENT;
    if (depth.textureName != 0 && depth.dimension == 5)
        glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, attachment, depth.textureName, 0, slice);
    else if (depth.textureName != 0)
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, depth.samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D,
                               depth.textureName, 0);
    else
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depth.renderbufferName);
}
} // namespace

float GLESDeviceTest::ReadDepth(const RenderSurfaceGLES& depth, int32_t slice, int32_t x, int32_t y)
{
    // The two bindings can differ, and the resolve below changes both, so each is saved by itself.
    GLint previousRead = 0, previousDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    GLuint framebuffers[2] = {};
    glGenFramebuffers(2, framebuffers);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
    AttachDepthForReading(depth, slice);
    // Multisampled depth is read from a single-sampled copy of the same format.
    GLuint resolved = 0;
    if (depth.samples > 1 && glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        glGenRenderbuffers(1, &resolved);
        glBindRenderbuffer(GL_RENDERBUFFER, resolved);
        // A depth blit needs the same depth format on both sides, so the copy takes the surface's
        // own internal format.
        glRenderbufferStorage(GL_RENDERBUFFER, depth.internalFormat, depth.width, depth.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, resolved);
        glBlitFramebuffer(0, 0, depth.width, depth.height, 0, 0, depth.width, depth.height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        // From here the completeness check and the read apply to the resolved copy.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[1]);
    }
    float value = -1.0f;
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        // NV_read_depth, which Mesa offers on OpenGL ES (as unsigned integers).
        constexpr GLenum kDepthComponent = 0x1902;
        GLuint depthBits = 0;
        glReadPixels(x, y, 1, 1, kDepthComponent, GL_UNSIGNED_INT, &depthBits);
        // A driver that refuses depth reads raises an error, which is taken here while the value
        // stays -1. Otherwise the full unsigned range maps to 0 to 1, so 0x80000000 gives about
        // 0.5.
        if (glGetError() == GL_NO_ERROR)
            value = float(double(depthBits) / 4294967295.0);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
    glDeleteFramebuffers(2, framebuffers);
    if (resolved != 0)
        glDeleteRenderbuffers(1, &resolved);
    return value;
}
