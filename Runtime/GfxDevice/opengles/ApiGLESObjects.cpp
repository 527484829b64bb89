// Programs, framebuffer queries, renderbuffers, indirect work and debug
// names of the call layer.
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
// Desktop and extension enums the ES headers do not name.
constexpr uint32_t kGLCoverageSamplesNV = 0x8ED4;
constexpr uint32_t kGLCoverageBuffersNV = 0x8ED3;
constexpr uint32_t kGLRedBits = 0x0D52, kGLGreenBits = 0x0D53, kGLBlueBits = 0x0D54, kGLAlphaBits = 0x0D55,
                   kGLDepthBits = 0x0D56, kGLStencilBits = 0x0D57;

const uint32_t kObjectLabelNamespaces[] = {GL_BUFFER,  GL_SHADER,  GL_PROGRAM,      GL_VERTEX_ARRAY, GL_QUERY,      GL_PROGRAM_PIPELINE,
                                           GL_TRANSFORM_FEEDBACK, GL_SAMPLER, GL_TEXTURE, GL_RENDERBUFFER, GL_FRAMEBUFFER};
const uint32_t kTopologyModes[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, 0, GL_LINES, GL_LINE_STRIP, GL_POINTS};
} // namespace

uint32_t ApiGLES::CreateProgram(uint32_t vertex, uint32_t hull, uint32_t domain, uint32_t geometry, uint32_t fragment)
{
    CheckOwnerThread("CreateProgram");
    const uint32_t program = gl.glCreateProgram();
    if (capsGLES->hasProgramBinary && gl.glProgramParameteri)
        gl.glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    for (uint32_t shader : {vertex, hull, domain, geometry, fragment})
        if (shader != 0)
            gl.glAttachShader(program, shader);
    return program;
}

uint32_t ApiGLES::CreateComputeProgram(uint32_t shader)
{
    const uint32_t program = gl.glCreateProgram();
    gl.glAttachShader(program, shader);
    gl.glLinkProgram(program);
    return program;
}

void ApiGLES::DetachShaders(uint32_t program, uint32_t vertex, uint32_t hull, uint32_t domain, uint32_t geometry, uint32_t fragment)
{
    for (uint32_t shader : {vertex, hull, domain, geometry, fragment})
        if (shader != 0)
            gl.glDetachShader(program, shader);
}

ApiGLES::FramebufferBits ApiGLES::GetFramebufferBits() const
{
    FramebufferBits bits;
    const uint32_t names[] = {kGLRedBits, kGLGreenBits, kGLBlueBits, kGLAlphaBits, kGLDepthBits, kGLStencilBits};
    for (int32_t i = 0; i < 6; ++i)
        bits.values[i] = Get(names[i]);
    if (capsGLES->hasMultisample)
    {
        bits.values[6] = Get(GL_SAMPLES);
        bits.values[7] = Get(GL_SAMPLE_BUFFERS);
    }
    if (capsGLES->hasCoverageSample)
    {
        bits.values[8] = Get(kGLCoverageSamplesNV);
        bits.values[9] = Get(kGLCoverageBuffersNV);
    }
    return bits;
}

void ApiGLES::GetFramebufferAttachment(GLESObjectPair framebuffer, uint32_t attachment, int32_t& type, int32_t& name)
{
    const GLESObjectPair previous = m_Framebuffers[kGLESFramebufferDraw];
    BindFramebuffer(kGLESFramebufferDraw, framebuffer);
    const uint32_t target = capsGLES->level == kGLESLevelES20 ? GL_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER;
    GLint value = 0;
    gl.glGetFramebufferAttachmentParameteriv(target, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &value);
    type = value;
    value = 0;
    gl.glGetFramebufferAttachmentParameteriv(target, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &value);
    name = value;
    BindFramebuffer(kGLESFramebufferDraw, previous);
}

