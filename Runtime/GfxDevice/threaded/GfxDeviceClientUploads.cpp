// The client's asynchronous uploads and GPU fences. A fence named by a
// command gets one reference, which the worker drops after using it.
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GPUFence.h"

void GfxDeviceClient::ProcessAsyncUploadTimeSlice(int32_t timeSliceMs, const AsyncUploadSettings* settings)
{
    if (!Writes(kGfxCmd_ProcessAsyncUploadTimeSlice))
        return m_Real->ProcessAsyncUploadTimeSlice(timeSliceMs, settings);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_ProcessAsyncUploadTimeSlice);
    writer.WriteValue(timeSliceMs);
    // Only the address of the settings is queued, not their contents, so the object must outlive
    // this call and last until the command has been carried out.
    writer.WriteValue4Aligned(reinterpret_cast<uint64_t>(settings));
    writer.Submit();
}

void GfxDeviceClient::WaitForAsyncUpload(void* upload, void* data, const AsyncUploadSettings* settings)
{
    if (!Writes(kGfxCmd_WaitForAsyncUpload))
        return m_Real->WaitForAsyncUpload(upload, data, settings);
    // The two addresses form one 16-byte block, and the settings address follows as a separate
    // value. What they point to is not copied, so it must stay alive until the command has run.
    const uint64_t block[2] = {reinterpret_cast<uint64_t>(upload), reinterpret_cast<uint64_t>(data)};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_WaitForAsyncUpload);
    writer.WriteBlockOf(block, 8);
    writer.WriteValue4Aligned(reinterpret_cast<uint64_t>(settings));
    writer.Submit();
}

void GfxDeviceClient::InsertGPUFence(GPUFence* fence, int32_t first, int32_t second)
{
    if (!Writes(kGfxCmd_InsertGPUFence))
        return m_Real->InsertGPUFence(fence, first, second);
    // The null test must come before Retain. The direct path above hands a null fence on
    // unchanged.
    if (!fence)
        return;
    // Taken before the pointer enters the stream, so the caller may release its own reference as
    // soon as this returns without destroying a fence the queued command still names.
    fence->Retain();
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_InsertGPUFence);
    writer.WritePointer(fence);
    writer.WriteValue(first);
    writer.WriteValue(second);
    writer.Submit();
}

void GfxDeviceClient::WaitOnGPUFence(GPUFence* fence, int32_t stage)
{
    if (!Writes(kGfxCmd_WaitOnGPUFence))
        return m_Real->WaitOnGPUFence(fence, stage);
    // As in InsertGPUFence, a null fence queues nothing and takes no reference.
    if (!fence)
        return;
    fence->Retain();
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_WaitOnGPUFence);
    writer.WritePointer(fence);
    writer.WriteValue(stage);
}
