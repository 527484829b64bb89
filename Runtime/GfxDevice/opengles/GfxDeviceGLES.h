#pragma once
// The OpenGL ES (and desktop GL core) graphics device. Made by
// CreateGfxDeviceGLES and initialised for a context level, it drives GL only
// through its ApiGLES, with one frame buffer manager per GL context. It also
// serves the platform layer: render surfaces over GL texture or renderbuffer
// names, the framebuffers that draw them, the back buffer, the framebuffer
// bindings and texture units the platform layer binds, the current context
// and the back-buffer blitter. An initialised device hands those to the
// frame buffer manager and the call layer of the context; the record the
// platform layer drives alone (no device yet) keeps them itself and calls
// GL directly.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/extensions/ISinglePassStereoImpl.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/MemoryBarriersGLES.h"
#include "Runtime/Utilities/dynamic_array.h"

class ComputeBuffersGLES;
class ConstantBuffersGLES;
class GlslGpuProgramGLES;
class VertexDeclarationCacheGLES;
class VertexDeclarationGLES;
class FrameBufferGLES;
struct BufferGLES;
struct ContextMapGLES;
struct ContextRecordGLES;
struct ComputeCounterPair;
struct ComputeShaderParam;
struct GLESRenderStateCache;
struct GLESTexture;

// A surface over a GL texture (colour) or renderbuffer name.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    uint32_t textureName = 0;
    uint32_t renderbufferName = 0;
    uint32_t internalFormat = 0;
    RenderSurfaceDesc desc;
    // Storage the device makes (RenderSurfacesGLES.cpp): aliases share it
    // through the counter; all fields are zero in a fresh surface record.
    int32_t* sharedReferences = nullptr;
    uint32_t graphicsFormat = 0;
    uint32_t stencilRenderbufferName = 0;
};

// Framebuffer binding targets of the state cache.
constexpr int32_t kGLESDrawFramebuffer = 0;
constexpr int32_t kGLESReadFramebuffer = 1;
constexpr int32_t kGLESTextureUnitCount = 16;
constexpr int32_t kGLESRandomWriteTargets = 8;

// A framebuffer of the application shell and the surfaces it draws.
struct GLESFramebufferRegistration
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    uint32_t framebuffer = 0;
    void* context = nullptr;
};

// A native plug-in's texture update (48 bytes, handed over whole): the
// device fills the texture's description, the plug-in the data pointer.
struct GLESPluginTextureUpdate
{
    // 0 the first parameter version (events 7 and 8), 1 the second (9 and 10).
    uint32_t version = 0;
    uint32_t textureID = 0;
    void* userData = nullptr;
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    void* data = nullptr;
    uint64_t reserved = 0;
};

// Render-target flag: bind again even when equal to the current set.
constexpr uint32_t kGLESRenderTargetForceBind = 0x10;

// Draws a texture into the bound target when the picture is copied to the screen.
// The record a blit texture's id names: the GL texture it reads and its size.
struct GLESBlitTexture
{
    uint32_t textureName = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct GLESBackbufferBlitter
{
    bool configured = false;
    bool preserveAlpha = false;
    bool srgbWrite = false;
    uint32_t blitCount = 0;
    TextureID lastTexture = 0;
};

class GfxDeviceGLES : public GfxThreadableDevice, public ISinglePassStereoImpl
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;
    GfxDeviceGLES(const GfxDeviceGLES&) = delete;
    GfxDeviceGLES& operator=(const GfxDeviceGLES&) = delete;

