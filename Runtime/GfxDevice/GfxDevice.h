#pragma once
// The graphics device: the one object through which rendering code reaches
// the GPU. The base class keeps the state every back end shares (matrices,
// built-in shader values, render flags, statistics, shared buffers); the
// virtual operations follow the device's slot order (GfxDeviceOpNames.h).
// Exactly one device is current at a time (GetGfxDevice); without one,
// GetGfxDevice must not be called.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Utilities/dynamic_array.h"

struct AsyncReadbackRequest;
struct AsyncUploadSettings;
struct DynamicVBOChunkHandle;
struct FrameTimingParams;
struct GfxAsyncReadbackData;
struct GfxBuffer;
struct GfxBufferDesc;
struct GfxBufferRange;
struct GfxInstancedDrawData;
struct GeometryBufferHandle;
struct GeometryJobInstruction;
struct GeometryJobMemoryInstruction;
struct GfxTextureSamplerParams;
struct GPUFence;
struct ImageReference;
struct RenderPassSetup;
struct SkinPoseData;
struct SkinVertexStreams;
struct VertexChannelsInfo;
class DrawImmediate;
class DynamicVBO;
class FrameTimingManager;
class GfxDeviceClient;
class GpuProgram;
class GpuProgramParameters;
struct GpuProgramCreateArgs;
class ProfilerMarker;
class ShaderPropertySheet;
class SubProgram;
class SharedMeshData;
class ThreadSharedObject;
class VertexDeclaration;

// A plug-in's rendering callback: (value, 0) when run as a device command.
using GfxPluginEventFunction = void (*)(uint64_t a, uint64_t b);
// A marker callback run on the rendering thread: (event id, data).
using GfxMarkerCallback = void (*)(int32_t eventId, void* data);
using GfxBlitCallback = void (*)(void* userData);
using GfxTextureUpdateCallback = void (*)(int32_t eventId, void* data);
using GfxDeviceCallback = void (*)(class GfxDevice& device, int32_t phase);
using GfxGpuFenceHandle = uint64_t;

// Points of the frame where a device syncs its graphics work.
constexpr int32_t kGfxPresentTimingEndOfFrame = 0;
constexpr int32_t kGfxPresentTimingAfterScriptUpdate = 1;
constexpr int32_t kGfxPresentTimingAfterScriptLateUpdate = 2;
constexpr int32_t kGfxPresentTimingWaitForPresent = 3;
// Passed to run the work whatever the device's timing.
constexpr int32_t kGfxPresentTimingAlways = 4;

// A render surface handed to and from the device.
struct RenderSurfaceHandle
{
    RenderSurfaceBase* object = nullptr;

    bool IsValid() const { return object != nullptr; }
};

// A depth buffer format: 0 none, 1 16-bit, 2 24-bit with stencil.
using DepthBufferFormat = int32_t;
// A GraphicsFormat number.
using GraphicsFormat = int32_t;

constexpr int kBuiltinTextureSlotCount = 26;
constexpr int kBuiltinMatrixProjection = 0;
constexpr int kBuiltinMatrixView = 1;
constexpr int kBuiltinMatrixInvView = 2;
constexpr int kBuiltinMatrixViewProjection = 3;
constexpr int kBuiltinVectorProjectionParams = 38;
constexpr int kBuiltinVectorStereoEyeIndex = 114;
constexpr int kBuiltinVectorFirstLightPosition = 8;
constexpr int kBuiltinLightPositionCount = 8;
constexpr int kFBInputNameCount = 8;

// Bits of GfxDevice::GetBuiltinParamsDirtyMask.
constexpr uint32_t kBuiltinDirtyView = 0x1;
constexpr uint32_t kBuiltinDirtyProjection = 0x2;

// The built-in shader values the device keeps.
struct GfxBuiltinParams
{
    bool dirty = true;
    Vector4f vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    // Texture id (0 none), then 1, 0 and -1.
    int32_t textureSlots[kBuiltinTextureSlotCount][4];

    void Reset();
};

// The render flags, copied as one block by SaveDeviceState.
struct GfxRenderFlags
{
    bool insideFrame = false;
    int32_t activeCubemapFace = -1;
    int32_t activeMipLevel = 0;
    int32_t activeDepthSlice = 0;
    int32_t stereoEyeIndex = 0;
    int32_t singlePassStereoMode = 0;
    int32_t stereoActiveEyeMask = 3;
    bool invertProjectionMatrix = false;
    bool userBackfaceMode = false;
    int32_t forceCullMode = -1;
    float globalDepthBias = 0.0f;
    float globalSlopeDepthBias = 0.0f;
    bool stateDirty = true;
};

struct GfxDeviceStateSnapshot
{
    GfxBuiltinParams params;
    Matrix4x4f world;
    Matrix4x4f projection;
    Matrix4x4f worldView;
    bool worldViewDirty = true;
    GfxRenderFlags flags;
};

