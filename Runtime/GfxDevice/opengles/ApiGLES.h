#pragma once
// The OpenGL ES device's only way to GL: the table of entry points, the
// caches of bound state that keep redundant binds and enables off the
// driver, and the services the device's objects are made and drawn with.
// One instance per device; every operation runs on the device's GL thread.
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"

struct GraphicsCaps;
struct GraphicsCapsGLES;

// A context handle as the platform gives it (eglGetCurrentContext on Linux).
using GLESContextHandle = uint64_t;
constexpr GLESContextHandle kGLESDeadContext = 0xdeaddeaddeaddeadull;
constexpr uint32_t kGLESNoName = 0xFFFFFFFFu;

// A GL name that belongs to one context (framebuffers, vertex arrays).
struct GLESObjectPair
{
    uint32_t name = kGLESNoName;
    GLESContextHandle context = kGLESDeadContext;
    bool operator==(const GLESObjectPair& other) const { return name == other.name && context == other.context; }
};

enum GLESBufferKind : int32_t
{
    kGLESBufferElementArray = 0,
    kGLESBufferArray,
    kGLESBufferCopyWrite,
    kGLESBufferCopyRead,
    kGLESBufferDispatchIndirect,
    kGLESBufferDrawIndirect,
    kGLESBufferUniform,
    kGLESBufferTransformFeedback,
    kGLESBufferShaderStorage,
    kGLESBufferAtomicCounter,
    kGLESBufferKindCount,
};
constexpr int32_t kGLESCachedBufferKinds = 6;

// Bits of the enable mask.
enum GLESEnabledCap : int32_t
{
    kGLESCapBlend = 0,
    kGLESCapCullFace,
    kGLESCapDebugOutput,
    kGLESCapDebugOutputSynchronous,
    kGLESCapDepthTest,
    kGLESCapDither,
    kGLESCapFramebufferSRGB,
    kGLESCapLineSmooth,
    kGLESCapMultisample,
    kGLESCapPolygonOffsetFill,
    kGLESCapPolygonOffsetLine,
    kGLESCapRasterizerDiscard,
    kGLESCapSampleAlphaToCoverage,
    kGLESCapScissorTest,
    kGLESCapStencilTest,
    kGLESCapTextureCubeMapSeamless,
    kGLESCapProgramPointSize,
    kGLESCapDepthClamp,
    kGLESEnabledCapCount,
};

enum GLESFramebufferRole : int32_t
{
    kGLESFramebufferDraw = 0,
    kGLESFramebufferRead = 1,
};

// Engine topologies: triangles, triangle strip, quads, lines, line strip, points.
enum GLESTopology : int32_t
{
    kGLESTopologyTriangles = 0,
    kGLESTopologyTriangleStrip,
    kGLESTopologyQuads,
    kGLESTopologyLines,
    kGLESTopologyLineStrip,
    kGLESTopologyPoints,
};

constexpr int32_t kGLESUniformBufferSlots = 64;
constexpr int32_t kGLESTransformFeedbackSlots = 4;
constexpr int32_t kGLESShaderStorageSlots = 24;
constexpr int32_t kGLESAtomicCounterSlots = 8;
constexpr int32_t kGLESVertexAttributes = 15;
constexpr int32_t kGLESTextureUnits = 32;
constexpr int32_t kGLESVertexFormatCount = 12;

// A stencil state translated to GL once, when the device makes it; the
// cache compares it by address.
struct GLESStencilState
{
    StencilStateDesc desc;
    uint16_t frontFunc = 0, frontFail = 0, frontDepthFail = 0, frontPass = 0;
    uint16_t backFunc = 0, backFail = 0, backDepthFail = 0, backPass = 0;
};
// Through the compare and stencil-operation tables.
GLESStencilState TranslateStencilState(const StencilStateDesc& desc);

// What the call layer reads of its device until the device owns it.
struct GLESDeviceRecord
{
    pthread_t ownerThread{};
    // Set when a real element-array bind may have changed the vertex input.
    bool vertexInputTouched = false;
    bool instancingEnabled = true;
};

// A vertex format's GL type with its integer and normalised bits.
struct GLESVertexFormatTranslation
{
    uint32_t type = 0;
    bool integer = false;
    bool normalized = false;
};

class ApiGLES
{
public:
    ApiGLES();
    ~ApiGLES();
    ApiGLES(const ApiGLES&) = delete;
    ApiGLES& operator=(const ApiGLES&) = delete;