    // Creation, frames, context and plug-in hooks (GfxDeviceGLESCreate.cpp).
    // False when the context cannot be made; the level may be lowered to
    // what the context offers.
    bool Init(int32_t level);
    bool IsInitialized() const { return m_Initialized; }
    int32_t GetContextLevel() const { return m_ContextLevel; }
    ApiGLES& GetApi() { return m_Api; }
    DeviceStateGLES& GetDeviceState() { return m_State; }
    void InvalidateState() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    bool IsRendererReady() override { return m_Initialized; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    // glFlush; FinishRendering waits with glFinish.
    void FlushCommands() override;
    void FinishRendering() override;
    void AcquireContext() override;
    void ReleaseContext() override;

    // GPU fences over the buffer pool's frame counters (GfxDeviceGLESFences.cpp):
    // a fence is stamped with the frame being submitted and has passed once
    // the GPU completed that frame, or when its stamp lies beyond the frame
    // being submitted (a stamp of another context). One queue: waits,
    // releases and queue switches do nothing.
    void InsertGPUFence(GPUFence* fence, int32_t first, int32_t second) override;
    bool HasGPUFencePassed(uint32_t fenceValue) override;

    // Render states (GfxDeviceGLESRenderStates.cpp).
    const CachedBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    const CachedDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    const CachedStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    const CachedRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    void SetBlendState(const CachedBlendState* state) override;
    void SetRasterState(const CachedRasterState* state) override;
    void SetDepthState(const CachedDepthState* state) override;
    void SetStencilState(const CachedStencilState* state, int32_t stencilRef) override;
    void SetSRGBWrite(bool enabled) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enabled) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() override { return m_Wireframe; }
    void SetOddNegativeScale(bool odd) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_Scissor; }
    void BlendBarrier() override;

    // Textures and surfaces (GfxDeviceGLESTextures.cpp, GfxDeviceGLESSurfaces.cpp).
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params) override;
    size_t GetRenderSurfaceStructSize(bool colorSurface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, GraphicsFormat format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t width, int32_t height,
                         GraphicsFormat format, int32_t mipCount, uint32_t flags) override;
    void UploadTextureSubData2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t x, int32_t y,
                                int32_t width, int32_t height, GraphicsFormat format, int32_t mip) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, GraphicsFormat format,
                           int32_t mipCount, uint32_t flags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t depth,
                         GraphicsFormat format, int32_t mipCount, uint32_t flags) override;

    // Render targets, clears and resolves (GfxDeviceGLESTargets.cpp) through
    // the frame buffer manager of the current context.
    void Clear(uint32_t clearFlags, const ColorRGBAf* color, float depth, int32_t stencil) override;
    // Clears what is asked whatever the current write masks.
    void ClearWithStateOverride(bool color, bool depth, bool stencil, const ColorRGBAf& colorValue, float depthValue, int32_t stencilValue);
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    // The set last given (bound before the next draw).
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override;
    int32_t GetActiveRenderTargetCount() override;
    void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    void SetBackBufferActive() override;
    void ResolveColorSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst) override;
    void ResolveDepthSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst) override;
    void BlitDepthSurface(RenderSurfaceBase* src, int32_t srcSlice, const RectInt& srcRect, RenderSurfaceBase* dst, int32_t dstSlice,
                          const RectInt& dstRect) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID sourceTexture) override;
    // A surface with colour storage larger than 1 x 1 gets a texture id when it has none.
    void PrepareRenderSurfaceTextureID(RenderSurfaceBase* surface) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    // params: a GLESPluginTextureUpdate.
    void IssuePluginCustomTextureUpdate(GfxTextureUpdateCallback callback, const void* params) override;
    // Draws to the back buffer's left (false) or right buffer.
    void SetStereoDrawBuffer(bool rightEye);
    void InvalidateFrameBufferAttachments();
    // After a context change: the context's record becomes current and its
    // back buffer is read again.
    void RefreshDefaultFramebuffer();
    // The frame buffer manager of the current context; null before Init.
    FrameBufferGLES* GetFrameBuffer() const;
    ContextMapGLES& GetContexts() { return *m_Contexts; }
    // Mips of rendered textures, generated when rendering moves on.
    void QueueMipGeneration(RenderSurfaceGLES& surface);
    void ForgetMipGeneration(const RenderSurfaceGLES& surface);
    void GenerateMipsForPendingSurfaces();

    // Read-back and grabs (GfxDeviceGLESReadback.cpp).
    // The image must hold the rectangle at the destination offset.
    bool ReadPixels(ImageReference& dst, int32_t left, int32_t bottom, int32_t width, int32_t height, int32_t destX,
                    int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;
    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) override;

    // Buffers (GfxDeviceGLESBuffers.cpp). Mapped writes need buffer mapping;
    // without it they go through a CPU copy of the buffer.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UpdateBufferData(GfxBuffer* buffer, const void* data, size_t offset, size_t size) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;

    // GLSL programs, their values and the constant buffers (GfxDeviceGLESPrograms.cpp).
    bool SupportsGpuProgramType(int32_t programType) const override;
    // Every stored OpenGL ES type gives a GLSL program.
    GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramCreateArgs* args) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* values) override;
    void SetInstanceProperties(const ShaderPropertySheet& sheet) override;
    bool IsShaderActive(ShaderType stage) override;
    void DestroyGpuProgramParameters(GpuProgramParameters* params) override;
    void UpdateConstantBuffer(uint64_t key, const void* data, size_t size) override;
    void RemapConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, uint32_t instanceCount) override;
    void SetStereoConstantBuffers(uint32_t leftEyeName, uint32_t rightEyeName, uint32_t name, uint32_t size) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    // The index of the key's constant buffer, made (zeros, or the data) when new.
    int32_t CreateConstantBuffer(uint64_t key, const void* data, uint32_t size);
    ConstantBuffersGLES& GetConstantBuffers();
    // The program the next draw uses; null without one.
    GlslGpuProgramGLES* GetDrawProgram() const { return m_DrawProgram; }
    uint32_t GetParameterStamp() const { return m_ParameterStamp; }

    // Draws (GfxDeviceGLESDraw.cpp): nothing without a vertex declaration or
    // an argument buffer.
    void BeforeDrawCall() override;
    void FinishStereoDrawCall() override;
    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, int32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                             int32_t streamCount, VertexDeclaration* declaration, GfxPrimitiveType topology, uint32_t argsBufferId,
                             uint32_t argsOffset) override;
    void DrawInstancedData(const GfxInstancedDrawData& data) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* args, uint32_t argsOffset) override;
    void DrawNullGeometryIndexed(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                 int32_t firstIndex) override;
    void DrawNullGeometryIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, uint32_t argsBufferId,
                                         uint32_t argsOffset) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;

    // Single-pass stereo (GfxDeviceGLESDraw.cpp).
    void StereoSetViewport(const RectInt& rect) override;
    void StereoSetScissorEnabled() override;
    void StereoSetScissorRect(const RectInt& rect) override;
    void StereoSetEyeConstants(int32_t eye, uint32_t flags) override;
    void StereoCreateConstantBuffer(int32_t slot, uint32_t name, uint32_t size, const void* data) override;
    void StereoSetConstantBufferBlock(int32_t slot, const void* data) override;
    void StereoSetConstantBufferMatrix(int32_t slot, uint32_t offset, const void* matrix) override;
    void StereoSetConstantBufferVector(int32_t slot, uint32_t offset, const void* vector) override;
    void StereoDrawSetup(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
                         const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration, bool doubleInstances) override;

    // Makes a surface (previous null) or updates the previous one over the names.
    RenderSurfaceGLES* CreateRenderSurface(RenderSurfaceGLES* previous, bool color, uint32_t textureName, uint32_t renderbufferName,
                                           uint32_t internalFormat, const RenderSurfaceDesc& desc);
    // A surface without storage of the description's size.
    RenderSurfaceGLES* CreateDummySurface(bool color, const RenderSurfaceDesc& desc);
    void DestroyRenderSurface(RenderSurfaceBase* surface);
    // The engine's handle form stays callable beside the record's own.
    using GfxDevice::DestroyRenderSurface;

    // The application shell's entries (GfxDeviceGLESShellSurfaces.cpp).
    // The pair draws through the framebuffer in the context (a second call for
    // the same colour surface replaces its registration).
    void RegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer, void* context);
    // Null when the colour surface was never registered.
    const GLESFramebufferRegistration* FindFramebuffer(const RenderSurfaceBase* color) const;
    // The pair becomes the default framebuffer's surfaces.
    void SetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    // The shell's pair as it gave it.
    RenderSurfaceBase* GetBackBufferColor() const { return m_ShellBackBufferColor; }
    RenderSurfaceBase* GetBackBufferDepth() const { return m_ShellBackBufferDepth; }

    // 2 or 3: the client version of the contexts (OpenGL ES 2 binds one
    // framebuffer for drawing and reading).
    void SetContextAPI(int32_t api) { m_ContextAPI = api; }
    int32_t GetContextAPI() const { return m_ContextAPI; }
    // Target 0 draws, 1 reads; false when the cache already had the binding.
    bool BindFramebuffer(int32_t target, uint32_t framebuffer, void* context);
    uint32_t GetBoundFramebuffer(int32_t target) const;
    // Another context's framebuffer bindings are not known to the cache.
    void SetCurrentContext(void* context);
    void* GetCurrentContext() const { return m_CurrentContext; }

    // The texture units' bound names; a deleted name is unbound from all.
    void BindTexture(int32_t unit, uint32_t textureName);
    uint32_t GetBoundTexture(int32_t unit) const;
    void TextureDeleted(uint32_t textureName);

    // The driver's extension string (empty until a context exists) builds the
    // process's extension sets.
    void SetExtensionString(const char* extensions);
    // False with the command-line option "no-extensions"; else whether the
    // extension sets hold the name (names the sets do not know are absent).
    bool HasExtension(const char* name) const;

    // Waits for all submitted GL work.
    void Finish() { ++m_FinishCount; }
    uint32_t GetFinishCount() const { return m_FinishCount; }
    // Frames handed to the shell's present so far.
    uint64_t GetPresentedFrameCount() const { return m_PresentedFrames; }

    void ConfigureBackbufferBlitter(bool preserveAlpha, bool srgbWrite);
    // Also deletes the blit's GL objects in the current context.
    void ReleaseBackbufferBlitter();
    // Draws the texture (a GLESBlitTexture's id) over the bound draw target
    // of the size. An initialised device draws with its blit program (alpha
    // and sRGB conversion as configured); the record the platform layer
    // drives alone blits with glBlitFramebuffer on OpenGL ES 3 and draws one
    // textured quad on 2.
    void BlitToBoundTarget(TextureID texture, int32_t targetWidth, int32_t targetHeight);
    // Clears the colour surface's framebuffer to opaque black.
    void ClearToBlack(const RenderSurfaceBase* color);
    const GLESBackbufferBlitter& GetBackbufferBlitter() const { return m_Blitter; }
    GLESBackbufferBlitter& GetBackbufferBlitter() { return m_Blitter; }

    // Textures (GfxDeviceGLESTextures.cpp; the binds, uploads and deletion above live there too).
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t slices,
                              GraphicsFormat format, int32_t mipCount, uint32_t flags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, int32_t cubes, GraphicsFormat format,
                                int32_t mipCount, uint32_t flags) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension) override;
    // Forgets the id; the caller's GL texture stays.
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void CopyTexture(TextureID src, TextureID dst) override;
    void CopyTextureElement(TextureID src, int32_t srcElement, int32_t srcMip, TextureID dst, int32_t dstElement, int32_t dstMip) override;
    void CopyTextureRegion(TextureID src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY, int32_t width, int32_t height,
                           TextureID dst, int32_t dstElement, int32_t dstMip, int32_t dstX, int32_t dstY) override;
    // The mip chain of the surface's texture, from its top level; nothing
    // for a surface without a texture.
    void GenerateMips(RenderSurfaceHandle surface) override;
    // Labels the GL texture for GL debuggers (with debug labels only).
    void SetTextureName(TextureID texture, const char* name) override;
    // A partially resident 2D texture where the context has sparse textures
    // and the format can be one; 1 x 1 tiles (and no texture) where not.
    void CreateSparseTexture(TextureID texture, int32_t width, int32_t height, GraphicsFormat format, int32_t mipCount, int32_t& tileWidth,
                             int32_t& tileHeight) override;
    // Commits and fills one tile of a sparse texture, or releases it (no
    // data); nothing for a texture that is not sparse.
    void UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const void* data, size_t dataSize) override;

    // Compute, random-write targets and memory barriers (GfxDeviceGLESCompute.cpp).
    // Everything answers null, 0 or nothing without compute support.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    // The same with the name a link failure is reported with.
    ComputeProgramHandle CreateComputeProgram(const char* source, size_t size, const char* name);
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program) override;
    // The thread-group size of a resolved program; null before.
    const uint32_t* GetComputeThreadGroupSize(ComputeProgramHandle program) const;
    // The loose uniform at the location, as the program declares it.
    void SetComputeUniform(ComputeProgramHandle program, uint32_t location, size_t size, const void* data) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeShaderParam& uniform, size_t size, const void* data);
    // Handles are the buffers' compute ids.
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, void** handles) override;
    void DestroyComputeConstantBuffers(int32_t count, void** handles) override;
    // data: the dispatch's ComputeConstantBufferUpdate.
    void UpdateComputeConstantBuffers(int32_t count, void** handles, const void* data) override;
    // resources: the kernel's ComputeShaderKernelState.
    void UpdateComputeResources(ComputeProgramHandle program, const void* resources) override;
    void DispatchComputeProgram(ComputeProgramHandle program, int32_t x, int32_t y, int32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, uint32_t argsBufferId, uint32_t argsOffset) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, int32_t bufferId) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() override { return m_RandomWriteHighest != -1; }
    TextureID GetRandomWriteTargetTexture(int32_t index) const { return m_RandomWriteTextures[index]; }
    int32_t GetRandomWriteTargetBuffer(int32_t index) const { return m_RandomWriteBuffers[index]; }
    // Reads and writes outside the buffer are refused with one error.
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* dest, size_t size, size_t offset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* src, GfxBuffer* dst, uint32_t dstOffset) override;
    void CopyBuffer(GfxBuffer* src, GfxBuffer* dst) override;
    const MemoryBarriersGLES& GetMemoryBarriers() const { return m_Barriers; }
    // Before the CPU writes a texture: what shaders wrote into it lands first.
    void BeforeTextureUpdate(const GLESTexture& texture);
    // Before a use through the barrier bits: issued at once when a shader wrote the texture since.
    void BeforeTextureUse(const GLESTexture& texture, uint32_t barrierBits);

