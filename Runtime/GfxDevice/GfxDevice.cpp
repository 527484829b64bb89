#include "Runtime/GfxDevice/GfxDevice.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceErrors.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/ScalableSurfaceRegistry.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/GfxDevice/TextureIdAllocator.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Plugins.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

namespace
{
constexpr const char* kGfxDeviceSourceFile = "Runtime/GfxDevice/GfxDevice";
// The custom-marker event that carries a 32-byte record.
constexpr int32_t kCustomMarkerRecordEvent = 6;
} // namespace

void EnsureGraphicsStatics()
{
    GetTextureIdMap();
    GetScalableSurfaceRegistry();
}

void LogGfxDeviceError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kGfxDeviceSourceFile, line));
}

bool CheckWholeBufferData(const GfxBuffer& buffer, size_t size)
{
    if (size >= buffer.desc.size)
        return true;
    const core::string message = Format("UpdateBufferData: %zu bytes given for a buffer of %zu bytes; the whole buffer is uploaded", size,
                                        static_cast<size_t>(buffer.desc.size));
    LogGfxDeviceError(message.c_str(), __LINE__);
    return false;
}

void GfxDeviceStats::Reset()
{
    const GfxDeviceStats fresh;
    uint32_t keptLimits[7];
    std::memcpy(keptLimits, limits, sizeof(limits));
    *this = fresh;
    std::memcpy(limits, keptLimits, sizeof(limits));
}

void GfxBuiltinParams::Reset()
{
    dirty = true;
    for (Vector4f& vector : vectors)
        vector = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (int light = 0; light < kBuiltinLightPositionCount; ++light)
        vectors[kBuiltinVectorFirstLightPosition + light].x = 1.0f;
    for (Matrix4x4f& matrix : matrices)
        matrix.SetIdentity();
    for (auto& slot : textureSlots)
    {
        slot[0] = 0;
        slot[1] = 1;
        slot[2] = 0;
        slot[3] = -1;
    }
}

GfxDevice::GfxDevice(MemLabelId label, int32_t renderer)
    : m_MemoryLabel(label), m_Renderer(renderer), m_PendingJobFences(label), m_DeviceCallbacks(label),
      m_InstanceDataScratch(label), m_OwnedTextureIDs(label)
{
    EnsureGraphicsStatics();
    m_BuiltinParams.Reset();
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    static const char* const kFBInputNames[kFBInputNameCount] = {
        "_QuarnFBInput0", "_QuarnFBInput1", "_QuarnFBInput2", "_QuarnFBInput3",
        "_QuarnFBInput4", "_QuarnFBInput5", "_QuarnFBInput6", "_QuarnFBInput7",
    };
    for (int i = 0; i < kFBInputNameCount; ++i)
        m_FBInputNames[i].Init(kFBInputNames[i]);
    ResetFrameStats();
    void* sentinel = AllocateMemory(sizeof(GfxBuffer), alignof(GfxBuffer), label, 0, kGfxDeviceSourceFile, __LINE__);
    m_Buffers = new (sentinel) GfxBuffer();
    m_Buffers->prev = m_Buffers->next = m_Buffers;
    m_StereoSupport.Initialize(this, nullptr);
    CreateImmediateDraw();
}

GfxDevice::~GfxDevice()
{
    DestroyImmediateDraw();
    DestroyRenderPassState();
    DestroyRecentVertexDeclarations();
    if (m_DynamicVBO)
    {
        m_DynamicVBO->~DynamicVBO();
        FreeMemory(m_DynamicVBO, m_MemoryLabel);
        m_DynamicVBO = nullptr;
    }
    for (TextureID texture : m_OwnedTextureIDs)
        ::FreeTextureID(texture);
    m_OwnedTextureIDs.clear();
    m_Buffers->~GfxBuffer();
    FreeMemory(m_Buffers, m_MemoryLabel);
    m_Buffers = nullptr;
}

void GfxDevice::InvalidateState()
{
    m_Flags.userBackfaceMode = false;
    m_Flags.forceCullMode = -1;
    m_Flags.stateDirty = true;
    if (m_ImmediateDraw)
        m_ImmediateDraw->ResetCurrent();
}

