// The call layer's reset to the default state, draws and clears, and its
// error, compile and link reports.
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char* const kApiGLESFile = "Runtime/GfxDevice/opengles/ApiGLES";
constexpr int32_t kMaxReportedErrors = 10;
constexpr uint32_t kGLClearDepthBit = GL_DEPTH_BUFFER_BIT;

// Indexed directly by the GLESTopology value, so the order here must follow that enum; the draw
// methods make no range check of their own.
const uint32_t kTopologies[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, 0, GL_LINES, GL_LINE_STRIP, GL_POINTS};

const char* GLErrorText(GLenum error)
{
    switch (error)
    {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM: enum argument out of range";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE: Numeric argument out of range";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION: Operation illegal in current state";
        case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
        case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
        default: return "Unknown error";
    }
}

// The shader's or program's info log (empty when the driver has none).
template <typename GetLog>
core::string ReadInfoLog(GetLog getLog, uint32_t object, GLint length)
{
    // GL counts the terminator in the length it reports, so a length of 1 means an empty log just
    // as 0 does.
    if (length <= 1)
        return core::string(kMemGfxDevice);
    dynamic_array<char> log(static_cast<size_t>(length) + 1, '\0', kMemGfxDevice);
    GLsizei written = 0;
    getLog(object, length, &written, log.data());
    // The written count leaves the terminator out: a log of 5 characters has length 6, gets a
    // 7-byte buffer and comes back with written 5. A count outside 1 to length - 1 gives an empty
    // string.
    return core::string(log.data(), static_cast<size_t>(written < length && written > 0 ? written : 0), kMemGfxDevice);
}

void LogGLESError(const char* message, const char* file, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, file, line));
}
} // namespace

