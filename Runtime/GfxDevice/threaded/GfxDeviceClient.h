/*
 * Routes calls on the GfxDevice interface to a worker as commands, to the real device directly, or
 * into a display list. The private helpers form three routes: Writes with Writer for commands that
 * expect nothing back, SendsAnsweredCommand with its two companions for answers delivered through
 * the caller's memory, and SubmitHandOver for moving the device between threads. The route depends
 * on shared state: m_CurrentStream, m_RecordingDepth, m_WorkerRunning and m_HoldsContext. Those
 * fields are plain members without atomics or locks, so they belong to the thread that issues the
 * operations.
 */
#pragma once
// The device client: stands in front of the real device in threading modes 1-4.
// With a render thread (modes 2-4) operations become commands in an 8 MiB ring
// that the worker runs on the real device; in mode 1 every operation runs on the
// real device on the calling thread. What the engine reads back (viewport,
// scissor, projection inversion) is mirrored here, so it is answered without
// waiting for the worker.
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxThreadingMode.h"
#include "Runtime/GfxDevice/threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/threaded/GfxClientSurfaceMirror.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Threads/CurrentThread.h"

class GfxCommandWriter;
class GfxDeviceWorker;
class ThreadedDisplayList;
struct GfxClientStreamContext;
struct GpuProgramPatchRecorder;
class ThreadedStreamBuffer;
struct GfxClientStateMaps;
struct RenderSubPass;

// Life runs in a fixed order: the constructor builds the streams and the worker, Start launches
// the thread and hands over the device, StopWorkerThread undoes that, and the destructor calls it
// again for a client that was not stopped. Between construction and Start, a client with its own
// worker treats the calling thread as the holder of the device. The same is true after
// StopWorkerThread, but a threaded client cannot be started again then, since its worker is
// deleted.
class GfxDeviceClient : public GfxDevice
{
public:
    // 8 << 20 is 8,388,608 bytes. When the ring has no room the writing thread waits, which
    // GetRingWaitSeconds measures.
    static constexpr uint32_t kRingBytes = 8u << 20;
    // 64 << 10 is 65,536 bytes. This is a starting size: the recording stream is made in growable
    // mode, so a longer list is no error.
    static constexpr uint32_t kRecordingStartBytes = 64u << 10;
    // A caller that reserves memory by GetRenderSurfaceStructSize gets these 56 bytes for colour
    // and depth surfaces alike.
    static constexpr size_t kRenderSurfaceStructSize = 56;
    // Creation flag: the worker given is run and destroyed by its maker; the
    // client never waits for its answers to hand-overs and teardown.
    static constexpr uint32_t kExternalWorker = 1;

    // Adopts the real device (destroyed with the client). ringBytes other than
    // kRingBytes is for tests that want the ring to wrap. In modes 2-4 the
    // ring's reader is the worker given (the client's own, made with
    // kMemGfxThread, unless flags has kExternalWorker) or one the client makes.
    GfxDeviceClient(GfxThreadingMode mode, GfxThreadableDevice* real, uint32_t ringBytes = kRingBytes, GfxDeviceWorker* worker = nullptr,
                    uint32_t flags = 0);
    // Stops the render thread first; the destroying thread owns the device after.
    ~GfxDeviceClient() override;

    // Starts "QuarnGfxDeviceWorker" in modes 2-4 and hands it the device (the
    // calling thread holds the context on entry). False when the thread cannot start.
    bool Start();
    // Takes the device back from the render thread and ends it; the calling thread
    // holds the context after.
    void StopWorkerThread();