class GfxDevice
{
public:
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Lifetime, plug-in brackets and general queries.
    virtual ~GfxDevice();
    virtual void InvalidateState();
    virtual void BeforePluginRender();
    virtual void AfterPluginRender();
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual void SetActiveGraphicsTier(int32_t tier);
    virtual void SetMaxFramesInFlight(int32_t count) { m_MaxFramesInFlight = count; }
    // Flag bit 0 colour, bit 1 depth, bit 2 stencil.
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf* color, float depth, int32_t stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool invert);
    virtual void BlendBarrier() {}
    virtual int32_t GetRenderJobCount(int32_t /*itemCount*/) { return 1; }
    virtual int32_t GetMinRenderJobItemCount() { return 128; }

    // Render states: one object per distinct description, alive as long as the device.
    virtual const CachedBlendState* CreateBlendState(const BlendStateDesc& desc) = 0;
    virtual const CachedDepthState* CreateDepthState(const DepthStateDesc& desc) = 0;
    virtual const CachedStencilState* CreateStencilState(const StencilStateDesc& desc) = 0;
    virtual const CachedRasterState* CreateRasterState(const RasterStateDesc& desc) = 0;
    virtual void SetBlendState(const CachedBlendState* state) = 0;
    virtual void SetRasterState(const CachedRasterState* state) = 0;
    virtual void SetDepthState(const CachedDepthState* state) = 0;
    virtual void SetStencilState(const CachedStencilState* state, int32_t stencilRef) = 0;
    virtual void SetStencilRef(int32_t ref) { m_StencilRef = ref; }
    virtual void SetSRGBWrite(bool enabled) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enabled) = 0;
    virtual void SetForceCullMode(int32_t cullMode) = 0;
    virtual void SetWireframe(bool wireframe) = 0;
    virtual bool GetWireframe() = 0;
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);

    // Transforms and stereo matrices.
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual const Matrix4x4f& GetStereoViewProjectionMatrix(int32_t eye);
    virtual void SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix);
    virtual void GetStereoMatrix(int32_t eye, int32_t kind, Matrix4x4f& out);
    virtual void SetStereoViewport(int32_t eye, const RectInt& rect);
    virtual void SetStereoScissorRects(const RectInt rects[2]);
    virtual void SetStereoConstantBuffers(uint32_t /*leftEyeName*/, uint32_t /*rightEyeName*/, uint32_t /*name*/, uint32_t /*size*/) {}
    virtual void SetStereoActiveEyeMask(int32_t mask);
    virtual void PushStereoMatrices();
    virtual void PopStereoMatrices();
    virtual const Matrix4x4f& GetWorldViewMatrix();
    virtual const Matrix4x4f& GetWorldMatrix() { return m_WorldMatrix; }
    virtual const Matrix4x4f& GetViewMatrix() { return m_BuiltinParams.matrices[kBuiltinMatrixView]; }
    // As last given, before device adjustment.
    virtual const Matrix4x4f& GetProjectionMatrix() { return m_ProjectionMatrix; }
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() { return m_BuiltinParams.matrices[kBuiltinMatrixProjection]; }
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool clipDepthMinusOneToOne, bool invertY);
    virtual void SetOddNegativeScale(bool odd) = 0;

    // Viewport and scissor.
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() = 0;
    virtual RectInt GetViewportNoStereo() { return GetViewport(); }
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() = 0;
    virtual RectInt GetScissorRect() = 0;

    // Textures, samplers, programs and constant buffers.
    virtual void SetTextures(ShaderType stage, int32_t count, const GfxTextureParam* textures) = 0;
    virtual void SetSamplers(ShaderType /*stage*/, int32_t /*count*/, const uint64_t* /*entries*/) {}
    virtual void SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params) = 0;
    virtual void SetInstanceProperties(const ShaderPropertySheet& sheet) = 0;
    virtual void SetInstancePropertiesShared(const ShaderPropertySheet* sheet);
    // Null: this build compiles no programs on the base.
    // Unrecognised types are logged; the others give the back end's program, or
    // null for a type of another device.
    virtual GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramCreateArgs* args);
    // The program types of the device's own shading language (none here).
    virtual bool SupportsGpuProgramType(int32_t /*programType*/) const { return false; }
    // The programs of the six stages (null where absent), with values from the
    // material's sheet, then the context's.
    virtual void SetShadersMainThread(SubProgram* const* /*stages*/, const ShaderPropertySheet* /*material*/, const ShaderPropertySheet* /*context*/) {}
    virtual bool IsShaderActive(ShaderType stage) = 0;
    virtual void DestroyGpuProgramParameters(GpuProgramParameters* params) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void UpdateConstantBuffer(uint64_t /*key*/, const void* /*data*/, size_t /*size*/) {}
    virtual void RemapConstantBuffers(const uint64_t* /*oldKeys*/, const uint64_t* /*newKeys*/, int32_t /*count*/, uint32_t /*instanceCount*/) {}
    virtual void AllocateInstancingConstantBuffers(void** outData, const uint64_t* keys, const uint64_t* byteSizes, int32_t count);
    virtual void UploadInstancingConstantBuffers(JobFence& fence, void** data, const uint64_t* keys, const uint64_t* sizes, int32_t count);

    // Buffers and vertex input.
    virtual GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) = 0;
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) = 0;
    virtual GfxBuffer* CreateDynamicBuffer(void** outScratch, uint32_t target, uint32_t usage);
    virtual void AllocateDynamicBufferMemory(void* /*scratch*/, GfxBuffer* /*buffer*/, uint32_t /*size*/) {}
    virtual void* MapDynamicBuffer(GfxBuffer* buffer) { return BeginBufferWrite(buffer, 0, 0); }
    // Uploads the whole buffer (its description size) from data: a size
    // below the description's is refused with one error, since the whole
    // description size would be read.
    virtual void UpdateBufferData(GfxBuffer* buffer, const void* data, size_t offset, size_t size) = 0;
    virtual void UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int32_t count, uint32_t first, uint32_t end);
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) = 0;
    virtual void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) = 0;
    virtual void DeleteBuffer(GfxBuffer* buffer) = 0;
    virtual void DrawInstancedData(const GfxInstancedDrawData& /*data*/) {}
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& /*channels*/) { return nullptr; }
    // Through the named recent-layout block (0-3) of this device; a miss asks
    // GetVertexDeclaration. Only the thread that uses this device object.
    VertexDeclaration* GetVertexDeclarationCacheEntry(const VertexChannelsInfo& channels, int32_t block);
    virtual GfxBuffer* GetDefaultVertexBuffer(int32_t type, int32_t vertexCount);

    // Draws, dynamic geometry, geometry jobs and shared-object release.
    // An index size of 0 means the index buffer's own.
    virtual void DrawBuffers(GfxBuffer* /*indices*/, uint32_t /*indexSize*/, GfxBuffer* const* /*vertexStreams*/, const int32_t* /*strides*/,
                             int32_t /*streamCount*/, const DrawBuffersRange* /*ranges*/, int32_t /*rangeCount*/,
                             VertexDeclaration* /*declaration*/) {}
    virtual void DrawBuffersIndirect(GfxBuffer* /*indexBuffer*/, int32_t /*indexSize*/, GfxBuffer* const* /*vertexStreams*/,
                                     const int32_t* /*strides*/, int32_t /*streamCount*/, VertexDeclaration* /*declaration*/,
                                     GfxPrimitiveType /*topology*/, uint32_t /*argsBufferId*/, uint32_t /*argsOffset*/) {}
    // Reserves count times stride bytes in the calling thread's dynamic buffer
    // of the kind; with a render thread the reservation is made there.
    virtual void ReserveDynamicGeometry(int32_t bufferKind, uint32_t count, uint32_t stride);
    virtual void DrawDynamicBuffers(const DynamicVBOChunkHandle& vertexChunk, uint32_t stride, const DynamicVBOChunkHandle& indexChunk,
                                    uint32_t indexSize, GeometryJobFence& geometryFence, const DrawBuffersRange* ranges,
                                    int32_t rangeCount, VertexDeclaration* declaration);
    // Maps each instruction's buffers and schedules its job (GeometryJob.h).
    // With a dependency the jobs start once it is done, so a worker that
    // takes one does not sit waiting for the data it writes from. A device
    // that schedules them later on its own thread may drop it: a job still
    // waits for what it reads.
    virtual void ScheduleGeometryJobs(JobFunc job, const GeometryJobInstruction* instructions, int32_t count,
                                      const JobFence* dependsOn = nullptr);
    // One parallel-for job over the items of the user data, writing into one
    // vertex and one index chunk (a dynamic chunk at the running thread's
    // current offset, a fixed buffer from 0). Bit 0 of the result: the jobs
    // are scheduled later on another thread, and a CPU fence inserted now
    // passes once they are.
    virtual int32_t ScheduleDynamicVBOGeometryJobs(GeometryJobFence fence, JobForEachFunc itemJob, JobFunc combine,
                                                   GeometryJobFenceCallback fenceCallback, void* userData, uint32_t itemCount,
                                                   const GeometryBufferHandle& vertexChunk, const GeometryBufferHandle& indexChunk);
    // Completes the fence unless it is none, then sets it to none.
    virtual void PutGeometryJobFence(GeometryJobFence& fence);
    virtual void SyncPendingJobs();
    // Completes fences 0 to count-1 in order.
    virtual void EndGeometryJobFrame(uint32_t fenceCount);
    virtual void BeginDynamicBatching(int32_t drawValue0, int32_t drawValue1, uint32_t stride, void* userData, uint32_t vertexBudget,
                                      uint32_t indexBudget, GfxPrimitiveType topology);
    virtual void DynamicBatchMesh(const Matrix4x4f& transform, const void* vertices, uint32_t firstVertex, uint32_t vertexCount,
                                  const uint16_t* indices, uint32_t indexCount, uint32_t channelMask, uint32_t stride);
    virtual void EndDynamicBatching(int32_t transformType);
    virtual void IncrementSetPassCalls() { ++m_FrameStats.setPassCalls; }
    virtual void ReleaseSharedMeshData(SharedMeshData* data);
    virtual void ReleaseSharedData(ThreadSharedObject* data);
    virtual void ReleaseThreadSharedObject(ThreadSharedObject* object);
    virtual GfxGpuFenceHandle CreateGPUFenceHandle() { return 0; }
    virtual void InsertGPUFenceHandle(GfxGpuFenceHandle* /*handle*/) {}
    virtual GfxGpuFenceHandle CreateAndInsertGPUFenceHandle();
    virtual void WaitOnGPUFenceHandle(GfxGpuFenceHandle* /*handle*/) {}
    virtual void GPUFenceHandlePairOp(GfxGpuFenceHandle* /*a*/, GfxGpuFenceHandle* /*b*/) {}
    virtual void GPUFenceHandleListOp(GfxGpuFenceHandle* /*handles*/, int32_t /*count*/) {}

    // GPU skinning and blend shapes through the built-in compute shaders
    // (GPUSkinning.h): nothing while a shader is missing or for a channel
    // mask other than position with optional normals and tangents.
    virtual void SkinOnGPU(const SkinVertexStreams& streams, GfxBuffer* matrices, GfxBuffer* output, int32_t vertexCount,
                           int32_t bonesPerVertex, uint32_t channels);
    virtual void ApplyBlendShapes(GfxBuffer* vertices, GfxBuffer* blendShapeVertices, int32_t firstVertex, int32_t vertexCount,
                                  uint32_t channels, float weight);
    // Waits the pose's job, uploads its matrices (64 bytes each) and drops one reference of the pose.
    virtual void UpdateSkinPoseBuffer(GfxBuffer* buffer, SkinPoseData* pose);

    // Render surfaces and active targets.
    virtual RenderSurfaceHandle CreateRenderColorSurfaceFullMips(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                                                 int32_t depth, int32_t dimension, GraphicsFormat format, uint32_t flags);
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                         int32_t mipLimit, int32_t dimension, GraphicsFormat format, uint32_t flags);
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                         int32_t dimension, DepthBufferFormat format, uint32_t flags);
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface);
    virtual void ResolveColorSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst) = 0;
    virtual void ResolveDepthSurface(RenderSurfaceBase* /*src*/, RenderSurfaceBase* /*dst*/) {}
    // The source's depth over a rectangle in pixels (one slice of an array
    // surface) into a rectangle of the destination's depth, nearest texel
    // when the sizes differ; nothing on a device that cannot copy depth.
    virtual void BlitDepthSurface(RenderSurfaceBase* /*src*/, int32_t /*srcSlice*/, const RectInt& /*srcRect*/, RenderSurfaceBase* /*dst*/,
                                  int32_t /*dstSlice*/, const RectInt& /*dstRect*/) {}
    virtual void DiscardContents(RenderSurfaceHandle& surface) = 0;
    virtual void ClearActiveTargetsDrawnState() {}
    virtual void ClearRenderSurfaceDrawnState(RenderSurfaceBase* /*surface*/) {}
    virtual RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) = 0;
    virtual RenderSurfaceBase* GetActiveRenderDepthSurface() = 0;
    virtual int32_t GetActiveRenderTargetCount() = 0;
    virtual int32_t GetActiveRenderTargets(RenderSurfaceBase** colors, RenderSurfaceBase** depth);
    virtual int32_t GetCurrentTargetWidth();
    virtual int32_t GetCurrentTargetHeight();
    virtual bool IsRenderingToBackBuffer();
    virtual RenderSurfaceBase* GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurfaceBase* GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth);
    virtual void SetFrameTimingParams(const FrameTimingParams& /*params*/) {}
    virtual size_t GetRenderSurfaceStructSize(bool colorSurface) = 0;
    virtual RenderSurfaceBase* AllocRenderSurface(bool colorSurface);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    virtual bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, GraphicsFormat format) = 0;
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format) = 0;
    virtual void SetColorSurfaceTextureParam(RenderSurfaceBase* /*surface*/, int32_t /*value*/) {}
    virtual void SetDepthSurfaceTextureParam(RenderSurfaceBase* /*surface*/, int32_t /*value*/) {}
    virtual void SetColorSurfaceSamplerParams(RenderSurfaceBase* /*surface*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, float /*d*/) {}
    virtual void SetDepthSurfaceSamplerParams(RenderSurfaceBase* /*surface*/, bool /*stencil*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, float /*d*/) {}
    virtual void ScaleRenderSurface(RenderSurfaceBase* /*surface*/, float /*widthScale*/, float /*heightScale*/) {}
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) = 0;
    virtual void CopyRenderSurfaceDesc(RenderSurfaceBase* dst, const RenderSurfaceBase* src);
    virtual void AliasRenderSurfacePlatform(RenderSurfaceBase* /*surface*/, TextureID /*sourceTexture*/) {}
    virtual void UnbindRenderSurface(RenderSurfaceBase* /*surface*/, uint32_t /*flags*/) {}

    // Texture ids, native textures, uploads and copies.
    virtual TextureID CreateTextureID();
    virtual void PrepareRenderSurfaceTextureID(RenderSurfaceBase* /*surface*/) {}
    // 0 does nothing.
    virtual void FreeTextureID(TextureID texture);
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension);
    virtual void UpdateNativeTexture(TextureID texture, intptr_t nativeTexture);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual bool QueryAsyncTextureUpload(TextureID /*texture*/, int32_t /*dimension*/, int32_t /*width*/, int32_t /*height*/, GraphicsFormat /*format*/,
                                         bool* /*out*/) { return false; }
    virtual void* CreateAsyncTextureUploadDesc(TextureID /*texture*/, int32_t /*dimension*/, const void* /*data*/, int32_t /*width*/, int32_t /*height*/,
                                               GraphicsFormat /*format*/, int32_t /*mipCount*/, uint32_t /*flags*/) { return nullptr; }
    virtual bool CreateAsyncTexture(void* desc, void** outHandle);
    virtual void UploadAsyncTextureData(void* /*desc*/, void* /*handle*/) {}
    virtual void ReleaseAsyncTextureHandle(void* /*handle*/) {}
    virtual void FinishAsyncTextureUpload(void* /*desc*/) {}
    // The texture made on a job under one id moves to another (the texture's
    // own); nothing on devices that make no textures on jobs.
    virtual void RebindTexture(int32_t /*dimension*/, TextureID /*from*/, TextureID /*to*/) {}
    virtual void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t width, int32_t height,
                                 GraphicsFormat format, int32_t mipCount, uint32_t flags) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t x, int32_t y,
                                        int32_t width, int32_t height, GraphicsFormat format, int32_t mip) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, GraphicsFormat format,
                                   int32_t mipCount, uint32_t flags) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t depth,
                                 GraphicsFormat format, int32_t mipCount, uint32_t flags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void UploadTexture2DArray(TextureID /*texture*/, const uint8_t* /*data*/, size_t /*size*/, int32_t /*width*/, int32_t /*height*/,
                                      int32_t /*slices*/, GraphicsFormat /*format*/, int32_t /*mipCount*/, uint32_t /*flags*/) {}
    virtual void UploadTextureCubeArray(TextureID /*texture*/, const uint8_t* /*data*/, size_t /*size*/, int32_t /*faceSize*/, int32_t /*cubes*/,
                                        GraphicsFormat /*format*/, int32_t /*mipCount*/, uint32_t /*flags*/) {}
    virtual void GenerateMips(RenderSurfaceHandle /*surface*/) {}
    virtual void CopyTexture(TextureID /*src*/, TextureID /*dst*/) {}
    virtual void CopyTextureElement(TextureID /*src*/, int32_t /*srcElement*/, int32_t /*srcMip*/, TextureID /*dst*/, int32_t /*dstElement*/,
                                    int32_t /*dstMip*/) {}
    virtual void CopyTextureRegion(TextureID /*src*/, int32_t /*srcElement*/, int32_t /*srcMip*/, int32_t /*srcX*/, int32_t /*srcY*/, int32_t /*width*/,
                                   int32_t /*height*/, TextureID /*dst*/, int32_t /*dstElement*/, int32_t /*dstMip*/, int32_t /*dstX*/, int32_t /*dstY*/) {}
    // Answers the tile size.
    virtual void CreateSparseTexture(TextureID texture, int32_t width, int32_t height, GraphicsFormat format, int32_t mipCount,
                                     int32_t& tileWidth, int32_t& tileHeight);
    virtual void UploadSparseTextureTile(TextureID /*texture*/, int32_t /*tileX*/, int32_t /*tileY*/, int32_t /*mip*/, const void* /*data*/,
                                         size_t /*dataSize*/) {}
    virtual bool IsRendererReady() = 0;
    virtual void SubmitFrameWithoutPresent() {}

    // Frames, device validity, CPU fences and context.
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void ForEachRenderThreadCallback(GfxDeviceCallback callback);
    virtual void PresentFrame() = 0;
    virtual void PresentFrameWithInterval(int32_t /*interval*/) { PresentFrame(); }
    // False: the device is lost and rendering is skipped.
    virtual bool IsValidState() { return true; }
    // Whether rendering may go on.
    virtual bool HandleInvalidState() { return true; }
    virtual void FlushCommands() {}
    virtual void FinishRendering() = 0;
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual bool HasCPUFencePassed(uint32_t /*fence*/) { return true; }
    virtual void WaitOnCPUFence(uint32_t /*fence*/) {}
    virtual void AcquireContext() {}
    virtual void ReleaseContext() {}

    // Immediate mode: the device's DrawImmediate (DrawImmediate.h).
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int32_t unit, float x, float y, float z);
    virtual void ImmediateBegin(GfxPrimitiveType type, uint32_t shaderChannelMask);
    virtual void ImmediateEnd();

    // Read-back and draw hooks.
    // 4 bytes per pixel.
    virtual bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) = 0;
    virtual bool ReadPixels(ImageReference& dst, int32_t left, int32_t bottom, int32_t width, int32_t height, int32_t destX,
                            int32_t destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y, int32_t width,
                                       int32_t height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void FinishStereoDrawCall() {}
    virtual void ReconfigureBackBuffer(const void* /*params*/) {}

    // Frame statistics and global depth bias.
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveFrameStats() { m_SavedFrameStats = m_FrameStats; }
    virtual void RestoreFrameStats() { m_FrameStats = m_SavedFrameStats; }
    virtual void SynchronizeFrameStats() {}
    virtual void SetGlobalDepthBias(float bias, float slopeBias);
    virtual void GetGlobalDepthBias(float& bias, float& slopeBias);

    // Profiling, debug names and native pointers.
    virtual void BeginProfileEvent(const ProfilerMarker* /*marker*/) {}
    virtual void EndProfileEvent(const ProfilerMarker* /*marker*/) {}
    virtual void ReservedHookA() {}
    virtual void ReservedHookB() {}
    virtual int32_t ReservedQueryA() { return 0; }
    virtual void ReservedHookC() {}
    virtual void ReservedHookD() {}
    virtual void ReservedHookE() {}
    virtual int32_t ReservedQueryB() { return 0; }
    virtual void SetTextureName(TextureID /*texture*/, const char* /*name*/) {}
    virtual void SetRenderSurfaceName(RenderSurfaceBase* /*surface*/, const char* /*name*/) {}
    virtual void SetBufferName(GfxBuffer* /*buffer*/, const char* /*name*/) {}
    virtual void SetGpuProgramName(GpuProgram* /*program*/, const char* /*name*/) {}
    virtual void* GetNativeDeviceHandle() { return nullptr; }
    virtual void* GetNativeTexturePointer(TextureID /*texture*/) { return nullptr; }
    virtual void* GetNativeBufferPointer(GfxBuffer* /*buffer*/) { return nullptr; }

    // Plug-in callbacks and buffer ids.
    virtual void InsertCustomMarkerCallback(GfxPluginEventFunction callback, uint64_t value);
    // The 32-byte record is passed as the data of event 6.
    virtual void InsertCustomMarkerRecord(GfxMarkerCallback callback, const void* record);
    // The callback with (event id, data) in command order. A non-zero size
    // copies that many bytes of data along (a threaded device hands the copy);
    // size 0 passes the pointer itself, which must stay valid until it runs.
    virtual void InsertCallbackWithData(GfxMarkerCallback callback, int32_t eventId, void* data, size_t size);
    virtual void IssuePluginCustomTextureUpdate(GfxTextureUpdateCallback callback, const void* params);
    virtual void InvokePluginEventCallbacks(const void* eventData);
    virtual void InsertCustomBlitCallback(GfxBlitCallback callback, void* userData);
    virtual int32_t CreateBufferID();
    virtual void FreeBufferID(int32_t /*id*/) {}

    // Compute buffers and asynchronous read-back.
    virtual void SetComputeBufferData(GfxBuffer* /*buffer*/, const void* /*data*/, size_t /*size*/, size_t /*offset*/) {}
    virtual void GetComputeBufferData(GfxBuffer* /*buffer*/, void* /*dest*/, size_t /*size*/, size_t /*offset*/) {}
    virtual void SetComputeBufferCounterValue(GfxBuffer* /*buffer*/, uint32_t /*value*/) {}
    virtual void CopyComputeBufferCount(GfxBuffer* /*src*/, GfxBuffer* /*dst*/, uint32_t /*dstOffset*/) {}
    virtual void CopyBuffer(GfxBuffer* src, GfxBuffer* dst);
    virtual GfxAsyncReadbackData* CreateAsyncReadbackData();
    virtual void DeleteAsyncReadbackData(GfxAsyncReadbackData* data);
    virtual void RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequest& request);
    virtual void UpdateAsyncReadbackData(GfxAsyncReadbackData* /*data*/, bool /*wait*/) {}

    // Random-write targets, compute programs and draws without vertex buffers.
    virtual void SetRandomWriteTargetTexture(int32_t /*index*/, TextureID /*texture*/) {}
    virtual void SetRandomWriteTargetBuffer(int32_t /*index*/, int32_t /*bufferId*/) {}
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasActiveRandomWriteTarget() { return false; }
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t* /*code*/, size_t /*size*/) { return {}; }
    virtual void DestroyComputeProgram(ComputeProgramHandle& /*program*/) {}
    virtual void ResolveComputeProgramResources(ComputeProgramHandle /*program*/) {}
    virtual void CreateComputeConstantBuffers(int32_t /*count*/, const uint32_t* /*sizes*/, void** /*handles*/) {}
    virtual void DestroyComputeConstantBuffers(int32_t /*count*/, void** /*handles*/) {}
    virtual void SetComputeUniform(ComputeProgramHandle /*program*/, uint32_t /*offset*/, size_t /*size*/, const void* /*data*/) {}
    virtual void UpdateComputeConstantBuffers(int32_t /*count*/, void** /*handles*/, const void* /*data*/) {}
    virtual void UpdateComputeResources(ComputeProgramHandle /*program*/, const void* /*resources*/) {}
    virtual void SetComputeProgram(ComputeProgramHandle /*program*/) {}
    virtual void DispatchComputeProgram(ComputeProgramHandle /*program*/, int32_t /*x*/, int32_t /*y*/, int32_t /*z*/) {}
    virtual void DispatchComputeProgramIndirect(ComputeProgramHandle /*program*/, uint32_t /*argsBufferId*/, uint32_t /*argsOffset*/) {}
    virtual void SetCommandBufferExecutionMode(int32_t /*mode*/) {}
    virtual void DrawNullGeometry(GfxPrimitiveType /*topology*/, int32_t /*vertexCount*/, int32_t /*instanceCount*/) {}
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType /*topology*/, GfxBuffer* /*args*/, uint32_t /*argsOffset*/) {}
    virtual void DrawNullGeometryIndexed(GfxPrimitiveType /*topology*/, GfxBuffer* /*indexBuffer*/, int32_t /*indexCount*/, int32_t /*instanceCount*/,
                                         int32_t /*firstIndex*/) {}
    virtual void DrawNullGeometryIndexedIndirect(GfxPrimitiveType /*topology*/, GfxBuffer* /*indexBuffer*/, uint32_t /*argsBufferId*/,
                                                 uint32_t /*argsOffset*/) {}
    virtual void SetDrawBuffersMask(int32_t /*mask*/) {}
    virtual void WaitForGPUIdle(int32_t /*value*/) {}

    // Stereo and VR, uploads, state snapshots, asynchronous commands, present
    // timing, GPU fences, render targets and passes.
    virtual void SetSinglePassStereo(int32_t mode);
    virtual void SendVRDeviceEvent(int32_t eventId, intptr_t data);
    virtual bool ReservedFlagQuery() { return true; }
    virtual uint64_t GetDeviceCacheKey() { return 0; }
    virtual int32_t ReservedQueryC() { return 0; }
    virtual bool RecreateBackBuffer(int32_t /*displayIndex*/) { return false; }
    // Run the upload manager's time slice and its wait for one upload on the
    // device's thread: upload is the command, data its version; a null
    // settings pointer keeps the manager's settings.
    virtual void ProcessAsyncUploadTimeSlice(int32_t timeSliceMs, const AsyncUploadSettings* settings);
    virtual void WaitForAsyncUpload(void* upload, void* data, const AsyncUploadSettings* settings);
    virtual void SaveDeviceState(GfxDeviceStateSnapshot& snapshot);
    virtual void RestoreDeviceState(const GfxDeviceStateSnapshot& snapshot);
    virtual void CopyDeviceStateFrom(GfxDevice& other);
    virtual void SetOwnerThread(uint64_t /*thread*/) {}
    // Runs callback(scratches[i], arg) for each job once dependsOn is done:
    // the base device in order on the calling thread, releasing each
    // scratch's per-run state after its job.
    virtual void ExecuteAsync(int32_t count, GfxAsyncCommandCallback callback, GfxDeviceAsyncCommand::ArgScratch** scratches,
                              GfxDeviceAsyncCommand::Arg* arg, JobFence& dependsOn);
    // How many jobs a command over itemCount items is split into; a device may
    // replace the fence the jobs depend on.
    virtual int32_t GetAsyncJobCount(uint32_t /*itemCount*/, JobFence& /*dependsOn*/) { return 1; }
    virtual uint32_t GetMinItemsPerAsyncJob(const JobFence& /*dependsOn*/) { return 128; }
    // Drops the caller's reference on a command argument; a threaded device
    // drops it in stream order, after the jobs recorded before.
    virtual void ReleaseAsyncCommandArg(GfxDeviceAsyncCommand::Arg* arg);
    virtual int32_t ReservedQueryD() { return 0; }
    virtual GfxDeviceClient* GetPreparedThreadedDeviceClient();
    virtual int32_t GetDefaultPresentTiming() { return kGfxPresentTimingAfterScriptUpdate; }
    virtual void StoreOpaquePointer(void* const* value) { m_OpaquePointer = value ? *value : nullptr; }
    virtual RenderSurfaceBase* AllocRenderSurfaceAlias() { return nullptr; }
    virtual void SetRenderSurfaceAlias(RenderSurfaceBase** alias, RenderSurfaceBase* real, int32_t /*value*/) { *alias = real; }
    virtual void FreeRenderSurfaceAlias(RenderSurfaceBase** alias) { *alias = nullptr; }
    // Stamps the fence (Runtime/GfxDevice/GPUFence.h) on the queue; the two
    // values say where, as the device reads them.
    virtual void InsertGPUFence(GPUFence* /*fence*/, int32_t /*first*/, int32_t /*second*/) {}
    virtual void WaitOnGPUFence(GPUFence* /*fence*/, int32_t /*stage*/) {}
    virtual void InvokeDeviceCallbacks();
    virtual void SetRenderTargetsImpl(const RenderTargetSetup& setup) = 0;
    virtual bool HasGPUFencePassed(uint32_t /*fenceValue*/) { return true; }
    virtual void ReleaseGPUFence(uint32_t /*fenceValue*/) {}
    // The emulation of passes through render-target setups; back ends with
    // native passes replace all three.
    virtual void BeginRenderPassImpl(const RenderPassSetup& setup);
    virtual void NextSubPassImpl();
    virtual void EndRenderPassImpl();
    // Drops the device's reference to a texture's pixel data: the base at once.
    virtual void DropPixelDataReference(ThreadSharedObject* pixelData);

    // Engine-side operations outside the slot table.
    virtual void SetColorSpaceLinear(bool linear) { m_ColorSpaceLinear = linear; }
    // 0 present if a frame is pending, 1 present now, anything else do not present.
    virtual int32_t GetPresentDecision() { return 1; }
    virtual void SetActiveDisplay(int32_t /*displayIndex*/) {}
    virtual void SetStereoActiveEye(int32_t /*eye*/) {}
    // At the point of the frame that is the device's present timing, or at
    // kGfxPresentTimingAlways: syncs the pending jobs, runs the end-of-frame
    // work and updates the GPU fences (their result; 0 without fences).
    virtual int32_t FlushPresentIfTiming(int32_t point);
    // Retires the frame's dynamic geometry, completes its geometry-job fences,
    // runs the device callbacks (phase 0, then 1) and keeps a new CPU fence
    // for the next frame's geometry jobs.
    static void EndOfFrameGraphicsWork(GfxDevice& device);
    int32_t GetPresentTiming() const { return m_PresentTiming; }
    void SetPresentTiming(int32_t timing) { m_PresentTiming = timing; }
    // The back buffer becomes the active render target.
    virtual void SetBackBufferActive() {}

    // Geometry buffers kept mapped while the GPU draws from them
    // (kGfxBufferUsagePersistent): what the back end offers (the threaded
    // client answers its real device's), and a switch that forbids pooling
    // them whatever it offers.
    virtual bool HasPersistentGeometryBuffers() const { return m_PersistentGeometryBuffers; }
    void SetPersistentGeometryBuffers(bool offered) { m_PersistentGeometryBuffers = offered; }
    bool ArePooledGeometryBuffersForbidden() const { return m_PooledGeometryBuffersForbidden; }
    void ForbidPooledGeometryBuffers(bool forbid) { m_PooledGeometryBuffersForbidden = forbid; }

    // Non-virtual services of the base.
    int32_t GetRenderer() const { return m_Renderer; }
    // Bytes the created render textures estimate they hold, and the grabs into them.
    int64_t GetRenderTextureBytes() const { return m_RenderTextureBytes; }
    void AddRenderTextureBytes(int64_t delta) { m_RenderTextureBytes += delta; }
    uint32_t GetRenderTextureGrabCount() const { return m_RenderTextureGrabs; }
    void CountRenderTextureGrab() { ++m_RenderTextureGrabs; }
    bool IsColorSpaceLinear() const { return m_ColorSpaceLinear; }
    bool IsInsideFrame() const { return m_Flags.insideFrame; }
    // Binds the targets through the back end and keeps their mip, face and
    // slice; a depth surface among the colours or a colour surface as depth
    // is logged and binds nothing.
    void SetRenderTargets(const RenderTargetSetup& setup);
    // A pass of attachments and subpasses: validated (an invalid one is logged
    // and not begun), kept, and begun at subpass 0.
    void BeginRenderPass(const RenderPassSetup& setup);
    void NextSubPass();
    void EndRenderPass();
    // The pass kept since the last BeginRenderPass; null before.
    const RenderPassSetup* GetRenderPass() const;
    DynamicVBO& GetDynamicVBO();
    // Indices for drawing each quad as two triangles; null above 16384
    // quads without 32-bit index support.
    GfxBuffer* GetQuadIndexBuffer(int32_t quadCount);
    void CreateDefaultVertexBuffers();
    // Deletes the shared buffers (default vertices, quad indices, the dynamic
    // vertex buffer's storage); back ends call it from their destructors.
    void ReleaseSharedResources();
    void DestroyRenderPassState();
    void DestroyRecentVertexDeclarations();
    TextureID CreateTextureIDForDevice();
    void RegisterDeviceCallback(GfxDeviceCallback callback);
    // Allocates each instruction's temporary memory and schedules its job;
    // the fence callback receives each job's fence.
    void ScheduleGeometryMemoryJobs(JobFunc job, GeometryJobFenceCallback fenceCallback, const GeometryJobMemoryInstruction* instructions,
                                    int32_t count);
    void LinkBuffer(GfxBuffer* buffer);
    void UnlinkBuffer(GfxBuffer* buffer);
    int32_t GetLinkedBufferCount() const;
    int32_t GetStereoActiveEyeMask() const { return m_Flags.stereoActiveEyeMask; }
    void SetStereoActive(bool active) { m_StereoSupport.SetActive(active); }
    void SetStereoEyeIndex(int32_t eye);
    RenderSurfaceHandle AliasRenderSurface(TextureID texture, const RenderSurfaceBase* source);

    const GfxBuiltinParams& GetBuiltinParams() const { return m_BuiltinParams; }
    GfxBuiltinParams& GetBuiltinParamsForWrite() { return m_BuiltinParams; }
    const GfxRenderFlags& GetRenderFlags() const { return m_Flags; }
    uint32_t GetBuiltinParamsDirtyMask() const { return m_BuiltinParamsDirtyMask; }
    void ClearBuiltinParamsDirtyMask() { m_BuiltinParamsDirtyMask = 0; }
    bool IsStateDirty() const { return m_Flags.stateDirty; }
    void ClearStateDirty() { m_Flags.stateDirty = false; }
    int32_t GetStencilRef() const { return m_StencilRef; }
    int32_t GetMaxFramesInFlight() const { return m_MaxFramesInFlight; }
    int32_t GetCurrentSubPass() const { return m_CurrentSubPass; }
    const FastPropertyName& GetFBInputName(int32_t index) const { return m_FBInputNames[index]; }
    const GfxDeviceStats& GetFrameStats() const { return m_FrameStats; }
    GfxDeviceStats& GetFrameStatsForWrite() { return m_FrameStats; }
    StereoSupport& GetStereoSupport() { return m_StereoSupport; }
    MemLabelId GetMemoryLabel() const { return m_MemoryLabel; }
    bool IsDynamicBatchOpen() const { return m_Batch.chunkOpen; }