void GfxDevice::BeforePluginRender()
{
    InvalidateState();
}

void GfxDevice::AfterPluginRender()
{
    InvalidateState();
}

void GfxDevice::SetActiveGraphicsTier(int32_t tier)
{
    GetGraphicsCaps().activeTier = tier;
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    SetOddNegativeScale((transformType & 0x4) != 0);
}

void GfxDevice::SetStereoActiveEyeMask(int32_t mask)
{
    m_Flags.stereoActiveEyeMask = mask;
    m_Flags.stateDirty = true;
}

const Matrix4x4f& GfxDevice::GetStereoViewProjectionMatrix(int32_t eye)
{
    return m_StereoSupport.GetStereoViewProjectionMatrix(eye);
}

void GfxDevice::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    m_StereoSupport.SetStereoMatrix(eye, kind, matrix);
}

void GfxDevice::GetStereoMatrix(int32_t eye, int32_t kind, Matrix4x4f& out)
{
    m_StereoSupport.GetStereoMatrix(eye, kind, out);
}

void GfxDevice::SetStereoViewport(int32_t eye, const RectInt& rect)
{
    m_StereoSupport.SetStereoViewport(eye, rect, m_Flags.stereoEyeIndex);
}

void GfxDevice::SetStereoScissorRects(const RectInt rects[2])
{
    m_StereoSupport.SetStereoScissorRects(rects);
}

void GfxDevice::PushStereoMatrices()
{
    m_StereoSupport.PushMatrices();
}

void GfxDevice::PopStereoMatrices()
{
    m_StereoSupport.PopMatrices();
}

void GfxDevice::SetStereoEyeIndex(int32_t eye)
{
    m_BuiltinParams.vectors[kBuiltinVectorStereoEyeIndex].x = eye != 0 ? 1.0f : 0.0f;
    m_BuiltinParams.dirty = true;
    m_Flags.stereoEyeIndex = eye;
    m_Flags.stateDirty = true;
}

void GfxDevice::SetSinglePassStereo(int32_t mode)
{
    if (mode == m_Flags.singlePassStereoMode)
        return;
    m_Flags.singlePassStereoMode = mode;
    m_StereoSupport.SetSinglePassStereoMode(mode);
    m_Flags.stateDirty = true;
}

void GfxDevice::SendVRDeviceEvent(int32_t eventId, intptr_t data)
{
    if (IVRDevice* vr = GetIVRDevice())
        vr->HandleRenderThreadEvent(eventId, static_cast<uint64_t>(data));
}

void GfxDevice::SetInstancePropertiesShared(const ShaderPropertySheet* sheet)
{
    if (sheet)
        SetInstanceProperties(*sheet);
}

// No back end of this build makes programs: the OpenGL ES and Metal types
// give null until their devices exist.
GpuProgram* GfxDevice::CreateGpuProgram(int32_t programType, const char* /*source*/, GpuProgramCreateArgs* /*args*/)
{
    if (IsGpuProgramTypeUnrecognised(programType))
        LogUnrecognisedGpuProgramType();
    return nullptr;
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    if (program)
        DestroyGpuProgramObject(program);
}

void GfxDevice::SyncPendingJobs()
{
    for (JobFence& fence : m_PendingJobFences)
        SyncFence(fence);
    m_PendingJobFences.clear();
}

int32_t GfxDevice::FlushPresentIfTiming(int32_t point)
{
    if (point != kGfxPresentTimingAlways && point != m_PresentTiming)
        return 0;
    GfxDevice& current = IsGfxDeviceCreated() ? GetGfxDevice() : *this;
    current.SyncPendingJobs();
    EndOfFrameGraphicsWork(current);
    if (GPUFencePool* fences = GetGPUFencePool())
        fences->Update(current);
    return 0;
}

void GfxDevice::ReleaseSharedMeshData(SharedMeshData* data)
{
    if (data)
        data->Release();
}

void GfxDevice::ReleaseSharedData(ThreadSharedObject* data)
{
    if (data)
        data->Release();
}

