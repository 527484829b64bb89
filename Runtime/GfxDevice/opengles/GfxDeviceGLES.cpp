#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include <GLES3/gl3.h>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESRenderStates.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/RenderSurfacesGLES.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kGfxDeviceGLESFile = "Runtime/GfxDevice/opengles/GfxDeviceGLES";

GfxDeviceGLES* gGfxDeviceGLES = nullptr;

// A binding the cache does not know (after a context switch).
constexpr uint32_t kUnknownFramebuffer = ~0u;

void SetSurfaceSize(RenderSurfaceBase& surface, const RenderSurfaceDesc& desc)
{
    surface.width = surface.scaledWidth = static_cast<uint16_t>(desc.width);
    surface.height = surface.scaledHeight = static_cast<uint16_t>(desc.height);
    surface.samples = static_cast<uint8_t>(desc.samples < 1 ? 1 : desc.samples);
}

// The quad of the OpenGL ES 2 blit: a full-target strip whose texture
// coordinates follow from its positions.
const char* const kBlitVertexShader = "attribute vec2 position;\n"
                                      "varying vec2 uv;\n"
                                      "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const kBlitFragmentShader = "precision mediump float;\n"
                                        "varying vec2 uv;\n"
                                        "uniform sampler2D source;\n"
                                        "void main() { gl_FragColor = texture2D(source, uv); }\n";
const GLfloat kBlitQuad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

GLuint CompileShader(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
        SubmitLogEntry(MakeLogEntry("The back-buffer blit's shader does not compile", kLogModeError, kGfxDeviceGLESFile, __LINE__));
    return shader;
}

GLuint LinkBlitProgram()
{
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kBlitVertexShader);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kBlitFragmentShader);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        SubmitLogEntry(MakeLogEntry("The back-buffer blit's program does not link", kLogModeError, kGfxDeviceGLESFile, __LINE__));
        glDeleteProgram(program);
        return 0;
    }
    return program;
}
} // namespace

GfxDeviceGLES::GfxDeviceGLES()
    : GfxThreadableDevice(kMemGfxDevice, kGfxRendererOpenGLES3x), m_State(m_Api), m_Framebuffers(kMemGfxDevice)
{
    void* states = AllocateMemory(sizeof(GLESRenderStateCache), alignof(GLESRenderStateCache), kMemGfxDevice, 0, kGfxDeviceGLESFile, __LINE__);
    m_RenderStates = new (states) GLESRenderStateCache();
    void* timing = AllocateMemory(sizeof(FrameTimingManager), alignof(FrameTimingManager), kMemGfxDevice, 0, kGfxDeviceGLESFile, __LINE__);
    m_FrameTimingManager = new (timing) FrameTimingManager();
}

RenderSurfaceGLES* GfxDeviceGLES::CreateRenderSurface(RenderSurfaceGLES* previous, bool color, uint32_t textureName,
                                                      uint32_t renderbufferName, uint32_t internalFormat, const RenderSurfaceDesc& desc)
{
    RenderSurfaceGLES* surface = previous ? previous : static_cast<RenderSurfaceGLES*>(AllocRenderSurface(color));
    surface->colorSurface = color;
    surface->textureName = textureName;
    surface->renderbufferName = renderbufferName;
    surface->internalFormat = internalFormat;
    surface->graphicsFormat = GraphicsFormatFromGLInternalFormat(m_Api.translate, internalFormat);
    surface->desc = desc;
    surface->flags = desc.flags & ~kSurfaceNoStorage;
    SetSurfaceSize(*surface, desc);
    return surface;
}

RenderSurfaceGLES* GfxDeviceGLES::CreateDummySurface(bool color, const RenderSurfaceDesc& desc)
{
    return CreatePlaceholderSurface(*this, color, desc);
}

