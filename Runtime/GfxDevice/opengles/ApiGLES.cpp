/*
 * Drives OpenGL through a table of entry points and remembers the state it last sent, so that
 * repeated binds and enables can be left out. Init must come before the GL work: it loads the
 * table, fills the capabilities and puts the instance at the head of a chain of current ones. The
 * cached setters compare a request with the stored value through CanSkip, store the new value,
 * then call GL; with caching off they call GL regardless. Deleting a program, framebuffer, texture
 * or sampler also corrects the caches, because GL may hand a freed name out again.
 */
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLESFormats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char* const kApiGLESOwnerSourceFile = "Runtime/GfxDevice/opengles/ApiGLES";
// Head of a chain linked through m_PreviousCurrent. Init puts an instance here and the destructor
// takes it out; the pointer does not own it.
ApiGLES* gCurrentApiGLES = nullptr;

// Drivers that lose the array-buffer binding when an element array is bound
// get glBindBuffer wrapped: the hook binds the last array buffer again.
PFNGLBINDBUFFERPROC gRealBindBuffer = nullptr;
// Process-wide like the hook itself, which is a plain function and has no instance to keep the
// name in.
GLuint gRebindArrayBuffer = 0;

// Stands in the entry-point table in place of glBindBuffer. Binding array buffer 7 and then
// element buffer 9 reaches the driver as array 7, element 9, array 7.
void GL_APIENTRY ElementArrayRebindHook(GLenum target, GLuint buffer)
{
    gRealBindBuffer(target, buffer);
    if (target == GL_ARRAY_BUFFER)
        gRebindArrayBuffer = buffer;
    else if (target == GL_ELEMENT_ARRAY_BUFFER)
        gRealBindBuffer(GL_ARRAY_BUFFER, gRebindArrayBuffer);
}

// Desktop GL capabilities the ES headers do not name.
constexpr uint32_t kGLMultisample = 0x809D;
constexpr uint32_t kGLTextureCubeMapSeamless = 0x884F;
constexpr uint32_t kGLProgramPointSize = 0x8642;
constexpr uint32_t kGLDepthClamp = 0x864F;
constexpr uint32_t kGLLineSmooth = 0x0B20;
constexpr uint32_t kGLPolygonOffsetLine = 0x2A02;
constexpr uint32_t kGLFramebufferSRGB = 0x8DB9;
constexpr uint32_t kGLClipDistance0 = 0x3000;
constexpr uint32_t kGLLine = 0x1B01;
constexpr uint32_t kGLFill = 0x1B02;
constexpr uint32_t kGLMirrorClampToEdge = 0x8743;
constexpr uint32_t kGLTextureMaxAnisotropy = 0x84FE;
constexpr uint32_t kGLTextureSRGBDecode = 0x8A48;
constexpr GLint kGLSkipDecode = 0x8A4A;

// Indexed by GLESEnabledCap, so the order here must match that enum entry for entry; a capability
// added to one needs the same position in the other.
const uint32_t kEnabledCaps[kGLESEnabledCapCount] = {
    GL_BLEND,           GL_CULL_FACE,         GL_DEBUG_OUTPUT,         GL_DEBUG_OUTPUT_SYNCHRONOUS,
    GL_DEPTH_TEST,      GL_DITHER,            kGLFramebufferSRGB,      kGLLineSmooth,
    kGLMultisample,     GL_POLYGON_OFFSET_FILL, kGLPolygonOffsetLine,  GL_RASTERIZER_DISCARD,
    GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST,     kGLTextureCubeMapSeamless,
    kGLProgramPointSize, kGLDepthClamp};

// The engine's vertex formats: float, half, UNorm8, SNorm8, UNorm16,
// SNorm16, UInt8, SInt8, UInt16, SInt16, UInt32, SInt32.
const GLESVertexFormatTranslation kVertexFormats[kGLESVertexFormatCount] = {
    {GL_FLOAT, false, false},         {GL_HALF_FLOAT, false, false}, {GL_UNSIGNED_BYTE, false, true},
    {GL_BYTE, false, true},           {GL_UNSIGNED_SHORT, false, true}, {GL_SHORT, false, true},
    {GL_UNSIGNED_BYTE, true, false},  {GL_BYTE, true, false},        {GL_UNSIGNED_SHORT, true, false},
    {GL_SHORT, true, false},          {GL_UNSIGNED_INT, true, false}, {GL_INT, true, false}};
} // namespace