    // Needs both a worker and a running one. A worker of the client's own counts from a successful
    // thread start until StopWorkerThread has the reply to Quit; an external worker counts from
    // construction, since the constructor sets m_WorkerRunning for it.
    bool IsThreaded() const { return m_Worker != nullptr && m_WorkerRunning; }
    // The kExternalWorker flag takes effect only together with a worker and a threaded mode;
    // without them the constructor leaves this false.
    bool HasExternalWorker() const { return m_ExternalWorker; }
    // Seconds the main thread waited for room in the ring since BeginFrameStats.
    static double GetRingWaitSeconds();
    // Acts on the calling thread's counter, so it must run on the thread whose waits are to be
    // measured.
    static void ResetRingWaitTicks();
    // Dereferences m_Real unchecked, so the client must have been given a device. While the render
    // thread has the device, calls through this reference overtake the commands still queued in
    // the ring.
    GfxThreadableDevice& GetRealDevice() { return *m_Real; }
    // Hands the real device back to its maker: the client no longer destroys it.
    void DisownRealDevice() { m_OwnsReal = false; }
    // Null in mode 1, for which the constructor makes no ring; the recording stream below is made
    // whatever the mode.
    ThreadedStreamBuffer* GetRing() { return m_Ring; }
    ThreadedStreamBuffer& GetRecordingStream() { return *m_Recording; }
    // Where recorded commands go now: the ring, or the recording stream of a display list.
    ThreadedStreamBuffer& GetCurrentStream();
    // True when the operation with this command id writes it rather than calling the real device.
    bool WritesCommand(int32_t id) const { return Writes(id); }

    // Display-list recording (GfxDeviceClientRecording.cpp): between the two
    // calls the serializing operations go into a list; the end runs it once and
    // hands it out, unless an operation that cannot be replayed was recorded
    // (then false and no list).
    virtual bool BeginThreadedRecording();
    // Read outList only after a true result. An operation that goes through SendsAnsweredCommand
    // during the recording leads to false, because that call marks it through NoteUnrecordable.
    virtual bool EndThreadedRecording(ThreadedDisplayList** outList);
    // While this is true, Writes asks for commands even in mode 1, and SubmitAndWait submits
    // without waiting.
    bool IsRecording() const { return m_RecordingDepth > 0; }
    // A replayed list hands back the stage flags it recorded.
    void SetCurrentStageFlags(const uint8_t flags[6]);
    // Runs a list's commands on the real device on the calling thread.
    void RunDisplayListNow(ThreadedDisplayList& list);
    // Comes from the base flags, which SetInvertProjectionMatrix updates at the time of the call,
    // so it may be ahead of what the worker has executed.
    bool GetInvertProjectionMatrix() const { return m_Flags.invertProjectionMatrix; }
    uint32_t GetLastCpuFence() const { return m_LastCpuFence; }
    // Null in mode 1 and after StopWorkerThread has deleted the client's own worker. An external
    // worker stays reachable here until the client is destroyed, and belongs to its maker.
    GfxDeviceWorker* GetWorker() { return m_Worker; }
    // -1 until the first scissor call, then 1 enabled / 0 disabled.
    int32_t GetScissorState() const { return m_ScissorState; }

    // The matrix and viewport getters of the base answer from the base state,
    // which the setters below update before they record.