// Brings the GL context and the fields that mirror it to one known state. For samplers, buffers
// and uniform slots the mirror first takes kGLESNoName, which stands for no known binding, and the
// bind method then sends 0 to GL. Features are tested first, because a call or enum the context
// lacks would raise a GL error or have no entry point.
void ApiGLES::Reset(uint32_t defaultFramebuffer, uint32_t defaultVertexArray)
{
    CheckOwnerThread("Reset");
    const GraphicsCapsGLES& c = *capsGLES;
    // Caching stays off until the last statement, so no default is held back because a stale
    // mirror already shows it.
    m_Caching = false;
    // Read before the binds below, which tag framebuffer and vertex array names with this context.
    m_CurrentContext = QueryPlatformContext();
    device.ownerThread = pthread_self();
    m_EnableMask = 0;

    Disable(kGLESCapDepthTest);
    Disable(kGLESCapBlend);
    Disable(kGLESCapSampleAlphaToCoverage);
    Disable(kGLESCapStencilTest);
    Disable(kGLESCapPolygonOffsetFill);
    Disable(kGLESCapScissorTest);
    if (c.hasSRGBWriteControl)
        Disable(kGLESCapFramebufferSRGB);

    Enable(kGLESCapDither);
    if (IsGLESLevelDesktop(c.level) && c.hasMultisample)
        Enable(kGLESCapMultisample);
    if (c.hasSeamlessCubemap)
        Enable(kGLESCapTextureCubeMapSeamless);
    if (c.hasProgramPointSize)
        Enable(kGLESCapProgramPointSize);

    // Depth ends up enabled but neutral: GL_ALWAYS passes each fragment and the mask stops writes.
    // The test has to be on for later depth writes, since GL writes no depth while it is disabled,
    // whatever the mask says.
    gl.glDepthMask(GL_FALSE);
    Enable(kGLESCapDepthTest);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(255);
    // The stencil values above came from no state object, so the remembered one is forgotten along
    // with its reference.
    m_StencilState = nullptr;
    m_StencilRef = -1;

    SetCullMode(2);
    // GL starts with counter-clockwise front faces, so the clockwise rule has to be sent.
    gl.glFrontFace(GL_CW);
    if (c.hasPolygonMode)
        SetPolygonMode(false);
    EnableClipDistances(0);

    // The smaller of the driver's count and the mirror's size, so the loops over units neither run
    // past the arrays nor name a unit the driver lacks.
    const int32_t units = c.maxTextureUnits < kGLESTextureUnits ? c.maxTextureUnits : kGLESTextureUnits;
    for (uint32_t& sampler : m_Samplers)
        sampler = kGLESNoName;
    if (c.hasSamplerObjects)
        for (int32_t unit = 0; unit < units; ++unit)
            BindSampler(unit, 0);

    ResetElementArrayRebind();

    // Kinds the context doesn't support are not bound below and keep kGLESNoName.
    for (uint32_t& buffer : m_Buffers)
        buffer = kGLESNoName;
    BindBufferOnKind(0, kGLESBufferArray);
    BindElementArrayBuffer(0);
    if (c.hasIndirectDraw)
        BindBufferOnKind(0, kGLESBufferDrawIndirect);
    if (c.hasBufferCopy)
    {
        BindBufferOnKind(0, kGLESBufferCopyRead);
        BindBufferOnKind(0, kGLESBufferCopyWrite);
    }

    if (c.hasUniformBuffer)
    {
        const int32_t count = c.maxUniformBufferBindings < kGLESUniformBufferSlots ? c.maxUniformBufferBindings : kGLESUniformBufferSlots;
        for (int32_t i = 0; i < count; ++i)
        {
            m_UniformBuffers[i] = UniformSlot{kGLESNoName, 0, 0};
            BindUniformBuffer(i, 0);
        }
    }

    // GL accepts only positive patch sizes, so -1 can't equal a real one.
    m_PatchVertices = -1;
    if (c.hasTransformFeedback)
        for (int32_t i = 0; i < kGLESTransformFeedbackSlots; ++i)
        {
            m_TransformFeedbackBuffers[i] = 0;
            gl.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLuint>(i), 0);
        }

    if (c.hasCompute)
    {
        const int32_t storage = c.maxShaderStorageBindings < kGLESShaderStorageSlots ? c.maxShaderStorageBindings : kGLESShaderStorageSlots;
        for (int32_t i = 0; i < storage; ++i)
            BindShaderStorageBuffer(i, 0);
        const int32_t counters = c.maxAtomicCounterBindings < kGLESAtomicCounterSlots ? c.maxAtomicCounterBindings : kGLESAtomicCounterSlots;
        for (int32_t i = 0; i < counters; ++i)
            BindAtomicCounterBuffer(i, 0);
        BindBufferOnKind(0, kGLESBufferDispatchIndirect);
    }

    m_Program = 0;
    m_ProgramHasTessellation = false;
    gl.glUseProgram(0);

    // No unit counts as active now. The loop runs downwards so that unit 0 is the last one
    // touched.
    m_ActiveUnit = -1;
    for (int32_t unit = units - 1; unit >= 0; --unit)
    {
        m_TextureNames[unit] = 0;
        BindTexture(unit, 0, GL_TEXTURE_2D);
    }

    // Plain ES 2.0 has no row length setting, and sending it there would raise GL_INVALID_ENUM.
    if (c.level > kGLESLevelES20)
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // GL's default alignment of 4 pads rows: 5 RGB pixels of 3 bytes take 15 bytes, but GL would
    // step 16. With 1, rows are tightly packed in both directions.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // Framebuffer objects aren't shared between contexts, so a name means something only together
    // with its context. Drawing goes to the caller's default framebuffer, reading starts at 0.
    m_Framebuffers[kGLESFramebufferDraw] = GLESObjectPair();
    m_Framebuffers[kGLESFramebufferRead] = GLESObjectPair();
    BindFramebuffer(kGLESFramebufferDraw, GLESObjectPair{defaultFramebuffer, m_CurrentContext});
    BindFramebuffer(kGLESFramebufferRead, GLESObjectPair{0, m_CurrentContext});

    m_DefaultVertexArray = GLESObjectPair{defaultVertexArray, m_CurrentContext};
    if (c.hasVertexArrayObject)
    {
        m_VertexArray = GLESObjectPair();
        BindVertexArray(m_DefaultVertexArray);
    }

    // The enable flags of attributes belong to the bound vertex array, so this has to follow the
    // bind above to act on the default one.
    const int32_t attributes = c.maxVertexAttribs < kGLESVertexAttributes ? c.maxVertexAttribs : kGLESVertexAttributes;
    for (int32_t i = 0; i < attributes; ++i)
        DisableVertexAttrib(i);

    m_Caching = true;
}

// Work.

void ApiGLES::DrawArrays(GLESTopology topology, int32_t first, int32_t count, int32_t instances)
{
    CheckOwnerThread("DrawArrays");
    CountStencilWrite();
    // GL accepts nothing but patches while a tessellation program is in use, so the requested
    // topology is then ignored.
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : kTopologies[topology];
    if (instances > 1 && device.instancingEnabled)
        gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        gl.glDrawArrays(mode, first, count);
}