void GfxDevice::ReleaseThreadSharedObject(ThreadSharedObject* object)
{
    if (object)
        object->Release();
}

void GfxDevice::DropPixelDataReference(ThreadSharedObject* pixelData)
{
    if (pixelData)
        pixelData->Release();
}

GfxGpuFenceHandle GfxDevice::CreateAndInsertGPUFenceHandle()
{
    GfxGpuFenceHandle handle = CreateGPUFenceHandle();
    InsertGPUFenceHandle(&handle);
    return handle;
}

TextureID GfxDevice::CreateTextureID()
{
    return ::CreateTextureID();
}

void GfxDevice::FreeTextureID(TextureID texture)
{
    ::FreeTextureID(texture);
}

TextureID GfxDevice::CreateTextureIDForDevice()
{
    const TextureID texture = CreateTextureID();
    m_OwnedTextureIDs.push_back(texture);
    return texture;
}

void GfxDevice::ProcessAsyncUploadTimeSlice(int32_t timeSliceMs, const AsyncUploadSettings* settings)
{
    AsyncUploadManager& manager = GetAsyncUploadManager();
    manager.TimeSlicedUpload(*this, timeSliceMs, settings ? *settings : manager.GetSettings());
}

void GfxDevice::WaitForAsyncUpload(void* upload, void* data, const AsyncUploadSettings* settings)
{
    AsyncUploadManager& manager = GetAsyncUploadManager();
    const AsyncUploadHandle handle{static_cast<AsyncUploadCommand*>(upload), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data))};
    manager.SyncUpload(*this, handle, settings ? *settings : manager.GetSettings());
}

bool GfxDevice::CreateAsyncTexture(void* /*desc*/, void** outHandle)
{
    if (outHandle)
        *outHandle = nullptr;
    return false;
}

void GfxDevice::CreateSparseTexture(TextureID /*texture*/, int32_t /*width*/, int32_t /*height*/, GraphicsFormat /*format*/,
                                    int32_t /*mipCount*/, int32_t& tileWidth, int32_t& tileHeight)
{
    tileWidth = 1;
    tileHeight = 1;
}

void GfxDevice::ForEachRenderThreadCallback(GfxDeviceCallback callback)
{
    if (callback)
        callback(*this, 1);
}

void GfxDevice::ResetFrameStats()
{
    m_FrameStats.Reset();
}

void GfxDevice::BeginFrameStats()
{
    m_FrameStats.insideFrame = true;
    m_FrameStats.startTicks = GetTimeTicks();
}

void GfxDevice::EndFrameStats()
{
    m_FrameStats.insideFrame = false;
    m_FrameStats.renderTime += static_cast<float>(TicksToSeconds(GetTimeTicks() - m_FrameStats.startTicks));
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_Flags.globalDepthBias = bias;
    m_Flags.globalSlopeDepthBias = slopeBias;
    m_Flags.stateDirty = true;
}

void GfxDevice::GetGlobalDepthBias(float& bias, float& slopeBias)
{
    bias = m_Flags.globalDepthBias;
    slopeBias = m_Flags.globalSlopeDepthBias;
}

void GfxDevice::InsertCustomMarkerCallback(GfxPluginEventFunction callback, uint64_t value)
{
    if (callback)
        callback(value, 0);
}

void GfxDevice::InsertCustomMarkerRecord(GfxMarkerCallback callback, const void* record)
{
    if (callback)
        callback(kCustomMarkerRecordEvent, const_cast<void*>(record));
}

void GfxDevice::InsertCallbackWithData(GfxMarkerCallback callback, int32_t eventId, void* data, size_t /*size*/)
{
    if (callback)
        callback(eventId, data);
}

void GfxDevice::IssuePluginCustomTextureUpdate(GfxTextureUpdateCallback /*callback*/, const void* /*params*/)
{
    LogGfxDeviceError("IssuePluginCustomTextureUpdate is not supported by this GfxDevice", __LINE__);
}

void GfxDevice::InvokePluginEventCallbacks(const void* eventData)
{
    PluginsIssueRenderEvent(eventData ? *static_cast<const int32_t*>(eventData) : 0);
}