    // Loads the entry points and builds the extension sets; the level the
    // capabilities allow is written back.
    void Init(int32_t& level);
    // Every GL state the caches track back to its default, caching off
    // during; `defaultFramebuffer` and `defaultVertexArray` are the
    // surfaces' (name 0 of the current context when none is given).
    void Reset(uint32_t defaultFramebuffer = 0, uint32_t defaultVertexArray = 0);
    GLESContextHandle GetCurrentContext() const { return m_CurrentContext; }
    // Refuses the dead marker.
    bool SetCurrentContext(GLESContextHandle context);
    // The context the platform has current now (0 without one).
    GLESContextHandle QueryPlatformContext() const;
    void SetCaching(bool on) { m_Caching = on; }

    // Queries.
    bool QueryExtension(const char* name) const;
    int32_t Get(uint32_t pname) const;
    // True when no error was pending; at most eleven are logged.
    bool CheckError(const char* context, const char* file, int32_t line) const;

    // State.
    void Enable(GLESEnabledCap cap);
    void Disable(GLESEnabledCap cap);
    bool IsEnabled(GLESEnabledCap cap) const { return (m_EnableMask >> cap) & 1u; }
    void SetCullMode(int32_t mode);
    void SetPolygonMode(bool wireframe);
    void EnableClipDistances(uint32_t mask);
    void SetStencilState(const GLESStencilState* state, int32_t ref);
    void SetPatchVertices(int32_t count);

    // Programs.
    uint32_t CreateShader(uint32_t stage, const char* source);
    // Attaches each stage that is not 0.
    uint32_t CreateProgram(uint32_t vertex, uint32_t hull, uint32_t domain, uint32_t geometry, uint32_t fragment);
    uint32_t CreateComputeProgram(uint32_t shader);
    void DetachShaders(uint32_t program, uint32_t vertex, uint32_t hull, uint32_t domain, uint32_t geometry, uint32_t fragment);
    bool CheckShader(uint32_t& shader);
    void DeleteShader(uint32_t& shader);
    void LinkProgram(uint32_t program);
    bool CheckProgram(uint32_t& program);
    void DeleteProgram(uint32_t& program);
    void UseProgram(uint32_t program, bool hasTessellation = false);
    uint32_t GetCurrentProgram() const { return m_Program; }

    // Framebuffers.
    GLESObjectPair CreateFramebuffer();
    void DeleteFramebuffer(GLESObjectPair& framebuffer);
    void BindFramebuffer(GLESFramebufferRole role, GLESObjectPair framebuffer);
    GLESObjectPair GetFramebufferBinding(GLESFramebufferRole role) const { return m_Framebuffers[role]; }
    // Red, green, blue, alpha, depth and stencil bits, then the samples and
    // sample buffers, then coverage samples and buffers (0 where not asked).
    struct FramebufferBits
    {
        int32_t values[10] = {};
    };
    FramebufferBits GetFramebufferBits() const;
    // The attachment's object type and name, asked with the framebuffer bound for drawing.
    void GetFramebufferAttachment(GLESObjectPair framebuffer, uint32_t attachment, int32_t& type, int32_t& name);
    struct BlitRect
    {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    // Mask: 0 colour, 1 depth, 2 stencil, 3 colour and depth. Read buffer:
    // 0 none, 1 unchanged, 2 back, 3 to 10 colour attachments 0 to 7. A
    // scaled multisampled source without scaled resolves goes through the
    // intermediate framebuffer. Every binding it changes is restored.
    void BlitFramebuffer(GLESObjectPair source, BlitRect sourceRect, int32_t readBuffer, GLESObjectPair destination,
                         GLESObjectPair intermediate, BlitRect destinationRect, int32_t mask);
    // Nothing when the context cannot blit framebuffers.
    void Blit(GLESObjectPair source, BlitRect sourceRect, GLESObjectPair destination, BlitRect destinationRect, int32_t mask);
    // A single buffer on desktop levels goes through glDrawBuffer.
    void DrawBuffers(int32_t count, const uint32_t* buffers);
    uint32_t CreateRenderbuffer(int32_t samples, uint32_t internalFormat, int32_t width, int32_t height);
    void DeleteRenderbuffer(uint32_t& renderbuffer);