// Makes no GL call. The name caches start at kGLESNoName, meaning unknown, and not at 0, which
// would claim that nothing is bound and let a first bind of 0 be skipped.
ApiGLES::ApiGLES() : caps(&GetGraphicsCaps()), capsGLES(&GetGraphicsCapsGLES())
{
    std::memcpy(vertexFormats, kVertexFormats, sizeof(vertexFormats));
    for (uint32_t& buffer : m_Buffers)
        buffer = kGLESNoName;
    for (uint32_t& buffer : m_TransformFeedbackBuffers)
        buffer = kGLESNoName;
    for (uint32_t& buffer : m_ShaderStorageBuffers)
        buffer = kGLESNoName;
    for (uint32_t& buffer : m_AtomicCounterBuffers)
        buffer = kGLESNoName;
    for (TargetQuery& query : m_TargetQueries)
        query = &ApiGLES::ResolveTextureTarget;
    for (int32_t unit = 0; unit < kGLESTextureUnits; ++unit)
    {
        m_TextureNames[unit] = kGLESNoName;
        m_TextureTargets[unit] = GL_TEXTURE_2D;
        m_Samplers[unit] = kGLESNoName;
    }
}

// Takes the instance out of the chain wherever it stands. With C current before B before A,
// destroying C makes B current, while destroying B links C to A. No GL object is deleted here.
ApiGLES::~ApiGLES()
{
    if (gCurrentApiGLES == this)
        gCurrentApiGLES = m_PreviousCurrent;
    // One gone from under the current one leaves the chain of those before.
    for (ApiGLES* api = gCurrentApiGLES; api; api = api->m_PreviousCurrent)
    {
        if (api->m_PreviousCurrent == this)
            api->m_PreviousCurrent = m_PreviousCurrent;
    }
}

ApiGLES* ApiGLES::GetCurrent()
{
    return gCurrentApiGLES;
}

// Answers 0 as well while no platform query function has been loaded.
GLESContextHandle ApiGLES::QueryPlatformContext() const
{
    return m_GetPlatformContext ? static_cast<GLESContextHandle>(reinterpret_cast<uintptr_t>(m_GetPlatformContext())) : 0;
}

// Only logs: the calling operation still goes on. A long operation name is cut to fit the buffer.
void ApiGLES::ReportIfNotOwnerThread(const char* operation)
{
    if (IsRealGfxDeviceThreadOwner())
        return;
    char message[160];
    std::snprintf(message, sizeof(message), "ApiGLES::%s runs on a thread that does not own the graphics device", operation);
    SubmitLogEntry(MakeLogEntry(message, kLogModeAssert, kApiGLESOwnerSourceFile, __LINE__));
}

// Changes only the record of which context is current and does not switch the platform's context.
// Framebuffer names are judged against this record, so it has to follow every real switch.
bool ApiGLES::SetCurrentContext(GLESContextHandle context)
{
    if (context == kGLESDeadContext)
        return false;
    m_CurrentContext = context;
    return true;
}

