/*
 * Implements the parts of the GL device that own its helper objects, answer extension queries by
 * name, copy a texture to the bound target and clear a surface. The copy picks one of three
 * routes: the shared blit program once the device is initialised, a framebuffer blit on an ES 3
 * context, or a small shader of its own on ES 2. GetGfxDeviceGLES hands out the initialised device
 * if there is one, and otherwise creates one on demand and keeps it.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include <GLES3/gl3.h>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/ContextRecordsGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESRenderStates.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kGfxDeviceGLESFile = "Runtime/GfxDevice/opengles/GfxDeviceGLES";

GfxDeviceGLES* gGfxDeviceGLES = nullptr;

// The quad of the OpenGL ES 2 blit: a full-target strip whose texture
// coordinates follow from its positions.
const char* const kBlitVertexShader = "attribute vec2 position;\n"
                                      "varying vec2 uv;\n"
                                      "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const kBlitFragmentShader = "precision mediump float;\n"
                                        "varying vec2 uv;\n"
                                        "uniform sampler2D source;\n"
                                        "void main() { gl_FragColor = texture2D(source, uv); }\n";
// Four x, y pairs in strip order. The vertex shader maps -1 to 0 and 1 to 1, so corner (-1, -1)
// samples uv (0, 0) and corner (1, 1) samples (1, 1).
const GLfloat kBlitQuad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

GLuint CompileShader(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // A failure is only logged here. The shader is returned regardless, and linking with it then
    // fails, which LinkBlitProgram reports as 0.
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
    // Takes effect only at the next link, so it has to come before glLinkProgram. The draw relies
    // on position being attribute 0.
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    // The shaders are still attached, so GL only marks them and frees them together with the
    // program.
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
    void* contexts = AllocateMemory(sizeof(ContextMapGLES), alignof(ContextMapGLES), kMemGfxDevice, 0, kGfxDeviceGLESFile, __LINE__);
    m_Contexts = new (contexts) ContextMapGLES(*this);
}

void GfxDeviceGLES::SetExtensionString(const char* extensions)
{
    // A string_view cannot be built from a null pointer, so null is replaced first.
    BuildGLESExtensionSetsFromString(extensions ? extensions : "");
}

bool GfxDeviceGLES::HasExtension(const char* name) const
{
    // The switch affects only this query by name; tests that pass an enumerator to the global
    // HasExtension still see the real bits.
    if (HasCommandLineArgument("no-extensions") || !name)
        return false;
    const int32_t extension = FindGLESExtension(name);
    // The :: is required because the member of the same name hides the global function. WebGL
    // names are not in the table searched, so they give -1 and false.
    return extension >= 0 && ::HasExtension(static_cast<GLESExtension>(extension));
}

void GfxDeviceGLES::ConfigureBackbufferBlitter(bool preserveAlpha, bool srgbWrite)
{
    m_Blitter.configured = true;
    m_Blitter.preserveAlpha = preserveAlpha;
    m_Blitter.srgbWrite = srgbWrite;
}

// Also resets the settings, the last texture and the count. The names go back to 0 so that a later
// blit creates its objects anew; the deletes need the context current.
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
    // The texture and the count are recorded before the checks, so a blit that is then skipped
    // still counts.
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
        // Taken from the device's own record, which saves asking the driver. Only the read binding
        // changes, so the caller's draw target stays bound.
        const uint32_t previousRead = m_BoundFramebuffer[kGLESReadFramebuffer];
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_BlitFramebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->textureName, 0);
        // Stretches the whole source over the target, for example 1280x720 onto 1920x1080. Linear
        // filtering is allowed for colour only.
        glBlitFramebuffer(0, 0, source->width, source->height, 0, 0, targetWidth, targetHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // Detaching keeps the scratch framebuffer from holding on to the texture's storage after
        // the texture is deleted.
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        // ~0u: not known since a context switch.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, previousRead == ~0u ? 0 : previousRead);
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
    // With no buffer bound, the pointer passed below is read as client memory; otherwise it would
    // be taken as an offset into the buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kBlitQuad);
    m_Api.NoteStencilWrite();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glBindTexture(GL_TEXTURE_2D, m_BoundTextures[0]);
    glUseProgram(0);
}

void GfxDeviceGLES::ClearToBlack(const RenderSurfaceBase* color)
{
    // A null surface, or one without a registered framebuffer, is left untouched.
    const GLESFramebufferRegistration* registration = color ? FindFramebuffer(color) : nullptr;
    if (!registration)
        return;
    BindFramebuffer(kGLESDrawFramebuffer, registration->framebuffer, m_CurrentContext);
    glViewport(0, 0, color->width, color->height);
    // glClear obeys the scissor box and the colour mask, so both are opened up to reach every
    // pixel and channel.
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
    // The device was built by placement new, so its destructor is called by hand before the memory
    // goes back under the same label. References obtained earlier from GetGfxDeviceGLES dangle
    // afterwards.
    gGfxDeviceGLES->~GfxDeviceGLES();
    FreeMemory(gGfxDeviceGLES, kMemGfxDevice);
    gGfxDeviceGLES = nullptr;
}