void GfxDevice::InsertCustomBlitCallback(GfxBlitCallback callback, void* userData)
{
    BeforePluginRender();
    if (callback)
        callback(userData);
    AfterPluginRender();
}

int32_t GfxDevice::CreateBufferID()
{
    return ::CreateBufferID();
}

void GfxDevice::CopyBuffer(GfxBuffer* /*src*/, GfxBuffer* /*dst*/)
{
    LogGfxDeviceError("CopyBuffer is not supported by this GfxDevice", __LINE__);
}

GfxAsyncReadbackData* GfxDevice::CreateAsyncReadbackData()
{
    void* memory = AllocateMemory(sizeof(GfxAsyncReadbackData), alignof(GfxAsyncReadbackData), m_MemoryLabel, 0,
                                  kGfxDeviceSourceFile, __LINE__);
    return new (memory) GfxAsyncReadbackData();
}

void GfxDevice::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    if (!data)
        return;
    data->~GfxAsyncReadbackData();
    FreeMemory(data, m_MemoryLabel);
}

void GfxDevice::RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequest& /*request*/)
{
    if (!data)
        return;
    LogGfxDeviceError("This GfxDevice does not support asynchronous readback", __LINE__);
    data->SetStatus(kAsyncReadbackFailed);
}

void GfxDevice::SaveDeviceState(GfxDeviceStateSnapshot& snapshot)
{
    snapshot.params = m_BuiltinParams;
    snapshot.world = m_WorldMatrix;
    snapshot.projection = m_ProjectionMatrix;
    snapshot.worldView = m_WorldViewMatrix;
    snapshot.worldViewDirty = m_WorldViewDirty;
    snapshot.flags = m_Flags;
}

void GfxDevice::RestoreDeviceState(const GfxDeviceStateSnapshot& snapshot)
{
    m_BuiltinParams = snapshot.params;
    m_WorldMatrix = snapshot.world;
    m_ProjectionMatrix = snapshot.projection;
    m_WorldViewMatrix = snapshot.worldView;
    m_WorldViewDirty = snapshot.worldViewDirty;
    m_Flags = snapshot.flags;
}

void GfxDevice::CopyDeviceStateFrom(GfxDevice& other)
{
    GfxDeviceStateSnapshot snapshot;
    other.SaveDeviceState(snapshot);
    RestoreDeviceState(snapshot);
}

void GfxDevice::ExecuteAsync(int32_t count, GfxAsyncCommandCallback callback, GfxDeviceAsyncCommand::ArgScratch** scratches,
                             GfxDeviceAsyncCommand::Arg* arg, JobFence& dependsOn)
{
    SyncFence(dependsOn);
    for (int32_t i = 0; i < count; ++i)
    {
        GfxDeviceAsyncCommand::ArgScratch* scratch = scratches[i];
        if (!scratch)
            continue;
        scratch->device = this;
        if (callback)
            callback(scratch, arg);
        scratch->ReleaseAfterJob();
    }
}

void GfxDevice::ReleaseAsyncCommandArg(GfxDeviceAsyncCommand::Arg* arg)
{
    if (arg)
        arg->Release();
}

GfxDeviceClient* GfxDevice::GetPreparedThreadedDeviceClient()
{
    LogGfxDeviceError("GetPreparedThreadedDeviceClient is not supported by this GfxDevice", __LINE__);
    return nullptr;
}

void GfxDevice::InvokeDeviceCallbacks()
{
    for (int32_t phase = 0; phase < 2; ++phase)
    {
        for (GfxDeviceCallback callback : m_DeviceCallbacks)
            callback(*this, phase);
    }
}

void GfxDevice::RegisterDeviceCallback(GfxDeviceCallback callback)
{
    if (callback)
        m_DeviceCallbacks.push_back(callback);
}


void GfxThreadableDevice::SetShadersMainThread(SubProgram* const* /*stages*/, const ShaderPropertySheet* /*material*/,
                                               const ShaderPropertySheet* /*context*/)
{
    LogGfxDeviceError("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead", __LINE__);
}