private:
    // Render targets (GfxDeviceGLESTargets.cpp). Before every draw: binds the
    // render target set last and sends its viewport and scissor, carrying out
    // its load actions.
    void PrepareRenderTargetForDraw();
    // The registrations of the record's context handed to its frame buffer manager.
    void RegisterShellFramebuffers(ContextRecordGLES& record);
    ContextMapGLES* m_Contexts = nullptr;
    dynamic_array<RenderSurfaceGLES*> m_PendingMipSurfaces{kMemGfxDevice};

    // Programs and draws.
    void ReleaseProgramState();
    // The values of a stage stream written from the stored parameters.
    void ApplyGpuProgramParameters(GlslGpuProgramGLES& program, const GpuProgramParameters& stored, const uint8_t* values);
    void UploadBuiltinMatrices(GlslGpuProgramGLES& program);
    void BindRandomWriteTargets();
    // Everything a draw prepares; the barriers of the mask go out last.
    void PrepareDraw(uint32_t barrierMask);
    void DrawPrimitives(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
                        const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration, bool doubleInstances);
    void BindVertexInput(VertexDeclaration* declaration, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
                         int32_t baseVertex);
    ConstantBuffersGLES* m_ConstantBuffers = nullptr;
    VertexDeclarationCacheGLES* m_VertexDeclarations = nullptr;
    GlslGpuProgramGLES* m_DrawProgram = nullptr;
    // 1 before the first values; every application of values takes the next.
    uint32_t m_ParameterStamp = 1;
    // The instances the following draws' instancing arrays hold (0: the program's own size).
    int32_t m_InstancingArraySize = 0;
    // The matrices to be sent to the draw program.
    static constexpr uint32_t kChangedWorld = 0x1;
    static constexpr uint32_t kChangedCamera = 0x2;
    uint32_t m_ChangedMatrices = kChangedWorld | kChangedCamera;
    int32_t m_StereoConstantBuffers[2] = {-1, -1};
    bool m_WarnedGeometryTopology = false;

    // Compute.
    bool HasCompute() const;
    ComputeBuffersGLES& GetComputeBuffers();
    void ReleaseComputeBuffers();
    BufferGLES* FindComputeBuffer(uint32_t id) const;
    void ForgetComputeBuffer(BufferGLES& buffer);
    // Issues the pending barriers of the mask; what the coming work writes
    // is then written in the epoch it runs in.
    void ApplyMemoryBarriers(uint32_t issueMask);
    void SetRandomWriteTarget(int32_t index, TextureID texture, int32_t bufferId);
    void BindImageTexture(TextureID texture, int32_t unit, int32_t level);
    // Storage binding, or a texture-buffer view by the binding's top bits.
    void BindComputeBuffer(uint32_t id, int32_t binding, const ComputeCounterPair& counter, bool write);
    TextureID TextureBufferView(BufferGLES& buffer);
    void ClaimCounterSlot(BufferGLES& buffer, const ComputeCounterPair& counter);
    struct PendingWrite
    {
        enum Kind : uint8_t
        {
            kTexture,
            kContents,
            kCounter,
        };
        uint32_t id;
        Kind kind;
    };
    ComputeBuffersGLES* m_ComputeBuffers = nullptr;
    MemoryBarriersGLES m_Barriers;
    dynamic_array<PendingWrite> m_PendingWrites{kMemGfxDevice};
    int32_t m_RandomWriteHighest = -1;
    TextureID m_RandomWriteTextures[kGLESRandomWriteTargets] = {};
    int32_t m_RandomWriteBuffers[kGLESRandomWriteTargets] = {};

    // Creation, frames and render states.
    void ApplyDefaultState();
    void ApplyRasterState(const struct GLESRasterObject* state);
    void ApplyBlendState(const struct GLESBlendObject* state);
    void SendFrontFace();
    void UpdateSRGBWrite();
    ApiGLES m_Api;
    DeviceStateGLES m_State;
    GLESRenderStateCache* m_RenderStates = nullptr;
    int32_t m_ContextLevel = 0;
    bool m_Initialized = false;
    bool m_FlushedBeforeUpload = false;
    bool m_Wireframe = false;
    bool m_OddNegativeScale = false;
    bool m_SRGBWriteRequested = false;
    bool m_SRGBWriteEnabled = false;
    int32_t m_SRGBRenderTargetCount = 0;
    bool m_ScissorEnabled = false;
    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_Scissor{0, 0, 0, 0};

    dynamic_array<GLESFramebufferRegistration> m_Framebuffers;
    RenderSurfaceBase* m_ShellBackBufferColor = nullptr;
    RenderSurfaceBase* m_ShellBackBufferDepth = nullptr;
    uint32_t m_BoundFramebuffer[2] = {};
    uint32_t m_BoundTextures[kGLESTextureUnitCount] = {};
    void* m_CurrentContext = nullptr;
    uint32_t m_FinishCount = 0;
    uint64_t m_PresentedFrames = 0;
    GLESBackbufferBlitter m_Blitter;
    int32_t m_ContextAPI = 3;
    // The blit's read framebuffer (OpenGL ES 3) and quad program (2), made on first use.
    uint32_t m_BlitFramebuffer = 0;
    uint32_t m_BlitProgram = 0;
    BlitProgramGLES m_BackbufferBlit;
};

// The initialised device when one lives, else the process's device record
// that the platform layer drives (made on first use).
GfxDeviceGLES& GetGfxDeviceGLES();
// The device Init made and has not destroyed; null without one.
GfxDeviceGLES* GetInitializedGfxDeviceGLES();
void ResetGfxDeviceGLESForTests();