void ApiGLES::DrawBuffers(int32_t count, const uint32_t* buffers)
{
    if (count == 1 && IsGLESLevelDesktop(capsGLES->level) && gl.glDrawBuffer)
        gl.glDrawBuffer(buffers[0]);
    else
        gl.glDrawBuffers(count, buffers);
}

uint32_t ApiGLES::CreateRenderbuffer(int32_t samples, uint32_t internalFormat, int32_t width, int32_t height)
{
    uint32_t renderbuffer = 0;
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    if (samples > 1 && gl.glRenderbufferStorageMultisample)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

void ApiGLES::DeleteRenderbuffer(uint32_t& renderbuffer)
{
    if (renderbuffer == 0 || renderbuffer == kGLESNoName)
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = kGLESNoName;
}

void ApiGLES::DrawArraysIndirect(uint32_t buffer, GLESTopology topology, uintptr_t offset)
{
    BindBufferOnKind(buffer, kGLESBufferDrawIndirect);
    CountStencilWrite();
    gl.glDrawArraysIndirect(m_ProgramHasTessellation ? GL_PATCHES : kTopologyModes[topology], reinterpret_cast<const void*>(offset));
}

void ApiGLES::DrawElementsIndirect(uint32_t buffer, GLESTopology topology, uintptr_t offset, int32_t indexSize)
{
    BindBufferOnKind(buffer, kGLESBufferDrawIndirect);
    CountStencilWrite();
    gl.glDrawElementsIndirect(m_ProgramHasTessellation ? GL_PATCHES : kTopologyModes[topology],
                              indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset));
}

void ApiGLES::DispatchCompute(uint32_t x, uint32_t y, uint32_t z)
{
    CheckOwnerThread("DispatchCompute");
    gl.glDispatchCompute(x, y, z);
}

void ApiGLES::DispatchComputeIndirect(uint32_t buffer, uintptr_t offset)
{
    BindBufferOnKind(buffer, kGLESBufferDispatchIndirect);
    gl.glDispatchComputeIndirect(static_cast<GLintptr>(offset));
}

void ApiGLES::SetObjectLabel(int32_t kind, uint32_t name, const char* label)
{
    if (!capsGLES->hasDebugLabel || kind < 0 || kind > 10 || !label)
        return;
    const uint32_t space = kObjectLabelNamespaces[kind];
    if (HasExtension(kGL_KHR_debug) && gl.glObjectLabel)
        gl.glObjectLabel(space, name, -1, label);
    else if (gl.glLabelObjectEXT)
        gl.glLabelObjectEXT(space, name, 0, label);
}