protected:
    GfxDevice(MemLabelId label, int32_t renderer);

    void CreateImmediateDraw();
    void DestroyImmediateDraw();

    // Sets the back-buffer surfaces (their backBuffer flag set).
    void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);

    StereoSupport m_StereoSupport;
    MemLabelId m_MemoryLabel;
    GfxBuiltinParams m_BuiltinParams;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldViewMatrix;
    bool m_WorldViewDirty = true;
    GfxRenderFlags m_Flags;
    GfxDeviceStats m_FrameStats;
    GfxDeviceStats m_SavedFrameStats;
    GfxBuffer* m_DefaultVertexBuffers[2] = {};
    GfxBuffer* m_QuadIndexBuffer16 = nullptr;
    GfxBuffer* m_QuadIndexBuffer32 = nullptr;
    int32_t m_QuadIndexBuffer32QuadCount = 0;
    int32_t m_StencilRef = 0;
    uint32_t m_BuiltinParamsDirtyMask = 0;
    int32_t m_Renderer;
    int32_t m_MaxFramesInFlight = 0;
    int32_t m_RealDeviceValue = 0;
    int64_t m_RenderTextureBytes = 0;
    uint32_t m_RenderTextureGrabs = 0;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    DrawImmediate* m_ImmediateDraw = nullptr;
    FrameTimingManager* m_FrameTimingManager = nullptr;
    dynamic_array<JobFence> m_PendingJobFences;
    int32_t m_CurrentSubPass = -1;
    int32_t m_DepthAttachmentIndex = -1;
    // The kept pass and its computed actions; made by the first pass.
    struct RenderPassState* m_RenderPass = nullptr;
    // The four recent-layout blocks; made on first use.
    class VertexDeclarationRecentCache* m_RecentVertexDeclarations = nullptr;
    DynamicVBO* m_DynamicVBO = nullptr;
    dynamic_array<GfxDeviceCallback> m_DeviceCallbacks;
    dynamic_array<uint8_t> m_InstanceDataScratch;
    // Sentinel of the list of every buffer the device made.
    GfxBuffer* m_Buffers = nullptr;
    dynamic_array<TextureID> m_OwnedTextureIDs;
    FastPropertyName m_FBInputNames[kFBInputNameCount];
    int32_t m_PresentTiming = kGfxPresentTimingAfterScriptUpdate;
    void* m_OpaquePointer = nullptr;

    // The open dynamic batch.
    struct DynamicBatchState
    {
        bool chunkOpen = false;
        uint64_t startTicks = 0;
        uint32_t stride = 0;
        uint32_t vertexBudget = 0;
        uint32_t indexBudget = 0;
        GfxPrimitiveType topology = kPrimitiveTriangles;
        uint8_t* vertexWrite = nullptr;
        uint16_t* indexWrite = nullptr;
        uint32_t verticesWritten = 0;
        uint32_t indicesWritten = 0;
        uint32_t meshCount = 0;
        int32_t drawValues[2] = {};
        void* userData = nullptr;
    };
    DynamicBatchState m_Batch;