    // Textures and samplers.
    uint32_t CreateTexture();
    void DeleteTexture(uint32_t& texture);
    // Binds name 0 in its place on every unit that has it; the active unit stays.
    void UnbindTextureFromUnits(uint32_t texture);
    // Inline: a bind that changes nothing costs no call.
    void BindTexture(int32_t unit, uint32_t texture, uint32_t target)
    {
        if (m_Caching && m_TextureNames[unit] == texture && m_TextureTargets[unit] == target)
            return;
        BindTextureChanged(unit, texture, target);
    }
    void ActivateTextureUnit(int32_t unit);
    void BindTextureOnActiveUnit(uint32_t texture, uint32_t target);
    uint32_t GetBoundTexture(int32_t unit) const { return m_TextureNames[unit]; }
    uint32_t GetBoundTextureTarget(int32_t unit) const { return m_TextureTargets[unit]; }
    // Swizzle channels: 0 red, 1 green, 2 blue, 3 alpha, 4 zero, 5 one.
    void TextureSwizzle(uint32_t target, int32_t r, int32_t g, int32_t b, int32_t a);
    // Binds the texture on the active unit for the call, then the unit's texture again.
    void GenerateMipmap(uint32_t texture, uint32_t target);
    // Copies every slice and mip (sizes halved per mip, at least 1; depth
    // too for 3D textures); nothing when the context cannot copy images.
    void CopyTextureImage(uint32_t source, uint32_t sourceTarget, uint32_t destination, uint32_t destinationTarget, int32_t width,
                          int32_t height, int32_t depth, int32_t slices, int32_t mipCount);
    // Sparse storage of a 2D texture: false, with the message, when the size
    // is not a whole number of the format's pages. The format's page size
    // is answered either way (-1 where the driver names none).
    bool SparseTextureStorage(uint32_t texture, uint32_t internalFormat, int32_t width, int32_t height, int32_t mipCount,
                              int32_t& pageWidth, int32_t& pageHeight);
    // Texture uploads (ApiGLESTextureData.cpp), on the texture bound to the active unit.
    // Immutable storage of the format (2D and cube targets take glTexStorage2D,
    // the others glTexStorage3D); answers the mip count allocated (the chain
    // is cut at 1 x 1), 0 when the context has no storage.
    // Multisample targets take `samples` (with multisample textures; one level).
    // Storage starts with point sampling and its levels as the mip limits.
    int32_t TextureStorage(uint32_t target, uint32_t format, int32_t mipCount, int32_t width, int32_t height, int32_t depth,
                           int32_t samples = 1);
    // Wrap and filter of the texture bound on the active unit. Filter 0
    // point, 1 bilinear, 2 trilinear (float formats without filtering take
    // point); wrap per axis 0 repeat, 1 clamp, 2 mirror. Nothing for multisample targets.
    void TextureSampler(uint32_t target, uint32_t format, int32_t filter, int32_t wrapU, int32_t wrapV, int32_t wrapW, bool mipmapped);
    // One level of one image: `target` a 2D or cube-face target, or a 3D or
    // array target with `layer` its first layer; `subImage` writes into
    // storage made before (glTex*SubImage*), else the level is (re)defined.
    // Compressed formats go through the compressed forms with `size` bytes.
    void UploadTextureLevel(uint32_t target, uint32_t format, int32_t level, int32_t x, int32_t y, int32_t layer, int32_t width,
                            int32_t height, int32_t depth, const void* data, size_t size, bool subImage);
    // One region of one level (`depth` layers or slices from the z offsets);
    // nothing when the context cannot copy images.
    void CopyTextureSubImage(uint32_t source, uint32_t sourceTarget, int32_t sourceLevel, int32_t sourceX, int32_t sourceY, int32_t sourceZ,
                             uint32_t destination, uint32_t destinationTarget, int32_t destinationLevel, int32_t destinationX,
                             int32_t destinationY, int32_t destinationZ, int32_t width, int32_t height, int32_t depth);
    void BindSampler(int32_t unit, uint32_t sampler);
    // The GL target of a texture made outside the engine, for a texture
    // dimension (2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array, 7 buffer).
    // The first query of a dimension with several candidate targets finds,
    // with test textures, a way of telling them apart that works here.
    uint32_t GetNativeTextureTarget(int32_t dimension, uint32_t texture);
    // Filter 0 point, 1 bilinear, 2 trilinear; wrap 0 repeat, 1 clamp,
    // 2 mirror, 3 mirror once.
    uint32_t CreateSampler(uint32_t target, int32_t filter, int32_t wrapU, int32_t wrapV, int32_t wrapW, int32_t anisoLevel,
                           bool sRGBDecodeOff);
    void DeleteSampler(uint32_t& sampler);