// The order matters. CollectExtensionStrings already calls GL and reads the level stored in
// capsGLES, so the query entry points and the level come before it. The translation tables and the
// multisample bits read the capabilities, so they come after GraphicsCapsGLES::Init.
void ApiGLES::Init(int32_t& level)
{
    LoadQueryEntryPoints();
    m_CurrentContext = QueryPlatformContext();
    // Without this test, a second Init of the current instance would make it its own predecessor,
    // and the walk along the chain in the destructor would not end.
    if (gCurrentApiGLES != this)
        m_PreviousCurrent = gCurrentApiGLES;
    gCurrentApiGLES = this;
    capsGLES->level = level;
    capsGLES->isES = IsGLESLevelES(level);
    CollectExtensionStrings();
    LoadEntryPoints(level);
    GraphicsCapsGLES::Init(*this, *caps, level);
    translate.Init(*capsGLES, level, vertexFormats);
    SetupMultisampleUsage();
    FillDefaultTextureTargets();
    for (uint32_t& target : m_TextureTargets)
        target = GL_TEXTURE_2D;
    if (capsGLES->requiresElementArrayRebind && gl.glBindBuffer)
    {
        // If the hook is already in the table, saving it as the real function would make it call
        // itself without end.
        if (gl.glBindBuffer != &ElementArrayRebindHook)
        {
            gRealBindBuffer = gl.glBindBuffer;
            gl.glBindBuffer = &ElementArrayRebindHook;
        }
        gRebindArrayBuffer = 0;
    }
}

void ApiGLES::ResetElementArrayRebind()
{
    if (gl.glBindBuffer == &ElementArrayRebindHook)
        gRebindArrayBuffer = 0;
}

// Starts each render format from the device-wide maximum and lowers it to what the driver reports
// for that format. The bits add up: with a maximum of 8 and a driver answer of 4, the format gets
// the 2x and 4x bits but not 8x. Render formats missing from the table keep the device-wide
// maximum.
void ApiGLES::SetupMultisampleUsage()
{
    // The render formats whose sample counts the driver can be asked about.
    static const struct
    {
        uint32_t format;
        uint32_t internalFormat;
    } kRenderbufferFormats[] = {
        {4, GL_SRGB8_ALPHA8}, {5, GL_R8}, {6, GL_RG8}, {7, GL_RGB8}, {8, GL_RGBA8}, {45, GL_R16F}, {46, GL_RG16F},
        {48, GL_RGBA16F}, {49, GL_R32F}, {50, GL_RG32F}, {52, GL_RGBA32F}, {66, GL_RGBA4}, {68, GL_RGB565}, {69, GL_RGB565},
        {70, GL_RGB5_A1}, {75, GL_RGB10_A2}, {90, GL_DEPTH_COMPONENT16}, {91, GL_DEPTH_COMPONENT24},
        {92, GL_DEPTH24_STENCIL8}, {93, GL_DEPTH_COMPONENT32F}, {94, GL_DEPTH32F_STENCIL8}};
    const int32_t maxSamples = capsGLES->maxAASamples;
    if (maxSamples == 1)
        return;
    for (uint32_t format = 1; format < kGraphicsCapsFormatCount; ++format)
    {
        uint32_t& usage = caps->formatUsages[format];
        if (!(usage & kGLESUsageRender))
            continue;
        int32_t samples = maxSamples;
        if (capsGLES->level != kGLESLevelES20 && gl.glGetInternalformativ)
            for (const auto& entry : kRenderbufferFormats)
                if (entry.format == format)
                {
                    // Stays 0 if the driver writes nothing, and the format then gets no
                    // multisample bit.
                    GLint driverSamples = 0;
                    // GL lists the sample counts in descending order, so asking for one value
                    // yields the highest.
                    gl.glGetInternalformativ(GL_RENDERBUFFER, entry.internalFormat, GL_SAMPLES, 1, &driverSamples);
                    samples = std::min(samples, static_cast<int32_t>(driverSamples));
                }
        if (samples >= 2)
            usage |= kGLESUsageMSAA2x;
        if (samples >= 4)
            usage |= kGLESUsageMSAA4x;
        if (samples >= 8)
            usage |= kGLESUsageMSAA8x;
        if (samples >= 16)
            usage |= kGLESUsageMSAA16x;
    }
}