private:
    bool m_ColorSpaceLinear = false;
    bool m_PersistentGeometryBuffers = false;
    bool m_PooledGeometryBuffersForbidden = false;
};

// A device that can run on a render thread.
class GfxThreadableDevice : public GfxDevice
{
public:
    // Programs are bound through GraphicsHelper on these devices: logs an error.
    void SetShadersMainThread(SubProgram* const* stages, const ShaderPropertySheet* material, const ShaderPropertySheet* context) override;

    // False for a device whose context cannot follow it to a render thread:
    // a client then runs it on the calling thread, as in threading mode 1.
    virtual bool CanRunOnRenderThread() const { return true; }
    virtual void SetWorkerThreadActive(bool /*active*/) {}
    virtual void SetShadersThreadable(GpuProgram* const* /*programs*/, const GpuProgramParameters* const* /*params*/, const uint8_t* /*values*/) {}
    virtual void* BeginBufferWriteThreadSafe(GfxBuffer* /*buffer*/, size_t /*offset*/, size_t /*size*/) { return nullptr; }
    virtual void EndBufferWriteThreadSafe(GfxBuffer* /*buffer*/, size_t /*bytesWritten*/) {}

protected:
    using GfxDevice::GfxDevice;
};

// The current device (the threaded client when rendering is threaded) and
// the device that executes commands; null until set.
bool IsGfxDeviceCreated();
GfxDevice& GetGfxDevice();
void SetGfxDevice(GfxDevice* device);
GfxDevice& GetRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
// A device job that runs on a thread other than the current device's (a
// render thread running an asynchronous command on the real device) draws on
// its own device: while the scope lives, GetGfxDevice on that thread answers it.
class GfxDeviceJobScope
{
public:
    explicit GfxDeviceJobScope(GfxDevice& device);
    ~GfxDeviceJobScope();
    GfxDeviceJobScope(const GfxDeviceJobScope&) = delete;
    GfxDeviceJobScope& operator=(const GfxDeviceJobScope&) = delete;

private:
    GfxDevice* m_Previous;
};
// Whether the calling thread owns the real device (the render thread when
// rendering is threaded, else the main thread).
bool IsRealGfxDeviceThreadOwner();
// Creates the process-wide device-layer statics (the texture-id map, the
// scalable-surface registry) on first use.
void EnsureGraphicsStatics();
// Destroys the installed device, if any (tests).
void ResetGfxDeviceForTests();