void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < m_Framebuffers.size(); ++i)
    {
        if (m_Framebuffers[i].color != surface && m_Framebuffers[i].depth != surface)
            m_Framebuffers[kept++] = m_Framebuffers[i];
    }
    m_Framebuffers.resize(kept);
    if (m_BackBufferColor == surface)
        m_BackBufferColor = nullptr;
    if (m_BackBufferDepth == surface)
        m_BackBufferDepth = nullptr;
    // Every surface of this device is a RenderSurfaceGLES.
    RenderSurfaceGLES* gles = static_cast<RenderSurfaceGLES*>(surface);
    // Storage the device made goes with the last surface sharing it; names
    // the shell handed in stay the shell's.
    if (gles->sharedReferences)
        DestroyRenderSurfaceGLES(*this, *gles);
    DeallocRenderSurface(gles);
}

void GfxDeviceGLES::RegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer, void* context)
{
    for (GLESFramebufferRegistration& entry : m_Framebuffers)
    {
        if (entry.color == color)
        {
            entry = GLESFramebufferRegistration{color, depth, framebuffer, context};
            return;
        }
    }
    m_Framebuffers.push_back(GLESFramebufferRegistration{color, depth, framebuffer, context});
}

const GLESFramebufferRegistration* GfxDeviceGLES::FindFramebuffer(const RenderSurfaceBase* color) const
{
    for (const GLESFramebufferRegistration& entry : m_Framebuffers)
    {
        if (entry.color == color)
            return &entry;
    }
    return nullptr;
}

void GfxDeviceGLES::SetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_BackBufferColor && m_BackBufferColor != color)
        m_BackBufferColor->backBuffer = false;
    if (m_BackBufferDepth && m_BackBufferDepth != depth)
        m_BackBufferDepth->backBuffer = false;
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
    if (color)
        color->backBuffer = true;
    if (depth)
        depth->backBuffer = true;
}

bool GfxDeviceGLES::BindFramebuffer(int32_t target, uint32_t framebuffer, void* context)
{
    SetCurrentContext(context);
    const int32_t slot = target == kGLESReadFramebuffer ? kGLESReadFramebuffer : kGLESDrawFramebuffer;
    if (m_BoundFramebuffer[slot] == framebuffer)
        return false;
    if (m_ContextAPI < 3)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        m_BoundFramebuffer[kGLESDrawFramebuffer] = m_BoundFramebuffer[kGLESReadFramebuffer] = framebuffer;
        return true;
    }
    glBindFramebuffer(slot == kGLESReadFramebuffer ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer);
    m_BoundFramebuffer[slot] = framebuffer;
    return true;
}

void GfxDeviceGLES::SetCurrentContext(void* context)
{
    if (context == m_CurrentContext)
        return;
    m_CurrentContext = context;
    m_BoundFramebuffer[kGLESDrawFramebuffer] = m_BoundFramebuffer[kGLESReadFramebuffer] = kUnknownFramebuffer;
}

uint32_t GfxDeviceGLES::GetBoundFramebuffer(int32_t target) const
{
    return m_BoundFramebuffer[target == kGLESReadFramebuffer ? kGLESReadFramebuffer : kGLESDrawFramebuffer];
}

void GfxDeviceGLES::BindTexture(int32_t unit, uint32_t textureName)
{
    if (unit >= 0 && unit < kGLESTextureUnitCount)
        m_BoundTextures[unit] = textureName;
}

uint32_t GfxDeviceGLES::GetBoundTexture(int32_t unit) const
{
    return unit >= 0 && unit < kGLESTextureUnitCount ? m_BoundTextures[unit] : 0;
}

void GfxDeviceGLES::TextureDeleted(uint32_t textureName)
{
    for (uint32_t& bound : m_BoundTextures)
    {
        if (bound == textureName)
            bound = 0;
    }
}

void GfxDeviceGLES::SetExtensionString(const char* extensions)
{
    BuildGLESExtensionSetsFromString(extensions ? extensions : "");
}

bool GfxDeviceGLES::HasExtension(const char* name) const
{
    if (HasCommandLineArgument("no-extensions") || !name)
        return false;
    const int32_t extension = FindGLESExtension(name);
    return extension >= 0 && ::HasExtension(static_cast<GLESExtension>(extension));
}