    // Device operations: states, matrices, programs, frames, fences and hooks.
    void InvalidateState() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    void* GetNativeGfxDevice() override;
    void SetActiveGraphicsTier(int32_t tier) override;
    void SetMaxFramesInFlight(int32_t count) override;
    // The color may be null. On the command path the flags, colour values, depth and stencil
    // travel by value in one GfxClearBlock, so the colour need not outlive the call.
    void Clear(uint32_t clearFlags, const ColorRGBAf* color, float depth, int32_t stencil) override;
    // A call on the direct path reaches the real device even with an unchanged value; just the
    // command path drops repeats.
    void SetInvertProjectionMatrix(bool invert) override;
    void BlendBarrier() override;
    int32_t GetRenderJobCount(int32_t itemCount) override;
    int32_t GetMinRenderJobItemCount() override;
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
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enabled) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    const Matrix4x4f& GetStereoViewProjectionMatrix(int32_t eye) override;
    void SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix) override;
    void SetStereoViewport(int32_t eye, const RectInt& rect) override;
    void SetStereoScissorRects(const RectInt rects[2]) override;
    void SetStereoConstantBuffers(uint32_t leftEyeName, uint32_t rightEyeName, uint32_t name, uint32_t size) override;
    void SetStereoActiveEyeMask(int32_t mask) override;
    void PushStereoMatrices() override;
    void PopStereoMatrices() override;
    // Neither mirrored nor compared, so on the command path equal values in a row write one
    // command each.
    void SetOddNegativeScale(bool odd) override;
    void SetViewport(const RectInt& rect) override;
    // Returns the rectangle of the last SetViewport call, or all zeros before the first. Asking
    // the real device instead could give an older viewport while commands are still queued.
    RectInt GetViewport() override;
    // Setting a rectangle also switches the scissor on: m_ScissorState becomes 1 in the same call.
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override;
    // Tells nothing about whether the scissor is on: after DisableScissor it still returns the old
    // rectangle. GetScissorState answers that.
    RectInt GetScissorRect() override;
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureParam* textures) override;
    void SetSamplers(ShaderType stage, int32_t count, const uint64_t* entries) override;
    void SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params) override;
    void SetInstanceProperties(const ShaderPropertySheet& sheet) override;
    void SetInstancePropertiesShared(const ShaderPropertySheet* sheet) override;
    GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramCreateArgs* args) override;
    bool SupportsGpuProgramType(int32_t programType) const override;
    void SetShadersMainThread(SubProgram* const* stages, const ShaderPropertySheet* material, const ShaderPropertySheet* context) override;
    bool IsShaderActive(ShaderType stage) override;
    void DestroyGpuProgramParameters(GpuProgramParameters* params) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void UpdateConstantBuffer(uint64_t key, const void* data, size_t size) override;
    void RemapConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, uint32_t instanceCount) override;
    void AllocateInstancingConstantBuffers(void** outData, const uint64_t* keys, const uint64_t* byteSizes, int32_t count) override;
    void UploadInstancingConstantBuffers(JobFence& fence, void** data, const uint64_t* keys, const uint64_t* sizes, int32_t count) override;
    size_t GetRenderSurfaceStructSize(bool colorSurface) override;
    bool IsRendererReady() override;
    void SubmitFrameWithoutPresent() override;
    void BeginFrame() override;
    void EndFrame() override;
    void ForEachRenderThreadCallback(GfxDeviceCallback callback) override;
    void PresentFrame() override;
    void PresentFrameWithInterval(int32_t interval) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FlushCommands() override;
    void FinishRendering() override;
    uint32_t InsertCPUFence() override;
    // GfxCpuFence.h compares fences by signed difference. With 2 reached and fence 0xFFFFFFFF the
    // difference is 3, so the fence has passed; with 0xFFFFFFFF reached and fence 2 it is -3, so
    // it has not.
    bool HasCPUFencePassed(uint32_t fence) override;
    // The same arithmetic in GfxCpuFence.h picks out a fence that was never issued: 5 against a
    // last fence of 3 gives 2, which is above 0, so no wait for it could end.
    void WaitOnCPUFence(uint32_t fence) override;
    // On return the calling thread holds the device, and outside a recording operations no longer
    // need the worker until the matching ReleaseContext. Calls nest, and each one needs its own
    // release.
    void AcquireContext() override;
    // The release that brings the depth back to 0 gives the device to the worker; a call with no
    // acquire open returns at once.
    void ReleaseContext() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type, uint32_t shaderChannelMask) override;
    void ImmediateEnd() override;
    void FinishStereoDrawCall() override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveFrameStats() override;
    void RestoreFrameStats() override;
    void SynchronizeFrameStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void GetGlobalDepthBias(float& bias, float& slopeBias) override;
    void BeginProfileEvent(const ProfilerMarker* marker) override;
    void EndProfileEvent(const ProfilerMarker* marker) override;
    void ReservedHookA() override;
    void ReservedHookB() override;
    int32_t ReservedQueryA() override;
    void ReservedHookC() override;
    void ReservedHookD() override;
    void ReservedHookE() override;
    int32_t ReservedQueryB() override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void* GetNativeDeviceHandle() override;
    void InsertCustomMarkerCallback(GfxPluginEventFunction callback, uint64_t value) override;
    void InsertCustomMarkerRecord(GfxMarkerCallback callback, const void* record) override;
    void InsertCallbackWithData(GfxMarkerCallback callback, int32_t eventId, void* data, size_t size) override;
    void IssuePluginCustomTextureUpdate(GfxTextureUpdateCallback callback, const void* params) override;
    void InvokePluginEventCallbacks(const void* eventData) override;
    void InsertCustomBlitCallback(GfxBlitCallback callback, void* userData) override;
    void SetCommandBufferExecutionMode(int32_t mode) override;
    void SetDrawBuffersMask(int32_t mask) override;
    void WaitForGPUIdle(int32_t value) override;
    void SetSinglePassStereo(int32_t mode) override;
    void SendVRDeviceEvent(int32_t eventId, intptr_t data) override;
    bool ReservedFlagQuery() override;
    uint64_t GetDeviceCacheKey() override;
    int32_t ReservedQueryC() override;
    void SaveDeviceState(GfxDeviceStateSnapshot& snapshot) override;
    void RestoreDeviceState(const GfxDeviceStateSnapshot& snapshot) override;
    void CopyDeviceStateFrom(GfxDevice& other) override;
    void SetOwnerThread(uint64_t thread) override;
    void ExecuteAsync(int32_t count, GfxAsyncCommandCallback callback, GfxDeviceAsyncCommand::ArgScratch** scratches,
                      GfxDeviceAsyncCommand::Arg* arg, JobFence& dependsOn) override;
    int32_t GetAsyncJobCount(uint32_t itemCount, JobFence& dependsOn) override;
    uint32_t GetMinItemsPerAsyncJob(const JobFence& dependsOn) override;
    void ReleaseAsyncCommandArg(GfxDeviceAsyncCommand::Arg* arg) override;
    int32_t ReservedQueryD() override;
    GfxDeviceClient* GetPreparedThreadedDeviceClient() override;
    int32_t GetDefaultPresentTiming() override;
    void StoreOpaquePointer(void* const* value) override;
    void InvokeDeviceCallbacks() override;
    void BeginRenderPassImpl(const RenderPassSetup& setup) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl() override;
    void SetColorSpaceLinear(bool linear) override;
    int32_t GetPresentDecision() override;
    // Asks the real device from the calling thread whatever the mode, without a command or a wait,
    // so its answer must be readable while the worker is running. False when there is no real
    // device.
    bool HasPersistentGeometryBuffers() const override { return m_Real && m_Real->HasPersistentGeometryBuffers(); }
    void SetActiveDisplay(int32_t displayIndex) override;
    void SetStereoActiveEye(int32_t eye) override;
    int32_t FlushPresentIfTiming(int32_t point) override;

    // Device operations on resources: buffers, geometry, surfaces, textures,
    // read-back and compute (GfxDeviceClientResources.cpp).
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    GfxBuffer* CreateDynamicBuffer(void** outScratch, uint32_t target, uint32_t usage) override;
    void AllocateDynamicBufferMemory(void* scratch, GfxBuffer* buffer, uint32_t size) override;
    void* MapDynamicBuffer(GfxBuffer* buffer) override;
    void UpdateBufferData(GfxBuffer* buffer, const void* data, size_t offset, size_t size) override;
    void UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int32_t count, uint32_t first, uint32_t end) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawInstancedData(const GfxInstancedDrawData& data) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    GfxBuffer* GetDefaultVertexBuffer(int32_t type, int32_t vertexCount) override;
    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, int32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                             int32_t streamCount, VertexDeclaration* declaration, GfxPrimitiveType topology, uint32_t argsBufferId,
                             uint32_t argsOffset) override;
    void ReserveDynamicGeometry(int32_t bufferKind, uint32_t count, uint32_t stride) override;
    void DrawDynamicBuffers(const DynamicVBOChunkHandle& vertexChunk, uint32_t stride, const DynamicVBOChunkHandle& indexChunk,
                            uint32_t indexSize, GeometryJobFence& geometryFence, const DrawBuffersRange* ranges, int32_t rangeCount,
                            VertexDeclaration* declaration) override;
    // The default for dependsOn is picked by the static type of the object, so a call through
    // GfxDevice uses a default declared there, not this one.
    void ScheduleGeometryJobs(JobFunc job, const GeometryJobInstruction* instructions, int32_t count,
                              const JobFence* dependsOn = nullptr) override;
    int32_t ScheduleDynamicVBOGeometryJobs(GeometryJobFence fence, JobForEachFunc itemJob, JobFunc combine,
                                           GeometryJobFenceCallback fenceCallback, void* userData, uint32_t itemCount,
                                           const GeometryBufferHandle& vertexChunk, const GeometryBufferHandle& indexChunk) override;
    void PutGeometryJobFence(GeometryJobFence& fence) override;
    void SyncPendingJobs() override;
    void EndGeometryJobFrame(uint32_t fenceCount) override;
    void BeginDynamicBatching(int32_t drawValue0, int32_t drawValue1, uint32_t stride, void* userData, uint32_t vertexBudget,
                              uint32_t indexBudget, GfxPrimitiveType topology) override;
    void DynamicBatchMesh(const Matrix4x4f& transform, const void* vertices, uint32_t firstVertex, uint32_t vertexCount,
                          const uint16_t* indices, uint32_t indexCount, uint32_t channelMask, uint32_t stride) override;
    void EndDynamicBatching(int32_t transformType) override;
    void IncrementSetPassCalls() override;
    void ReleaseSharedMeshData(SharedMeshData* data) override;
    void ReleaseSharedData(ThreadSharedObject* data) override;
    void ReleaseThreadSharedObject(ThreadSharedObject* object) override;
    GfxGpuFenceHandle CreateGPUFenceHandle() override;
    void InsertGPUFenceHandle(GfxGpuFenceHandle* handle) override;
    GfxGpuFenceHandle CreateAndInsertGPUFenceHandle() override;
    void WaitOnGPUFenceHandle(GfxGpuFenceHandle* handle) override;
    void GPUFenceHandlePairOp(GfxGpuFenceHandle* a, GfxGpuFenceHandle* b) override;
    void GPUFenceHandleListOp(GfxGpuFenceHandle* handles, int32_t count) override;
    void SkinOnGPU(const SkinVertexStreams& streams, GfxBuffer* matrices, GfxBuffer* output, int32_t vertexCount, int32_t bonesPerVertex,
                   uint32_t channels) override;
    void ApplyBlendShapes(GfxBuffer* vertices, GfxBuffer* blendShapeVertices, int32_t firstVertex, int32_t vertexCount, uint32_t channels,
                          float weight) override;
    void UpdateSkinPoseBuffer(GfxBuffer* buffer, SkinPoseData* pose) override;
    RenderSurfaceHandle CreateRenderColorSurfaceFullMips(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                         int32_t dimension, GraphicsFormat format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                 int32_t mipLimit, int32_t dimension, GraphicsFormat format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                 int32_t dimension, DepthBufferFormat format, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void ResolveColorSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst) override;
    void ResolveDepthSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst) override;
    void BlitDepthSurface(RenderSurfaceBase* src, int32_t srcSlice, const RectInt& srcRect, RenderSurfaceBase* dst, int32_t dstSlice,
                          const RectInt& dstRect) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void ClearActiveTargetsDrawnState() override;
    void ClearRenderSurfaceDrawnState(RenderSurfaceBase* surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override;
    int32_t GetActiveRenderTargetCount() override;
    int32_t GetActiveRenderTargets(RenderSurfaceBase** colors, RenderSurfaceBase** depth) override;
    int32_t GetCurrentTargetWidth() override;
    int32_t GetCurrentTargetHeight() override;
    bool IsRenderingToBackBuffer() override;
    RenderSurfaceBase* GetBackBufferColorSurface() override;
    RenderSurfaceBase* GetBackBufferDepthSurface() override;
    void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    void SetFrameTimingParams(const FrameTimingParams& params) override;
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, GraphicsFormat format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format) override;
    void SetColorSurfaceTextureParam(RenderSurfaceBase* surface, int32_t value) override;
    void SetDepthSurfaceTextureParam(RenderSurfaceBase* surface, int32_t value) override;
    void SetColorSurfaceSamplerParams(RenderSurfaceBase* surface, int32_t a, int32_t b, int32_t c, float d) override;
    void SetDepthSurfaceSamplerParams(RenderSurfaceBase* surface, bool stencil, int32_t a, int32_t b, int32_t c, float d) override;
    void ScaleRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* dst, const RenderSurfaceBase* src) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID sourceTexture) override;
    void UnbindRenderSurface(RenderSurfaceBase* surface, uint32_t flags) override;
    TextureID CreateTextureID() override;
    void PrepareRenderSurfaceTextureID(RenderSurfaceBase* surface) override;
    void FreeTextureID(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension) override;
    void UpdateNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    bool QueryAsyncTextureUpload(TextureID texture, int32_t dimension, int32_t width, int32_t height, GraphicsFormat format,
                                 bool* out) override;
    void* CreateAsyncTextureUploadDesc(TextureID texture, int32_t dimension, const void* data, int32_t width, int32_t height,
                                       GraphicsFormat format, int32_t mipCount, uint32_t flags) override;
    bool CreateAsyncTexture(void* desc, void** outHandle) override;
    void UploadAsyncTextureData(void* desc, void* handle) override;
    void ReleaseAsyncTextureHandle(void* handle) override;
    void FinishAsyncTextureUpload(void* desc) override;
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t width, int32_t height,
                         GraphicsFormat format, int32_t mipCount, uint32_t flags) override;
    void UploadTextureSubData2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t x, int32_t y, int32_t width,
                                int32_t height, GraphicsFormat format, int32_t mip) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, GraphicsFormat format, int32_t mipCount,
                           uint32_t flags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t depth,
                         GraphicsFormat format, int32_t mipCount, uint32_t flags) override;
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t slices,
                              GraphicsFormat format, int32_t mipCount, uint32_t flags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, int32_t cubes, GraphicsFormat format,
                                int32_t mipCount, uint32_t flags) override;
    void GenerateMips(RenderSurfaceHandle surface) override;
    void CopyTexture(TextureID src, TextureID dst) override;
    void CopyTextureElement(TextureID src, int32_t srcElement, int32_t srcMip, TextureID dst, int32_t dstElement, int32_t dstMip) override;
    void CopyTextureRegion(TextureID src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY, int32_t width, int32_t height,
                           TextureID dst, int32_t dstElement, int32_t dstMip, int32_t dstX, int32_t dstY) override;
    void CreateSparseTexture(TextureID texture, int32_t width, int32_t height, GraphicsFormat format, int32_t mipCount, int32_t& tileWidth,
                             int32_t& tileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const void* data, size_t dataSize) override;
    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool ReadPixels(ImageReference& dst, int32_t left, int32_t bottom, int32_t width, int32_t height, int32_t destX,
                    int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;
    void BeforeDrawCall() override;
    void ReconfigureBackBuffer(const void* params) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    int32_t CreateBufferID() override;
    void FreeBufferID(int32_t id) override;
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* dest, size_t size, size_t offset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* src, GfxBuffer* dst, uint32_t dstOffset) override;
    void CopyBuffer(GfxBuffer* src, GfxBuffer* dst) override;
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequest& request) override;
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, int32_t bufferId) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() override;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program) override;
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, void** handles) override;
    void DestroyComputeConstantBuffers(int32_t count, void** handles) override;
    void SetComputeUniform(ComputeProgramHandle program, uint32_t offset, size_t size, const void* data) override;
    // In the stream the command holds at most kComputeMaxConstantBuffers records;
    // WriteComputeConstantBuffersCommand cuts a higher count and drops the buffers beyond it.
    void UpdateComputeConstantBuffers(int32_t count, void** handles, const void* data) override;
    // The command's payload carries neither the program nor the constant-buffer bind points, so
    // ReadComputeResourcesCommand cannot restore them from the stream.
    void UpdateComputeResources(ComputeProgramHandle program, const void* resources) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, int32_t x, int32_t y, int32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, uint32_t argsBufferId, uint32_t argsOffset) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* args, uint32_t argsOffset) override;
    void DrawNullGeometryIndexed(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                 int32_t firstIndex) override;
    void DrawNullGeometryIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, uint32_t argsBufferId,
                                         uint32_t argsOffset) override;
    bool RecreateBackBuffer(int32_t displayIndex) override;
    void ProcessAsyncUploadTimeSlice(int32_t timeSliceMs, const AsyncUploadSettings* settings) override;
    void WaitForAsyncUpload(void* upload, void* data, const AsyncUploadSettings* settings) override;
    RenderSurfaceBase* AllocRenderSurfaceAlias() override;
    void SetRenderSurfaceAlias(RenderSurfaceBase** alias, RenderSurfaceBase* real, int32_t value) override;
    void FreeRenderSurfaceAlias(RenderSurfaceBase** alias) override;
    void InsertGPUFence(GPUFence* fence, int32_t first, int32_t second) override;
    void WaitOnGPUFence(GPUFence* fence, int32_t stage) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    bool HasGPUFencePassed(uint32_t fenceValue) override;
    void ReleaseGPUFence(uint32_t fenceValue) override;
    void DropPixelDataReference(ThreadSharedObject* pixelData) override;
    void SetBackBufferActive() override;