void ApiGLES::BlitFramebuffer(GLESObjectPair source, BlitRect sourceRect, int32_t readBuffer, GLESObjectPair destination,
                              GLESObjectPair intermediate, BlitRect destinationRect, int32_t mask)
{
    static const uint32_t kMasks[] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
    static const uint32_t kReadBuffers[] = {GL_NONE, GL_NONE, GL_BACK, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1,
                                            GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4,
                                            GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7};
    constexpr uint32_t kGLScaledResolveNicest = 0x90BB;
    const int32_t maskIndex = mask >= 0 && mask < 4 ? mask : 0;
    if (kMasks[maskIndex] & GL_STENCIL_BUFFER_BIT)
        ++m_StencilWrites;
    const GLESObjectPair previousDraw = m_Framebuffers[kGLESFramebufferDraw];
    const GLESObjectPair previousRead = m_Framebuffers[kGLESFramebufferRead];
    BindFramebuffer(kGLESFramebufferDraw, source);
    const bool multisampled = Get(GL_SAMPLES) > 0;
    const bool sameSize = sourceRect.width == destinationRect.width && sourceRect.height == destinationRect.height;
    // Depth and stencil take only the nearest sample.
    const bool colourOnly = (kMasks[maskIndex] & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) == 0;
    const uint32_t filter = sameSize || !colourOnly ? GL_NEAREST : !multisampled ? GL_LINEAR : kGLScaledResolveNicest;

    const bool srgbOff = capsGLES->hasSRGBWriteControl && (kMasks[maskIndex] & GL_COLOR_BUFFER_BIT) &&
                         IsEnabled(kGLESCapFramebufferSRGB);
    if (srgbOff)
        Disable(kGLESCapFramebufferSRGB);
    const int32_t previousReadBuffer = Get(GL_READ_BUFFER);
    BindFramebuffer(kGLESFramebufferRead, source);
    const bool setReadBuffer = readBuffer != 1 && gl.glReadBuffer;
    if (setReadBuffer)
        gl.glReadBuffer(source.name == 0 ? GL_BACK : kReadBuffers[readBuffer >= 0 && readBuffer <= 10 ? readBuffer : 0]);

    auto blit = [&](const BlitRect& from, const BlitRect& to, uint32_t withFilter) {
        gl.glBlitFramebuffer(from.x, from.y, from.x + from.width, from.y + from.height, to.x, to.y, to.x + to.width,
                             to.y + to.height, kMasks[maskIndex], withFilter);
    };
    if (sameSize || capsGLES->hasScaledResolveBlit || !multisampled)
    {
        BindFramebuffer(kGLESFramebufferDraw, destination);
        blit(sourceRect, destinationRect, filter);
    }
    else
    {
        BindFramebuffer(kGLESFramebufferDraw, intermediate);
        blit(sourceRect, sourceRect, GL_NEAREST);
        BindFramebuffer(kGLESFramebufferRead, intermediate);
        BindFramebuffer(kGLESFramebufferDraw, destination);
        blit(sourceRect, destinationRect, GL_LINEAR);
    }

    BindFramebuffer(kGLESFramebufferRead, previousRead);
    if (setReadBuffer)
        gl.glReadBuffer(static_cast<GLenum>(previousReadBuffer));
    BindFramebuffer(kGLESFramebufferDraw, previousDraw);
    if (srgbOff)
        Enable(kGLESCapFramebufferSRGB);
}

void ApiGLES::Blit(GLESObjectPair source, BlitRect sourceRect, GLESObjectPair destination, BlitRect destinationRect, int32_t mask)
{
    if (capsGLES->hasBlitFramebuffer)
        BlitFramebuffer(source, sourceRect, 1, destination, GLESObjectPair(), destinationRect, mask);
}

void ApiGLES::TextureSwizzle(uint32_t target, int32_t r, int32_t g, int32_t b, int32_t a)
{
    static const GLint kChannels[] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};
    auto channel = [](int32_t value) { return kChannels[value >= 0 && value < 6 ? value : 0]; };
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, channel(r));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, channel(g));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, channel(b));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, channel(a));
}

void ApiGLES::GenerateMipmap(uint32_t texture, uint32_t target)
{
    const int32_t unit = m_ActiveUnit < 0 ? 0 : m_ActiveUnit;
    const uint32_t previousName = m_TextureNames[unit];
    const uint32_t previousTarget = m_TextureTargets[unit];
    BindTextureOnActiveUnit(texture, target);
    gl.glGenerateMipmap(target);
    if (previousName != texture || previousTarget != target)
        BindTextureOnActiveUnit(previousName, previousTarget);
}

void ApiGLES::CopyTextureImage(uint32_t source, uint32_t sourceTarget, uint32_t destination, uint32_t destinationTarget,
                               int32_t width, int32_t height, int32_t depth, int32_t slices, int32_t mipCount)
{
    if (!capsGLES->copyTextureSupport || !gl.glCopyImageSubData)
        return;
    const bool volume = sourceTarget == GL_TEXTURE_3D;
    for (int32_t slice = 0; slice < slices; ++slice)
    {
        int32_t w = width, h = height, d = volume ? depth : 1;
        for (int32_t mip = 0; mip < mipCount; ++mip)
        {
            gl.glCopyImageSubData(source, sourceTarget, mip, 0, 0, volume ? 0 : slice, destination, destinationTarget, mip, 0, 0,
                                  volume ? 0 : slice, w, h, d);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            if (volume)
                d = d > 1 ? d / 2 : 1;
        }
    }
}