void ApiGLES::CollectExtensionStrings()
{
    // Empties the sets first, so the early return below leaves no extensions from an earlier Init.
    BuildGLESExtensionSets(nullptr, 0);
    if (HasCommandLineArgument("no-extensions") || !gl.glGetString)
        return;
    const char* renderer = reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
    // ES 2.0 has no indexed extension query. The renderers matched by name here are also read
    // through the single string, although their level is higher.
    const bool singleString = capsGLES->level == kGLESLevelES20 ||
                              (IsGLESLevelES(capsGLES->level) && renderer && std::strstr(renderer, "Adreno (TM) 3"));
    if (singleString || !gl.glGetStringi)
    {
        const char* extensions = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
        BuildGLESExtensionSetsFromString(extensions ? extensions : "");
        return;
    }
    const int32_t count = Get(GL_NUM_EXTENSIONS);
    dynamic_array<std::string_view> names(kMemGfxDevice);
    // A failed count query gives 0, and a negative count must not be turned into a huge unsigned
    // size.
    names.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    // The views point at the driver's own strings, with no copy made here. Null entries are left
    // out, so the list can be shorter than the count.
    for (int32_t i = 0; i < count; ++i)
        if (const char* name = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))))
            names.push_back(std::string_view(name));
    BuildGLESExtensionSets(names.data(), names.size());
}

// Asks the driver again on each call and does not use the sets built at Init. Whole names are
// compared, so a name that is only the beginning of a longer one does not match.
bool ApiGLES::QueryExtension(const char* name) const
{
    if (HasCommandLineArgument("no-extensions") || !name || !*name || !gl.glGetString)
        return false;
    const std::string_view wanted(name);
    if (capsGLES->level == kGLESLevelES20 || !gl.glGetStringi)
    {
        const char* extensions = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
        const std::string_view all(extensions ? extensions : "");
        for (size_t at = 0; at < all.size();)
        {
            // The last word has no space after it: find then answers npos, which min turns into
            // the string's length. For "A BC" the words end at 1 and 4, and the next start, 5,
            // ends the loop.
            const size_t end = std::min(all.find(' ', at), all.size());
            if (all.substr(at, end - at) == wanted)
                return true;
            at = end + 1;
        }
        return false;
    }
    const int32_t count = Get(GL_NUM_EXTENSIONS);
    for (int32_t i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && wanted == extension)
            return true;
    }
    return false;
}

// Answers 0 when the entry point is missing or GL rejects the name, so a caller cannot tell a
// failure from a real 0.
int32_t ApiGLES::Get(uint32_t pname) const
{
    GLint value = 0;
    if (gl.glGetIntegerv)
        gl.glGetIntegerv(pname, &value);
    return value;
}

// State.

void ApiGLES::SetCap(GLESEnabledCap cap, bool on)
{
    // One bit per capability, so the enum must stay within 32 entries. The mask is updated even
    // with caching off, which keeps IsEnabled in step with the last request.
    const uint32_t bit = 1u << cap;
    if (CanSkip(((m_EnableMask & bit) != 0) == on))
        return;
    if (on)
    {
        m_EnableMask |= bit;
        gl.glEnable(kEnabledCaps[cap]);
    }
    else
    {
        m_EnableMask &= ~bit;
        gl.glDisable(kEnabledCaps[cap]);
    }
}

void ApiGLES::Enable(GLESEnabledCap cap)
{
    CheckOwnerThread("Enable");
    SetCap(cap, true);
}

void ApiGLES::Disable(GLESEnabledCap cap)
{
    CheckOwnerThread("Disable");
    SetCap(cap, false);
}

// Mode 0 turns culling off, 1 culls front faces and 2 culls back faces. The face is set before
// culling is enabled, so culling is not switched on with the previous face. Another value is
// stored but sends nothing to GL.
void ApiGLES::SetCullMode(int32_t mode)
{
    if (CanSkip(m_CullMode == mode))
        return;
    m_CullMode = mode;
    if (mode == 0)
        Disable(kGLESCapCullFace);
    else if (mode == 1 || mode == 2)
    {
        gl.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(kGLESCapCullFace);
    }
}

void ApiGLES::SetPolygonMode(bool wireframe)
{
    // m_PolygonWireframe is an integer starting at -1, which equals neither false nor true, so the
    // first call is not taken for a repeat.
    if (!capsGLES->hasPolygonMode || !gl.glPolygonMode || CanSkip(m_PolygonWireframe == static_cast<int32_t>(wireframe)))
        return;
    m_PolygonWireframe = wireframe;
    SetCap(kGLESCapPolygonOffsetLine, wireframe);
    gl.glPolygonMode(GL_FRONT_AND_BACK, wireframe ? kGLLine : kGLFill);
}