void GfxDeviceGLES::ConfigureBackbufferBlitter(bool preserveAlpha, bool srgbWrite)
{
    m_Blitter.configured = true;
    m_Blitter.preserveAlpha = preserveAlpha;
    m_Blitter.srgbWrite = srgbWrite;
}

void GfxDeviceGLES::ReleaseBackbufferBlitter()
{
    m_Blitter = GLESBackbufferBlitter();
    DestroyBlitProgram(m_Api, m_BackbufferBlit);
    if (m_BlitFramebuffer != 0)
        glDeleteFramebuffers(1, &m_BlitFramebuffer);
    if (m_BlitProgram != 0)
        glDeleteProgram(m_BlitProgram);
    m_BlitFramebuffer = m_BlitProgram = 0;
}

void GfxDeviceGLES::BlitToBoundTarget(TextureID texture, int32_t targetWidth, int32_t targetHeight)
{
    m_Blitter.lastTexture = texture;
    ++m_Blitter.blitCount;
    const GLESBlitTexture* source = static_cast<const GLESBlitTexture*>(GetTextureIdMap().GetResource(texture));
    if (!source || source->textureName == 0 || source->width <= 0 || source->height <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return;
    if (m_Initialized)
    {
        if (CreateBlitProgram(*this, m_BackbufferBlit, m_Blitter.preserveAlpha ? kBlitKeepAlpha : kBlitOpaqueAlpha, m_Blitter.srgbWrite))
            DrawBlitRegionOfTexture(m_BackbufferBlit, *this, source->width, source->height, source->textureName, GL_TEXTURE_2D, 0, 0,
                                    source->width, source->height, targetWidth, targetHeight);
        return;
    }
    if (m_ContextAPI >= 3)
    {
        if (m_BlitFramebuffer == 0)
            glGenFramebuffers(1, &m_BlitFramebuffer);
        const uint32_t previousRead = m_BoundFramebuffer[kGLESReadFramebuffer];
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_BlitFramebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->textureName, 0);
        glBlitFramebuffer(0, 0, source->width, source->height, 0, 0, targetWidth, targetHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, previousRead == kUnknownFramebuffer ? 0 : previousRead);
        return;
    }
    if (m_BlitProgram == 0 && (m_BlitProgram = LinkBlitProgram()) == 0)
        return;
    glViewport(0, 0, targetWidth, targetHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(m_BlitProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source->textureName);
    glUniform1i(glGetUniformLocation(m_BlitProgram, "source"), 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kBlitQuad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glBindTexture(GL_TEXTURE_2D, m_BoundTextures[0]);
    glUseProgram(0);
}

void GfxDeviceGLES::ClearToBlack(const RenderSurfaceBase* color)
{
    const GLESFramebufferRegistration* registration = color ? FindFramebuffer(color) : nullptr;
    if (!registration)
        return;
    BindFramebuffer(kGLESDrawFramebuffer, registration->framebuffer, m_CurrentContext);
    glViewport(0, 0, color->width, color->height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

GfxDeviceGLES& GetGfxDeviceGLES()
{
    if (GfxDeviceGLES* initialized = GetInitializedGfxDeviceGLES())
        return *initialized;
    if (!gGfxDeviceGLES)
    {
        void* memory = AllocateMemory(sizeof(GfxDeviceGLES), alignof(GfxDeviceGLES), kMemGfxDevice, 0, kGfxDeviceGLESFile, __LINE__);
        gGfxDeviceGLES = new (memory) GfxDeviceGLES();
    }
    return *gGfxDeviceGLES;
}

void ResetGfxDeviceGLESForTests()
{
    if (!gGfxDeviceGLES)
        return;
    gGfxDeviceGLES->~GfxDeviceGLES();
    FreeMemory(gGfxDeviceGLES, kMemGfxDevice);
    gGfxDeviceGLES = nullptr;
}