void ApiGLES::DrawElements(GLESTopology topology, uintptr_t offset, int32_t count, int32_t baseVertex, int32_t instances,
                           int32_t indexSize)
{
    CheckOwnerThread("DrawElements");
    CountStencilWrite();
    // The draw is dropped with an error, since a device without 32-bit indices can't read this
    // buffer and GL has no call to convert it.
    if (indexSize == 4 && !caps->has32BitIndexBuffer)
    {
        LogGLESError("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call", kApiGLESFile, __LINE__);
        return;
    }
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : kTopologies[topology];
    const GLenum type = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // With an element array buffer bound, GL reads this pointer argument as a byte offset into
    // that buffer.
    const void* indices = reinterpret_cast<const void*>(offset);
    const bool instanced = instances > 1 && device.instancingEnabled;
    // A base vertex of 0 changes nothing, so such draws take the plain calls, which need no extra
    // feature.
    if (baseVertex != 0 && capsGLES->hasDrawBaseVertex)
    {
        if (instanced)
            gl.glDrawElementsInstancedBaseVertex(mode, count, type, indices, instances, baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, count, type, indices, baseVertex);
    }
    else if (instanced)
        gl.glDrawElementsInstanced(mode, count, type, indices, instances);
    else
        gl.glDrawElements(mode, count, type, indices);
}

// Clears the buffers named in bits, which are GL's own mask bits. A value is read only when its
// bit is set, so color may be null for a clear of depth or stencil alone.
void ApiGLES::Clear(uint32_t bits, const float color[4], bool alphaOnly, float depth, int32_t stencil)
{
    CheckOwnerThread("Clear");
    if (bits == 0)
        return;
    // glClear obeys the colour mask, so masking red, green and blue keeps them while alpha is
    // cleared. The mask ends with all four channels on, as Reset leaves it.
    if (alphaOnly)
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (bits & GL_COLOR_BUFFER_BIT)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if (bits & kGLClearDepthBit)
    {
        // OpenGL ES has only the float call; older desktop GL has only the double one.
        if (capsGLES->hasClearDepthf)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(static_cast<double>(depth));
    }
    if (bits & GL_STENCIL_BUFFER_BIT)
        gl.glClearStencil(stencil);
    gl.glClear(bits);
    if (alphaOnly)
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Mode 0 hands the queued commands to the driver without waiting, mode 1 blocks until the GPU has
// finished them, and other values do nothing.
void ApiGLES::Submit(int32_t mode)
{
    CheckOwnerThread("Submit");
    if (mode == 0)
        gl.glFlush();
    else if (mode == 1)
        gl.glFinish();
}

// Reports.

bool ApiGLES::CheckError(const char* context, const char* file, int32_t line) const
{
    // Without a loaded entry point there is nothing to ask, and that counts as no error.
    if (!gl.glGetError)
        return true;
    GLenum error = gl.glGetError();
    if (error == GL_NO_ERROR)
        return true;
    // GL can hold several error flags, and each glGetError call returns and clears one. Draining
    // them keeps an old error from being blamed on the next call that is checked.
    for (int32_t logged = 0; error != GL_NO_ERROR; error = gl.glGetError())
    {
        core::string message(kMemGfxDevice);
        if (context && *context)
        {
            message += context;
            message += ": ";
        }
        message += GLErrorText(error);
        LogGLESError(message.c_str(), file, line);
        // The limit ends the loop even if the driver goes on returning errors, as it may after
        // losing its context.
        if (++logged > kMaxReportedErrors)
        {
            ConsolePrintf("GLES: error count exceeds %i, stop reporting errors\n", kMaxReportedErrors);
            break;
        }
    }
    return false;
}

bool ApiGLES::CheckShader(uint32_t& shader)
{
    // Starting from 0 makes a query that GL rejects, and that writes nothing, count as a failed
    // compile.
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    const core::string log = ReadInfoLog(gl.glGetShaderInfoLog, shader, length);
    // The log is passed as an argument and not as the format, so percent signs in the driver's
    // text do no harm. It was read before the shader is deleted, as it goes with the object.
    if (!log.empty())
        ConsolePrintf("%s\n", log.c_str());
    else
        LogGLESError("GLSL compilation failed, no infolog provided", kApiGLESFile, __LINE__);
    DeleteShader(shader);
    return false;
}

// Works like CheckShader, but a link log goes out as an error entry too, not as plain console
// text. On failure the program is deleted here, so the caller must drop its name.
bool ApiGLES::CheckProgram(uint32_t& program)
{
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint length = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    const core::string log = ReadInfoLog(gl.glGetProgramInfoLog, program, length);
    if (!log.empty())
        LogGLESError(Format("-------- GLSL link error: %s\n\n", log.c_str()).c_str(), kApiGLESFile, __LINE__);
    else
        LogGLESError("-------- GLSL link failed, no info log provided.", kApiGLESFile, __LINE__);
    DeleteProgram(program);
    return false;
}