void ApiGLES::EnableClipDistances(uint32_t mask)
{
    if (!capsGLES->hasClipDistance)
        return;
    // The exclusive or leaves only the planes that differ. Going from mask 0011 to 0101 gives
    // 0110, so plane 1 is disabled, plane 2 enabled and the others left alone. With caching off
    // all eight are sent.
    const uint32_t changed = m_Caching ? (mask ^ m_ClipDistances) : 0xFFu;
    for (uint32_t k = 0; k < 8; ++k)
    {
        if (!((changed >> k) & 1u))
            continue;
        if ((mask >> k) & 1u)
            gl.glEnable(kGLClipDistance0 + k);
        else
            gl.glDisable(kGLClipDistance0 + k);
    }
    m_ClipDistances = mask;
}

// The engine's values index the tables directly, for example compare value 3 gives GL_EQUAL. A
// value past the end falls back to entry 0, which is GL_ALWAYS for comparisons and GL_KEEP for
// operations.
GLESStencilState TranslateStencilState(const StencilStateDesc& desc)
{
    static const uint16_t kCompare[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    static const uint16_t kOperation[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    auto compare = [](uint8_t value) { return kCompare[value < 9 ? value : 0]; };
    auto operation = [](uint8_t value) { return kOperation[value < 8 ? value : 0]; };
    GLESStencilState state;
    state.desc = desc;
    state.frontFunc = compare(desc.stencilFuncFront);
    state.frontFail = operation(desc.stencilFailOpFront);
    state.frontDepthFail = operation(desc.stencilZFailOpFront);
    state.frontPass = operation(desc.stencilPassOpFront);
    state.backFunc = compare(desc.stencilFuncBack);
    state.backFail = operation(desc.stencilFailOpBack);
    state.backDepthFail = operation(desc.stencilZFailOpBack);
    state.backPass = operation(desc.stencilPassOpBack);
    return state;
}

// Keeps the pointer, not a copy. The state must outlive its use here and must not be edited in
// place, since the same address with the same reference value counts as unchanged.
// CountStencilWrite also reads through this pointer later. A null state leaves everything as it
// was.
void ApiGLES::SetStencilState(const GLESStencilState* state, int32_t ref)
{
    if (!state || CanSkip(state == m_StencilState && ref == m_StencilRef))
        return;
    m_StencilState = state;
    m_StencilRef = ref;
    SetCap(kGLESCapStencilTest, state->desc.stencilEnable != 0);
    gl.glStencilFuncSeparate(GL_FRONT, state->frontFunc, ref, state->desc.readMask);
    gl.glStencilOpSeparate(GL_FRONT, state->frontFail, state->frontDepthFail, state->frontPass);
    gl.glStencilFuncSeparate(GL_BACK, state->backFunc, ref, state->desc.readMask);
    gl.glStencilOpSeparate(GL_BACK, state->backFail, state->backDepthFail, state->backPass);
    gl.glStencilMask(state->desc.writeMask);
}

// Programs.

uint32_t ApiGLES::CreateShader(uint32_t stage, const char* source)
{
    CheckOwnerThread("CreateShader");
    const uint32_t shader = gl.glCreateShader(stage);
    // The null length array means that GL reads up to the terminating zero, so the source must be
    // a terminated string. The compile result is not looked at here.
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

// The caller's name becomes kGLESNoName, so a second call with the same variable does nothing.
void ApiGLES::DeleteShader(uint32_t& shader)
{
    if (shader != 0 && shader != kGLESNoName)
        gl.glDeleteShader(shader);
    shader = kGLESNoName;
}

void ApiGLES::LinkProgram(uint32_t program)
{
    gl.glLinkProgram(program);
}

void ApiGLES::DeleteProgram(uint32_t& program)
{
    if (program == 0 || program == kGLESNoName)
    {
        program = kGLESNoName;
        return;
    }
    // GL keeps a program that is in use alive after its deletion, so it is released first.
    // Clearing the cache matters too: a new program given the same name would otherwise look
    // already bound, and UseProgram would skip it.
    if (m_Program == program)
    {
        m_Program = 0;
        m_ProgramHasTessellation = false;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    program = kGLESNoName;
}

void ApiGLES::UseProgram(uint32_t program, bool hasTessellation)
{
    CheckOwnerThread("UseProgram");
    // Stored before the skip test, so the flag follows the latest call even when the program
    // itself has not changed.
    m_ProgramHasTessellation = hasTessellation;
    if (CanSkip(m_Program == program))
        return;
    m_Program = program;
    gl.glUseProgram(program);
}

// Framebuffers.

uint32_t ApiGLES::ContextName(GLESObjectPair pair) const
{
    // Name 0 is valid in every context. Framebuffers are not shared between contexts, so a name
    // made in another one is replaced by kGLESNoName and cannot hit an unrelated object that has
    // the same number here.
    if (pair.name == 0)
        return 0;
    return pair.context == m_CurrentContext ? pair.name : kGLESNoName;
}

GLESObjectPair ApiGLES::CreateFramebuffer()
{
    GLESObjectPair pair;
    gl.glGenFramebuffers(1, &pair.name);
    // The context is recorded because the same number may name a different framebuffer in another
    // context.
    pair.context = m_CurrentContext;
    return pair;
}

void ApiGLES::BindFramebuffer(GLESFramebufferRole role, GLESObjectPair framebuffer)
{
    CheckOwnerThread("BindFramebuffer");
    // At ES 2.0 one target draws and reads.
    const bool single = capsGLES->level == kGLESLevelES20;
    GLESObjectPair& cached = m_Framebuffers[role];
    // For name 0 the context is ignored, since callers may pass a zero pair with any context.
    // Other names must match in both parts.
    const bool hit = framebuffer.name == 0 ? cached.name == 0 : cached == framebuffer;
    if (CanSkip(hit))
        return;
    cached = framebuffer;
    if (framebuffer.name == 0)
        cached.context = m_CurrentContext;
    const uint32_t target = single ? GL_FRAMEBUFFER : (role == kGLESFramebufferDraw ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER);
    // With a single binding point, a bind for one role also changes the other. Both cache entries
    // must say so, or a later bind for the other role could be skipped wrongly.
    if (single)
        m_Framebuffers[role == kGLESFramebufferDraw ? kGLESFramebufferRead : kGLESFramebufferDraw] = cached;
    gl.glBindFramebuffer(target, ContextName(framebuffer));
}

// Puts name 0 on each role that has the framebuffer before deleting it, so the caches agree with
// GL afterwards. At ES 2.0 the first of these binds already rewrites both entries, and the second
// test then fails. A default pair or name 0 is left alone; otherwise the caller's pair is reset.
void ApiGLES::DeleteFramebuffer(GLESObjectPair& framebuffer)
{
    if (framebuffer.name == 0 || framebuffer == GLESObjectPair())
        return;
    const GLESObjectPair zero{0, m_CurrentContext};
    if (m_Framebuffers[kGLESFramebufferDraw] == framebuffer)
        BindFramebuffer(kGLESFramebufferDraw, zero);
    if (m_Framebuffers[kGLESFramebufferRead] == framebuffer)
        BindFramebuffer(kGLESFramebufferRead, zero);
    const uint32_t name = ContextName(framebuffer);
    gl.glDeleteFramebuffers(1, &name);
    framebuffer = GLESObjectPair();
}

// Textures and samplers.

uint32_t ApiGLES::CreateTexture()
{
    CheckOwnerThread("CreateTexture");
    uint32_t texture = 0;
    gl.glGenTextures(1, &texture);
    return texture;
}

void ApiGLES::ActivateTextureUnit(int32_t unit)
{
    // m_ActiveUnit starts at -1, so the first activation reaches GL even for unit 0.
    if (CanSkip(m_ActiveUnit == unit))
        return;
    m_ActiveUnit = unit;
    gl.glActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(unit));
}

void ApiGLES::BindTextureOnActiveUnit(uint32_t texture, uint32_t target)
{
    // Until a unit has been activated through this class, the cache assumes unit 0, which is GL's
    // initial active unit.
    const int32_t unit = m_ActiveUnit < 0 ? 0 : m_ActiveUnit;
    if (CanSkip(m_TextureNames[unit] == texture && m_TextureTargets[unit] == target))
        return;
    m_TextureNames[unit] = texture;
    m_TextureTargets[unit] = target;
    gl.glBindTexture(target, texture);
}

// The part of BindTexture that does reach GL. The unit must be activated first, because
// glBindTexture acts on whichever unit is active and the cache entry is chosen by it as well.
void ApiGLES::BindTextureChanged(int32_t unit, uint32_t texture, uint32_t target)
{
    CheckOwnerThread("BindTextureChanged");
    ActivateTextureUnit(unit);
    BindTextureOnActiveUnit(texture, target);
}

void ApiGLES::UnbindTextureFromUnits(uint32_t texture)
{
    // Remembered because BindTexture moves the active unit. With a negative value no unit had been
    // activated yet, and there is none to go back to.
    const int32_t active = m_ActiveUnit;
    // The driver may offer more units than the cache arrays have entries, so the smaller number
    // bounds the walk.
    const int32_t units = capsGLES->maxTextureUnits < kGLESTextureUnits ? capsGLES->maxTextureUnits : kGLESTextureUnits;
    for (int32_t unit = 0; unit < units; ++unit)
        if (m_TextureNames[unit] == texture)
            BindTexture(unit, 0, m_TextureTargets[unit]);
    if (active >= 0)
        ActivateTextureUnit(active);
}

void ApiGLES::DeleteTexture(uint32_t& texture)
{
    if (texture == 0 || texture == kGLESNoName)
        return;
    // Must come before the deletion. If the cache still held the name, a new texture given the
    // same number could match it, and its bind would be skipped.
    UnbindTextureFromUnits(texture);
    gl.glDeleteTextures(1, &texture);
    texture = kGLESNoName;
}

// Sampler binds name their unit directly, so the active texture unit plays no part. The unit must
// be below kGLESTextureUnits, as it indexes the cache unchecked.
void ApiGLES::BindSampler(int32_t unit, uint32_t sampler)
{
    if (CanSkip(m_Samplers[unit] == sampler))
        return;
    m_Samplers[unit] = sampler;
    gl.glBindSampler(static_cast<GLuint>(unit), sampler);
}

bool ApiGLES::SparseTextureStorage(uint32_t texture, uint32_t internalFormat, int32_t width, int32_t height, int32_t mipCount,
                                   int32_t& pageWidth, int32_t& pageHeight)
{
    // The starting -1 survives if the driver writes nothing, and the size test below then accepts
    // every size.
    pageWidth = -1;
    pageHeight = -1;
    gl.glGetInternalformativ(GL_TEXTURE_2D, internalFormat, GL_VIRTUAL_PAGE_SIZE_X_EXT, 1, &pageWidth);
    gl.glGetInternalformativ(GL_TEXTURE_2D, internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_EXT, 1, &pageHeight);
    // A page size of 0 allows only an empty size; -1 means the driver sets no rule.
    auto fits = [](int32_t size, GLint page) { return page < 0 || (page == 0 ? size == 0 : size % page == 0); };
    // With a page width of 128, a width of 256 passes, while 300 leaves a remainder of 44 and is
    // refused. This happens before the texture is touched, so a refusal leaves its storage and
    // binding as they were.
    if (!fits(width, pageWidth) || !fits(height, pageHeight))
    {
        SubmitLogEntry(MakeLogEntry(Format("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                                           "%ix%i; trying to create texture of size %ix%i",
                                           pageWidth, pageHeight, width, height)
                                        .c_str(),
                                    kLogModeError, "Runtime/GfxDevice/opengles/ApiGLES", __LINE__));
        return false;
    }
    const int32_t unit = m_ActiveUnit < 0 ? 0 : m_ActiveUnit;
    const uint32_t previousName = m_TextureNames[unit];
    const uint32_t previousTarget = m_TextureTargets[unit];
    BindTextureOnActiveUnit(texture, GL_TEXTURE_2D);
    // The sparse flag has to be set before the storage is allocated, because immutable storage
    // cannot be made sparse afterwards.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SPARSE_EXT, GL_TRUE);
    gl.glTexStorage2D(GL_TEXTURE_2D, mipCount, internalFormat, width, height);
    GLint sparseLevels = 0;
    gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_NUM_SPARSE_LEVELS_EXT, &sparseLevels);
    // Levels from sparseLevels on form the mip tail, which is smaller than whole pages and is
    // committed as one unit through its first level. For 512 x 256 with 3 sparse levels, the
    // commit covers level 3 at 64 x 32. The max keeps a side from reaching 0 in long chains.
    if (sparseLevels < mipCount && gl.glTexPageCommitment)
        gl.glTexPageCommitment(GL_TEXTURE_2D, sparseLevels, 0, 0, 0, std::max(1, width >> sparseLevels),
                               std::max(1, height >> sparseLevels), 1, GL_TRUE);
    if (previousName != texture || previousTarget != GL_TEXTURE_2D)
        BindTextureOnActiveUnit(previousName, previousTarget);
    return true;
}

uint32_t ApiGLES::CreateSampler(uint32_t target, int32_t filter, int32_t wrapU, int32_t wrapV, int32_t wrapW, int32_t anisoLevel,
                                bool sRGBDecodeOff)
{
    static const uint32_t kWrapModes[] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, kGLMirrorClampToEdge};
    static const uint32_t kFilters[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
    auto wrap = [&](int32_t mode) -> GLint {
        // External textures accept only clamping to the edge, so the requested mode is ignored for
        // them.
        if (target == GL_TEXTURE_EXTERNAL_OES)
            return GL_CLAMP_TO_EDGE;
        // Mirror once falls back to repeated mirroring where the context lacks it.
        if (mode == 3 && !capsGLES->hasMirrorOnce)
            return GL_MIRRORED_REPEAT;
        // The mask keeps the index inside the four entries: mode 5 reads entry 1.
        return static_cast<GLint>(kWrapModes[mode & 3]);
    };
    // A filter outside 0 to 2 becomes point sampling.
    const GLint glFilter = static_cast<GLint>(kFilters[filter >= 0 && filter < 3 ? filter : 0]);
    uint32_t sampler = 0;
    gl.glGenSamplers(1, &sampler);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(wrapU));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(wrapV));
    if (capsGLES->has3DTexture)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap(wrapW));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, glFilter);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, glFilter);
    // The request is capped at the driver's limit, for example 16 becomes 8 where the limit is 8.
    // Level 0 leaves the sampler's default.
    if (anisoLevel > 0 && capsGLES->hasAnisoFilter)
        gl.glSamplerParameteri(sampler, kGLTextureMaxAnisotropy, std::min(anisoLevel, capsGLES->maxAnisoLevel));
    if (!sRGBDecodeOff && capsGLES->hasSRGBDecode)
        gl.glSamplerParameteri(sampler, kGLTextureSRGBDecode, kGLSkipDecode);
    return sampler;
}

void ApiGLES::SetPatchVertices(int32_t count)
{
    // Without the entry point the cache is left unset too, so it does not claim a value that GL
    // never received.
    if (CanSkip(m_PatchVertices == count) || !gl.glPatchParameteri)
        return;
    m_PatchVertices = count;
    gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

// The cache entries become 0, not kGLESNoName, because the state is known: a later bind of 0 can
// be skipped, while a new sampler that reuses the name is still bound. Name 0 and kGLESNoName are
// ignored, so deleting twice through the same variable does nothing.
void ApiGLES::DeleteSampler(uint32_t& sampler)
{
    if (sampler == 0 || sampler == kGLESNoName)
        return;
    // GL unbinds a deleted sampler from every unit it was on.
    for (uint32_t& bound : m_Samplers)
        if (bound == sampler)
            bound = 0;
    gl.glDeleteSamplers(1, &sampler);
    sampler = kGLESNoName;
}