    // Buffers.
    uint32_t CreateBuffer(GLESBufferKind kind, ptrdiff_t size, const void* data, uint32_t usage);
    // Immutable storage of the size, written through a lasting coherent
    // mapping (GL_EXT_buffer_storage); the mapping, or null (with nothing made
    // and name 0) when there is none.
    void* CreatePersistentBuffer(GLESBufferKind kind, ptrdiff_t size, const void* data, uint32_t& name);
    void DeleteBuffer(uint32_t& buffer);
    // For uploads: where the caps want them on one kind, every kind but the
    // element array goes there. Answers the GL target the buffer went to.
    uint32_t BindBuffer(uint32_t buffer, GLESBufferKind kind);
    // On the kind's own target, for what GL reads from it (attributes, indirect arguments).
    uint32_t BindBufferOnKind(uint32_t buffer, GLESBufferKind kind);
    void BindElementArrayBuffer(uint32_t buffer);
    void BindUniformBuffer(int32_t index, uint32_t buffer);
    void BindUniformBufferRange(int32_t index, uint32_t buffer, ptrdiff_t offset, ptrdiff_t size);
    void BindShaderStorageBuffer(int32_t index, uint32_t buffer);
    void BindAtomicCounterBuffer(int32_t index, uint32_t buffer);
    uint32_t GetBoundBuffer(GLESBufferKind kind) const { return m_Buffers[kind]; }
    uint32_t GetBoundUniformBuffer(int32_t index) const { return m_UniformBuffers[index].name; }
    uint32_t GetBoundShaderStorageBuffer(int32_t index) const { return m_ShaderStorageBuffers[index]; }
    void BufferData(uint32_t buffer, GLESBufferKind kind, ptrdiff_t size, const void* data, uint32_t usage);
    void BufferSubData(uint32_t buffer, GLESBufferKind kind, ptrdiff_t offset, ptrdiff_t size, const void* data);
    // Null, with one error logged, when the driver cannot map the range.
    void* MapBuffer(uint32_t buffer, GLESBufferKind kind, ptrdiff_t offset, ptrdiff_t length, uint32_t access);
    void UnmapBuffer(uint32_t buffer, GLESBufferKind kind);
    void FlushMappedBuffer(uint32_t buffer, GLESBufferKind kind, ptrdiff_t offset, ptrdiff_t length);
    void CopyBufferSubData(uint32_t source, uint32_t destination, ptrdiff_t sourceOffset, ptrdiff_t destinationOffset,
                           ptrdiff_t size);
    // Zeroes the range; false when it could not be mapped (nothing written).
    bool ClearBuffer(uint32_t buffer, GLESBufferKind kind, ptrdiff_t offset, ptrdiff_t size);

    // Vertex input.
    GLESObjectPair CreateVertexArray();
    void BindVertexArray(GLESObjectPair vertexArray);
    // Binds the context's default first when it is bound; the pair becomes (-1, dead marker).
    void DeleteVertexArray(GLESObjectPair& vertexArray);
    bool IsVertexArray(GLESObjectPair vertexArray) const;
    void EnableVertexAttrib(int32_t index, uint32_t buffer, int32_t format, int32_t dimension, int32_t stride, uintptr_t offset);
    void DisableVertexAttrib(int32_t index);
    uint32_t GetEnabledAttributes() const { return m_EnabledAttributes; }

    // Work.
    void DrawArrays(GLESTopology topology, int32_t first, int32_t count, int32_t instances);
    void DrawElements(GLESTopology topology, uintptr_t offset, int32_t count, int32_t baseVertex, int32_t instances,
                      int32_t indexSize);
    // Bits are GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT and GL_STENCIL_BUFFER_BIT.
    void Clear(uint32_t bits, const float color[4], bool alphaOnly, float depth, int32_t stencil);
    // Counts the draws and blits that may have written a stencil buffer (a
    // draw with the stencil test on, or under a state this API did not set):
    // a stencil known to hold one value stays so while the count stands.
    uint64_t GetStencilWriteCount() const { return m_StencilWrites; }
    void NoteStencilWrite() { ++m_StencilWrites; }
    void DrawArraysIndirect(uint32_t buffer, GLESTopology topology, uintptr_t offset);
    void DrawElementsIndirect(uint32_t buffer, GLESTopology topology, uintptr_t offset, int32_t indexSize);
    void DispatchCompute(uint32_t x, uint32_t y, uint32_t z);
    void DispatchComputeIndirect(uint32_t buffer, uintptr_t offset);
    // 0 glFlush, 1 glFinish.
    void Submit(int32_t mode);

    // Debug names, when the context has them. Kinds: 0 buffer, 1 shader,
    // 2 program, 3 vertex array, 4 query, 5 program pipeline, 6 transform
    // feedback, 7 sampler, 8 texture, 9 renderbuffer, 10 framebuffer.
    void SetObjectLabel(int32_t kind, uint32_t name, const char* label);