private:
    // True when the operation goes to the worker as a command.
    bool Writes(int32_t id) const;
    // Dereferences m_CurrentStream, which starts as null without a ring, so a check such as Writes
    // or IsThreaded has to come first.
    GfxCommandWriter Writer();
    // A command without payload, one i32 or a rectangle.
    void WriteEmpty(int32_t id, bool submit = false);
    // With submit false the command is left for a later Submit on the same stream; pass true when
    // the worker should get it without waiting for more commands.
    void WriteInt(int32_t id, int32_t value, bool submit = false);
    void WriteFloats(int32_t id, const float* values, int32_t count);
    // Puts the address into the stream, not the object, so what it points to must live until the
    // reader of the command is done with it.
    void WritePointerCommand(int32_t id, const void* pointer);
    // Rectangles and matrices travel as the raw bytes of RectInt and Matrix4x4f; a change to the
    // layout of either type changes the payload for the reader too.
    void WriteRect(int32_t id, const RectInt& rect);
    void WriteMatrix(int32_t id, const Matrix4x4f& matrix);
    // Waits only with a worker and outside a recording; code that needs its answer during a
    // recording too uses SubmitAnsweredCommand.
    void SubmitAndWait();
    // A hand-over of the device: waited for unless the worker is external.
    void SubmitHandOver();
    // A command answered through the caller's memory goes to the ring even
    // while a list records (its answer is wanted now; the list is then not
    // kept). False when the calling thread has the device: it runs there.
    bool SendsAnsweredCommand();
    // Writes to the ring, whatever the current stream is. The ring exists only in threaded modes,
    // so call this after SendsAnsweredCommand has returned true, then write the payload and finish
    // with SubmitAnsweredCommand.
    GfxCommandWriter AnsweredCommandWriter();
    void SubmitAnsweredCommand(GfxCommandWriter& writer);
    // Client-only surface bookkeeping: bound surfaces drawn into, the back
    // buffer presented.
    void MarkBoundSurfacesDrawn();
    void MarkBackBufferClean();
    // The render pass's current sub-pass; null outside a pass.
    const RenderSubPass* ActiveSubPass() const;
    void WaitForPresent();
    // Interval -1: the present without an interval.
    void WritePresent(int32_t interval);
    // The create argument is a pointer to a member of GfxDevice, and a call through a pointer to a
    // virtual member dispatches virtually: &GfxDevice::CreateBlendState called on the real device
    // runs that device's override. The blend, depth, stencil and raster creators share this
    // signature, so one template fits the four of them.
    template <class Map, class Desc, class Cached>
    const Cached* FindOrCreateState(Map& map, const Desc& desc, int32_t id, const Cached* (GfxDevice::*create)(const Desc&));

    // Set by the constructor. It says which mode was asked for, not whether a thread runs;
    // IsThreaded answers that.
    GfxThreadingMode m_Mode;
    // Called directly where Writes says no. The destructor ends it last, after the worker that
    // also runs commands on it is gone.
    GfxThreadableDevice* m_Real;
    // Cleared by DisownRealDevice; the destructor then leaves both the device and the process-wide
    // pointer to it alone.
    bool m_OwnsReal = true;
    // Carries commands from the writing thread to the worker. Owned here even with an external
    // worker, whose maker must therefore stop it reading before the client is destroyed.
    ThreadedStreamBuffer* m_Ring = nullptr;
    // Owned stream for display lists, separate from the ring so that recorded commands do not
    // reach the worker as they are written.
    ThreadedStreamBuffer* m_Recording = nullptr;
    // Borrowed, so the destructor does not delete it: it refers to the ring or to a recording
    // stream. Starts as m_Ring, and so as null in mode 1.
    ThreadedStreamBuffer* m_CurrentStream = nullptr;
    // Context 0: the ring; context 1: the recording stream.
    GfxClientStreamContext* m_Contexts[2] = {};
    // Index into m_Contexts. Starts at 0, the ring's context, to match the initial
    // m_CurrentStream.
    int32_t m_CurrentContext = 0;
    int32_t m_RecordingDepth = 0;
    // Runs lists on the calling thread (made on first use).
    GfxDeviceWorker* m_ListWorker = nullptr;
    // Marks the recording in progress as not replayable.
    void NoteUnrecordable();
    // The current context's stage flags from the programs bound.
    void NoteStagePrograms(GpuProgram* const* programs);
    // PrepareStageParameters with each stage's patches noted (positions from the stage's values start).
    void PrepareRecordedStageParameters(dynamic_array<uint8_t>& values, GpuProgram** programs, const GpuProgramParameters** params,
                                        size_t* offsets, size_t* sizes, SubProgram* const* stages, const ShaderPropertySheet* material,
                                        const ShaderPropertySheet* context, GpuProgramPatchRecorder* stagePatches);
    // Moves a stage's patches into the recording context, its values written at position.
    void KeepRecordedPatches(GpuProgramPatchRecorder& stagePatches, uint32_t position);
    // Owned unless m_ExternalWorker is set. It can be non-null with no thread behind it, before
    // Start, which is why IsThreaded tests m_WorkerRunning as well.
    GfxDeviceWorker* m_Worker = nullptr;
    // For the client's own worker this turns on only after StartWorkerThread has succeeded and off
    // only after the wait for Quit, so operations do not fill a ring that no one reads.
    bool m_WorkerRunning = false;
    // Set in the constructor. It turns off StopWorkerThread, the wait in SubmitHandOver and the
    // counting of ring waits.
    bool m_ExternalWorker = false;
    // The thread that writes the ring; programs asked for on others are made
    // without a command.
    ThreadId m_WriterThread;
    // The calling thread may use the real device itself: no render thread, or
    // inside a context bracket.
    bool CallerHoldsDevice() const { return !IsThreaded() || m_HoldsContext; }
    // The main thread holds the device (inside an acquire bracket).
    bool m_HoldsContext = false;
    // Number of open AcquireContext calls. Two nested brackets go 0, 1, 2, 1, 0: the device moves
    // to this thread on the step from 0 to 1 and back on the step from 1 to 0.
    int32_t m_ContextDepth = 0;
    int32_t m_PresentIndex = 0;
    bool m_WaitForPresent = false;
    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_Scissor{0, 0, 0, 0};
    int32_t m_ScissorState = -1;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    // Starts at 0, which GfxCpuFence.h keeps as no fence, so the first number after it is 1.
    uint32_t m_LastCpuFence = 0;
    uint64_t m_DeviceCacheKeyMirror = 0;
    // Made whatever the mode, and freed by the destructor once the worker, the streams and the
    // contexts are gone.
    GfxClientStateMaps* m_States = nullptr;

    // Resource families (GfxDeviceClientSurfaces.cpp, GfxDeviceClientBuffers.cpp,
    // GfxDeviceClientCompute.cpp).
    GfxClientSurfaceMirror m_Surfaces;
    RenderSurfaceBase* RealSurfaceOrBackBuffer(RenderSurfaceBase* surface, bool color);
    bool CreateSurfacePlatform(RenderSurfaceBase* surface, int32_t id, int32_t format);
    bool m_RandomWriteTargetSet = false;
    void MarkUnboundSurfaces(const RenderTargetSetup& setup);
};
