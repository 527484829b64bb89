#pragma once
// The null device (renderer 4): the device of a player without a rendering
// API and of every graphics test. It draws nothing but keeps what a back end
// would: deduplicated state objects, surface records, buffers in CPU memory,
// texture records in the texture-id map, bound programs; read-backs give
// zero pixels. It logs each operation that changes state or draws
// (GfxDeviceNullLog.h) and hashes every frame's lines while they are read.
// Tests can make the n-th creation of an object kind fail and switch the
// device's validity.
#include <atomic>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNullLog.h"
#include "Runtime/GfxDevice/null/GfxNullContextRule.h"

enum class GfxNullObjectKind : uint8_t
{
    kStateObject,
    kSurface,
    kBuffer,
    kProgram,
    kCount,
};

// The null device's state objects: the description and a creation ordinal.
template <class Cached>
struct GfxNullState : Cached
{
    uint32_t ordinal = 0;
};

class GfxDeviceNull : public GfxThreadableDevice
{
public:
    // A null device may stand for another renderer (compute variants choose by it).
    explicit GfxDeviceNull(int32_t renderer = kGfxRendererNull);
    ~GfxDeviceNull() override;

    // Operations of the slot table the null device gives behaviour to.
    void InvalidateState() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    void Clear(uint32_t clearFlags, const ColorRGBAf* color, float depth, int32_t stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    const CachedBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    const CachedDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    const CachedStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    const CachedRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    void SetBlendState(const CachedBlendState* state) override;
    void SetRasterState(const CachedRasterState* state) override;
    void SetDepthState(const CachedDepthState* state) override;
    void SetStencilState(const CachedStencilState* state, int32_t stencilRef) override;
    void SetStencilRef(int32_t ref) override;
    void SetSRGBWrite(bool enabled) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enabled) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() override { return m_Wireframe; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void SetOddNegativeScale(bool odd) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_Scissor; }
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params) override;
    void SetInstanceProperties(const ShaderPropertySheet& sheet) override;
    // A stub program of any recognised type, with the args' vertex inputs.
    GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramCreateArgs* args) override;
    bool IsShaderActive(ShaderType stage) override;
    void DestroyGpuProgramParameters(GpuProgramParameters* params) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UpdateBufferData(GfxBuffer* buffer, const void* data, size_t offset, size_t size) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                     int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, int32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                             int32_t streamCount, VertexDeclaration* declaration, GfxPrimitiveType topology, uint32_t argsBufferId,
                             uint32_t argsOffset) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* args, uint32_t argsOffset) override;
    void DrawNullGeometryIndexed(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                 int32_t firstIndex) override;
    void DrawNullGeometryIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, uint32_t argsBufferId,
                                         uint32_t argsOffset) override;
    // Compute (GfxDeviceNullCompute.cpp): programs are records that answer
    // for any code but none, constant buffers get ids, and every call with
    // what it binds is logged.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program) override;
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, void** handles) override;
    void DestroyComputeConstantBuffers(int32_t count, void** handles) override;
    void SetComputeUniform(ComputeProgramHandle program, uint32_t offset, size_t size, const void* data) override;
    // data: the dispatch's ComputeConstantBufferUpdate.
    void UpdateComputeConstantBuffers(int32_t count, void** handles, const void* data) override;
    // resources: the kernel's ComputeShaderKernelState.
    void UpdateComputeResources(ComputeProgramHandle program, const void* resources) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, int32_t x, int32_t y, int32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, uint32_t argsBufferId, uint32_t argsOffset) override;
    void SetStereoActiveEyeMask(int32_t mask) override;
    void SetSinglePassStereo(int32_t mode) override;
    void SetSamplers(ShaderType stage, int32_t count, const uint64_t* entries) override;
    void UpdateConstantBuffer(uint64_t key, const void* data, size_t size) override;
    void SetStereoConstantBuffers(uint32_t leftEyeName, uint32_t rightEyeName, uint32_t name, uint32_t size) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, int32_t bufferId) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() override { return m_RandomWriteTargets != 0; }
    // Out-of-range offsets and sizes are logged and ignored.
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* dest, size_t size, size_t offset) override;
    // The hidden counter is kept with the buffer; a copy writes its 4 bytes
    // when they fit the destination.
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* src, GfxBuffer* dst, uint32_t dstOffset) override;
    void CopyTexture(TextureID src, TextureID dst) override;
    void CopyTextureElement(TextureID src, int32_t srcElement, int32_t srcMip, TextureID dst, int32_t dstElement, int32_t dstMip) override;
    void CopyTextureRegion(TextureID src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY, int32_t width, int32_t height,
                           TextureID dst, int32_t dstElement, int32_t dstMip, int32_t dstX, int32_t dstY) override;
    void GenerateMips(RenderSurfaceHandle surface) override;
    void SyncPendingJobs() override;
    void ResolveColorSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst) override;
    void ResolveDepthSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst) override;
    void BlitDepthSurface(RenderSurfaceBase* src, int32_t srcSlice, const RectInt& srcRect, RenderSurfaceBase* dst, int32_t dstSlice,
                          const RectInt& dstRect) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override;
    int32_t GetActiveRenderTargetCount() override;
    size_t GetRenderSurfaceStructSize(bool colorSurface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, GraphicsFormat format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t width, int32_t height,
                         GraphicsFormat format, int32_t mipCount, uint32_t flags) override;
    void UploadTextureSubData2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t x, int32_t y,
                                int32_t width, int32_t height, GraphicsFormat format, int32_t mip) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, GraphicsFormat format,
                           int32_t mipCount, uint32_t flags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t depth,
                         GraphicsFormat format, int32_t mipCount, uint32_t flags) override;
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t slices,
                              GraphicsFormat format, int32_t mipCount, uint32_t flags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, int32_t cubes, GraphicsFormat format,
                                int32_t mipCount, uint32_t flags) override;
    bool IsRendererReady() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    // Recorded, then presented as PresentFrame does.
    void PresentFrameWithInterval(int32_t interval) override;
    // Recorded; the null device's back buffer never changes.
    bool RecreateBackBuffer(int32_t displayIndex) override;
    bool IsValidState() override { return m_Valid; }
    bool HandleInvalidState() override;
    void FinishRendering() override;
    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool ReadPixels(ImageReference& dst, int32_t left, int32_t bottom, int32_t width, int32_t height, int32_t destX,
                    int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;
    void BeforeDrawCall() override {}
    void ResetFrameStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void InsertCustomMarkerCallback(GfxPluginEventFunction callback, uint64_t value) override;
    // GPU fences and queues (GfxDeviceNullFences.cpp): one queue, whose
    // switches are logged; a fence is stamped with the number of the frame
    // being submitted (1 up, moved on by each present) and has passed once
    // the GPU's last completed number reaches it. That number is as high as
    // it goes (everything passed) until a test sets it.
    void SetCommandBufferExecutionMode(int32_t mode) override;
    void InsertGPUFence(GPUFence* fence, int32_t first, int32_t second) override;
    void WaitOnGPUFence(GPUFence* fence, int32_t stage) override;
    bool HasGPUFencePassed(uint32_t fenceValue) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* values) override;
    // The null device's buffers are CPU memory: the thread-safe writes are the plain ones.
    void* BeginBufferWriteThreadSafe(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWriteThreadSafe(GfxBuffer* buffer, size_t bytesWritten) override;

    // Engine-side operations.
    void SetColorSpaceLinear(bool linear) override;
    // 1 (present now) unless a test chose another decision.
    int32_t GetPresentDecision() override { return m_PresentDecision; }
    void SetActiveDisplay(int32_t displayIndex) override;
    void SetStereoActiveEye(int32_t eye) override;
    // Records the point, then does the base's work (the null device presents in PresentFrame).
    int32_t FlushPresentIfTiming(int32_t timing) override;
    void SetBackBufferActive() override;
    // Keep the one-thread context rule (GfxNullContextRule.h); not logged as calls.
    void AcquireContext() override { m_Context.Acquire(); }
    void ReleaseContext() override { m_Context.Release(); }
    // Counted, not logged: fence n is the n-th inserted, and every fence has passed.
    uint32_t InsertCPUFence() override { return m_CPUFencesInserted.fetch_add(1, std::memory_order_relaxed) + 1; }
    void WaitOnCPUFence(uint32_t fence) override { m_LastWaitedCPUFence.store(fence, std::memory_order_relaxed); }
    uint32_t GetInsertedCPUFenceCount() const { return m_CPUFencesInserted.load(std::memory_order_relaxed); }
    uint32_t GetLastWaitedCPUFence() const { return m_LastWaitedCPUFence.load(std::memory_order_relaxed); }

    // Immediate mode: logged, then drawn by the base (DrawImmediate.h); a
    // vertex line carries the attributes it was emitted with.
    void ImmediateBegin(GfxPrimitiveType type, uint32_t shaderChannelMask) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override;
    void ImmediateEnd() override;

    // What tests read.
    const RenderTargetSetup& GetLastRenderTargets() const { return m_Targets; }
    int32_t GetActiveDisplay() const { return m_ActiveDisplay; }
    int32_t GetStereoActiveEye() const { return m_Eye; }
    uint32_t GetPresentCount() const { return m_Presents; }
    // The creation ordinal of a device object (1 up per kind); 0 for null.
    static uint32_t GetOrdinal(const GfxBuffer* buffer);
    // Surfaces made by this device; 0 for others and the back buffer.
    uint32_t GetOrdinal(const RenderSurfaceBase* surface) const;
    static uint32_t GetOrdinal(const GpuProgram* program);
    template <class Cached>
    static uint32_t GetStateOrdinal(const Cached* state)
    {
        return state ? static_cast<const GfxNullState<Cached>*>(state)->ordinal : 0;
    }
    // The bytes of a buffer as the device holds them.
    const uint8_t* GetBufferBytes(const GfxBuffer* buffer) const;

    // Test switches: the device's state, whether it recovers, its present
    // decision, and the next creations that fail (the n-th from now of the
    // kind, n from 1; 0 none).
    void SetValidState(bool valid) { m_Valid = valid; }
    // The device type it answers (GetRenderer), as a device of that type would.
    void SetRendererForTests(int32_t renderer) { m_Renderer = renderer; }
    void SetRecoverable(bool recoverable) { m_Recoverable = recoverable; }
    void SetPresentDecision(int32_t decision) { m_PresentDecision = decision; }
    void FailNthCreation(GfxNullObjectKind kind, uint32_t n) { m_FailCountdown[static_cast<int>(kind)] = n; }
    // Whether buffers are mapped for writing from any thread (off: the
    // threaded client stages its writes, as for most back ends).
    void SetThreadSafeBufferWrites(bool enabled) { m_ThreadSafeBufferWrites = enabled; }
    // How many jobs asynchronous commands are split into (1 as the base device).
    void SetAsyncJobCount(int32_t count) { m_AsyncJobCount = count > 0 ? count : 1; }
    void SetLastCompletedGPUFence(uint64_t value) { m_FenceCompleted = value; }
    uint64_t GetSubmittingGPUFence() const { return m_FenceSubmitting; }
    int32_t GetAsyncJobCount(uint32_t /*itemCount*/, JobFence& /*dependsOn*/) override { return m_AsyncJobCount; }

    // The log: lines kept while logging is on; the listener sees every line;
    // the frame hash folds every line written; frame hashing alone has the
    // lines written without a log.
    GfxNullLog& GetLog() { return m_Log; }
    void SetLogging(bool logging) { m_Log.SetLogging(logging); }
    void SetFrameHashing(bool hashing) { m_Log.SetFrameHashing(hashing); }
    void ClearLoggedCalls() { m_Log.Clear(); }
    const dynamic_array<GfxDeviceCall>& GetLoggedCalls() const { return m_Log.GetCalls(); }
    void ClearLog() { m_Log.Clear(); }
    void SetCallListener(GfxNullLog::Listener listener) { m_Log.SetListener(listener); }
    uint64_t GetLastFrameHash() const { return m_Log.GetLastFrameHash(); }
    const GfxNullContextRule& GetContextRule() const { return m_Context; }

private:
    // False when a failure was asked for this creation; else the ordinal of the new object.
    bool NextCreation(GfxNullObjectKind kind, uint32_t& ordinal);
    template <class Cached, class Desc>
    const Cached* FindOrCreateState(dynamic_array<Cached*>& states, const Desc& desc, GfxDeviceOp op);
    void Log(const GfxNullLogLine& line) { m_Log.Add(line); }
    // A line of the operation, written only when something reads the log.
    GfxNullLogLine Line(GfxDeviceOp op) const { return GfxNullLogLine(op, m_Log.IsRead()); }
    GfxNullLogLine& Surface(GfxNullLogLine& line, const RenderSurfaceBase* surface);
    static GfxNullLogLine& ComputeProgram(GfxNullLogLine& line, ComputeProgramHandle program);
    uint32_t m_NextComputeConstantBuffer = 0;

    GfxNullLog m_Log;
    GfxNullContextRule m_Context;
    dynamic_array<CachedBlendState*> m_BlendStates;
    dynamic_array<CachedDepthState*> m_DepthStates;
    dynamic_array<CachedStencilState*> m_StencilStates;
    dynamic_array<CachedRasterState*> m_RasterStates;
    dynamic_array<GpuProgram*> m_Programs;
    dynamic_array<TextureID> m_Textures;
    // The surfaces this device made (records may come from elsewhere).
    dynamic_array<const RenderSurfaceBase*> m_Surfaces;
    uint32_t m_Created[static_cast<int>(GfxNullObjectKind::kCount)] = {};
    uint32_t m_FailCountdown[static_cast<int>(GfxNullObjectKind::kCount)] = {};
    bool m_ThreadSafeBufferWrites = false;
    std::atomic<uint32_t> m_CPUFencesInserted{0};
    std::atomic<uint32_t> m_LastWaitedCPUFence{0};
    const GpuProgram* m_BoundPrograms[kShaderTypeCount] = {};
    RenderTargetSetup m_Targets;
    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_Scissor{0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    bool m_Valid = true;
    bool m_Recoverable = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    int32_t m_AsyncJobCount = 1;
    bool m_OddNegativeScale = false;
    // A bit per bound random-write target index (0-7).
    uint32_t m_RandomWriteTargets = 0;
    int32_t m_PresentDecision = 1;
    int32_t m_ActiveDisplay = 0;
    int32_t m_Eye = 0;
    uint32_t m_Presents = 0;
    uint64_t m_FenceSubmitting = 1;
    uint64_t m_FenceCompleted = UINT64_MAX;
};