    // Per texture dimension the GL targets its textures may have, the first the default (0 ends a list).
    static constexpr int32_t kTextureDimensionCount = 8;
    uint32_t textureTargets[kTextureDimensionCount][3] = {};

    GLEntryPoints gl;
    GLESDeviceRecord device;
    GLESVertexFormatTranslation vertexFormats[kGLESVertexFormatCount];
    // Filled by Init once the capabilities are known.
    TranslateGLES translate;
    GraphicsCaps* caps;
    GraphicsCapsGLES* capsGLES;

    // The instance initialised last.
    static ApiGLES* GetCurrent();

private:
    // Debug builds check that the operation runs where the device is owned:
    // the context moves between threads only by the device's hand-over.
    void CheckOwnerThread(const char* operation) const
    {
#ifndef NDEBUG
        ReportIfNotOwnerThread(operation);
#else
        (void)operation;
#endif
    }
    static void ReportIfNotOwnerThread(const char* operation);

    void LoadQueryEntryPoints();
    void LoadEntryPoints(int32_t level);
    void CollectExtensionStrings();
    // Adds the MSAA usage bits to the render formats.
    void SetupMultisampleUsage();
    bool CanSkip(bool cached) const { return m_Caching && cached; }
    uint32_t ContextName(GLESObjectPair pair) const;
    void SetCap(GLESEnabledCap cap, bool on);
    void BindTextureChanged(int32_t unit, uint32_t texture, uint32_t target);

    using TargetQuery = uint32_t (ApiGLES::*)(int32_t dimension, uint32_t texture);
    uint32_t ResolveTextureTarget(int32_t dimension, uint32_t texture);
    uint32_t QueryTextureTargetDefault(int32_t dimension, uint32_t texture);
    uint32_t QueryTextureTargetByParameter(int32_t dimension, uint32_t texture);
    uint32_t QueryTextureTargetByBinding(int32_t dimension, uint32_t texture);
    uint32_t QueryTextureTargetByAttachment(int32_t dimension, uint32_t texture);
    void FillDefaultTextureTargets();
    void ResetElementArrayRebind();
    TargetQuery m_TargetQueries[kTextureDimensionCount];
    GLESObjectPair m_ScratchFramebuffer;

    using GetCurrentContextFn = void* (*)();
    GetCurrentContextFn m_GetPlatformContext = nullptr;

    uint32_t m_Program = 0;
    bool m_ProgramHasTessellation = false;
    GLESObjectPair m_Framebuffers[2];
    uint32_t m_Buffers[kGLESCachedBufferKinds];
    struct UniformSlot
    {
        uint32_t name = kGLESNoName;
        int64_t offset = 0;
        int64_t size = 0;
    };
    UniformSlot m_UniformBuffers[kGLESUniformBufferSlots];
    uint32_t m_TransformFeedbackBuffers[kGLESTransformFeedbackSlots];
    uint32_t m_ShaderStorageBuffers[kGLESShaderStorageSlots];
    uint32_t m_AtomicCounterBuffers[kGLESAtomicCounterSlots];
    GLESObjectPair m_VertexArray;
    GLESObjectPair m_DefaultVertexArray;
    struct AttributeRecord
    {
        uint32_t buffer = 0;
        int16_t format = -1;
        int16_t dimension = 0;
        int32_t stride = 0;
        uintptr_t offset = 0;
    };
    AttributeRecord m_Attributes[kGLESVertexAttributes];
    uint32_t m_EnabledAttributes = 0;
    int32_t m_CullMode = -1;
    int32_t m_PatchVertices = -1;
    const GLESStencilState* m_StencilState = nullptr;
    int32_t m_StencilRef = -1;
    uint64_t m_StencilWrites = 0;
    void CountStencilWrite()
    {
        if (!m_StencilState || m_StencilState->desc.stencilEnable)
            ++m_StencilWrites;
    }
    int32_t m_PolygonWireframe = -1;
    uint32_t m_ClipDistances = 0;
    uint32_t m_EnableMask = 0;
    int32_t m_ActiveUnit = -1;
    uint32_t m_TextureNames[kGLESTextureUnits];
    uint32_t m_TextureTargets[kGLESTextureUnits];
    uint32_t m_Samplers[kGLESTextureUnits];
    GLESContextHandle m_CurrentContext = kGLESDeadContext;
    // The API that was current before this one: current again when this one
    // goes (a device made and dropped meanwhile, such as a program check).
    ApiGLES* m_PreviousCurrent = nullptr;
    bool m_Caching = false;
};
