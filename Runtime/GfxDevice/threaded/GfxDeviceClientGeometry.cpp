// The client's geometry jobs, dynamic geometry, batching, shared-data release,
// GPU fence handles and skin poses: all of them run on the real device's
// thread, so with a render thread they are recorded whoever holds the device.
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/threaded/GfxClientCommandHelpers.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxGeometryCommandBlocks.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Turns geometry, batching, release and fence calls into commands in the current stream, or passes
// them straight to the real device when Writes refuses the command. The method's write order is
// the format: the command id comes first, then the payload in the order its reader must consume
// it, so a changed field has to change on both sides. Numbers, job fences and chunk handles are
// stored by value, the handles through ToSlot. User data, batch meshes and skin poses travel as
// bare addresses, so their memory has to last until the command has been carried out.
template <class T>
GfxGeometrySlot ToSlot(const T& value)
{
    // A handle type larger than a slot stops the build here instead of overrunning slot.bytes in
    // the copy below.
    static_assert(sizeof(T) <= sizeof(GfxGeometrySlot));
    // Zeroed first so that a T smaller than the slot leaves defined bytes behind it: an 8-byte
    // handle in a 16-byte slot would be followed by eight zeros.
    GfxGeometrySlot slot{};
    // Only the raw bytes go into the stream, so T has to be a plain handle with no constructor,
    // destructor or ownership that a byte copy would bypass.
    std::memcpy(slot.bytes, &value, sizeof(T));
    return slot;
}

} // namespace

// The frame end takes its place in the same stream as the geometry commands, so the real device
// reaches it after the work the client recorded earlier.
void GfxDeviceClient::EndGeometryJobFrame(uint32_t fenceCount)
{
    if (!Writes(kGfxCmd_EndGeometryJobFrame))
        return m_Real->EndGeometryJobFrame(fenceCount);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_EndGeometryJobFrame);
    writer.WriteValue(fenceCount);
    writer.Submit();
}

// Gives up the caller's fence. Once recorded, the variable holds kNoGeometryJobFence, so a second
// call with the same variable records nothing.
void GfxDeviceClient::PutGeometryJobFence(GeometryJobFence& fence)
{
    if (!Writes(kGfxCmd_PutGeometryJobFence))
        return m_Real->PutGeometryJobFence(fence);
    if (fence == kNoGeometryJobFence)
        return;
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_PutGeometryJobFence);
    // The value has to be written before the reset below, or the command would carry the empty
    // fence.
    writer.WriteValue(fence);
    fence = kNoGeometryJobFence;
}

void GfxDeviceClient::ReserveDynamicGeometry(int32_t bufferKind, uint32_t count, uint32_t stride)
{
    if (!Writes(kGfxCmd_ReserveDynamicGeometry))
        return m_Real->ReserveDynamicGeometry(bufferKind, count, stride);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_ReserveDynamicGeometry);
    // Everything is held by value in this block, so the caller has nothing to keep alive for the
    // render thread.
    writer.WriteBlockOf(GfxReserveGeometryBlock{bufferKind, 0, count, static_cast<int32_t>(stride), 0}, 8);
    writer.Submit();
}

void GfxDeviceClient::DrawDynamicBuffers(const DynamicVBOChunkHandle& vertexChunk, uint32_t stride, const DynamicVBOChunkHandle& indexChunk,
                                         uint32_t indexSize, GeometryJobFence& geometryFence, const DrawBuffersRange* ranges,
                                         int32_t rangeCount, VertexDeclaration* declaration)
{
    if (!Writes(kGfxCmd_DrawDynamicBuffers))
        return m_Real->DrawDynamicBuffers(vertexChunk, stride, indexChunk, indexSize, geometryFence, ranges, rangeCount, declaration);
    // Null ranges or a count of zero or less give an empty draw list, and the command is still
    // written because it also carries the fence. Without the test a rangeCount of -1 would become
    // 4294967295 in the cast.
    const uint32_t count = rangeCount > 0 && ranges ? static_cast<uint32_t>(rangeCount) : 0;
    // The fence is taken into the block here, ahead of the reset at the end. The declaration goes
    // as an address only and must still exist when the command is read.
    const GfxDrawDynamicBlock block{ToSlot(vertexChunk), ToSlot(indexChunk), static_cast<int32_t>(stride), static_cast<int32_t>(indexSize),
                                    geometryFence, 0, count, reinterpret_cast<uint64_t>(declaration)};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DrawDynamicBuffers);
    writer.WriteBlockOf(block, 8);
    // Uses the same count as the block before it, which is how the reader can tell how many ranges
    // follow.
    writer.WriteArray(ranges, count, sizeof(DrawBuffersRange), 4);
    writer.Submit();
    // The worker completes the fence before it draws.
    geometryFence = kNoGeometryJobFence;
}

void GfxDeviceClient::ScheduleGeometryJobs(JobFunc job, const GeometryJobInstruction* instructions, int32_t count,
                                           const JobFence* dependsOn)
{
    if (!Writes(kGfxCmd_ScheduleGeometryJobs))
        return m_Real->ScheduleGeometryJobs(job, instructions, count, dependsOn);
    // The render thread schedules the jobs when it reads the command, without
    // the dependency: each job waits for what it reads itself.
    const uint32_t n = count > 0 && instructions ? static_cast<uint32_t>(count) : 0;
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_ScheduleGeometryJobs);
    // Carries n and not the raw count, so the header agrees with the array that follows: a count
    // of 5 with null instructions is recorded as 0 jobs and no array elements.
    writer.WriteBlockOf(GfxScheduleJobsBlock{reinterpret_cast<uint64_t>(job), static_cast<int32_t>(n), 0}, 8);
    writer.WriteArray(instructions, n, sizeof(GeometryJobInstruction), 8);
    writer.Submit();
}

// The fence comes in by value and is not cleared, so the caller still owns it and can hand it to
// DrawDynamicBuffers later. userData is recorded as an address and must outlive the jobs, which
// may start well after this returns.
int32_t GfxDeviceClient::ScheduleDynamicVBOGeometryJobs(GeometryJobFence fence, JobForEachFunc itemJob, JobFunc combine,
                                                        GeometryJobFenceCallback fenceCallback, void* userData, uint32_t itemCount,
                                                        const GeometryBufferHandle& vertexChunk, const GeometryBufferHandle& indexChunk)
{
    if (!Writes(kGfxCmd_ScheduleDynamicVBOGeometryJobs))
        return m_Real->ScheduleDynamicVBOGeometryJobs(fence, itemJob, combine, fenceCallback, userData, itemCount, vertexChunk, indexChunk);
    const GfxScheduleDynamicJobsBlock block{fence,
                                            0,
                                            reinterpret_cast<uint64_t>(userData),
                                            reinterpret_cast<uint64_t>(itemJob),
                                            reinterpret_cast<uint64_t>(combine),
                                            reinterpret_cast<uint64_t>(fenceCallback),
                                            itemCount,
                                            0,
                                            ToSlot(vertexChunk),
                                            ToSlot(indexChunk)};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_ScheduleDynamicVBOGeometryJobs);
    writer.WriteBlockOf(block, 8);
    writer.Submit();
    // The jobs start when the render thread reaches the command: a CPU fence
    // inserted after it tells the caller when they have been scheduled.
    return 1;
}

// Opens a batch that DynamicBatchMesh fills and EndDynamicBatching closes. With recording on, the
// order of these calls becomes the order in the stream, so they have to be made in that sequence.
void GfxDeviceClient::BeginDynamicBatching(int32_t drawValue0, int32_t drawValue1, uint32_t stride, void* userData, uint32_t vertexBudget,
                                           uint32_t indexBudget, GfxPrimitiveType topology)
{
    if (!Writes(kGfxCmd_BeginDynamicBatching))
        return m_Real->BeginDynamicBatching(drawValue0, drawValue1, stride, userData, vertexBudget, indexBudget, topology);
    const GfxBeginBatchingBlock block{drawValue0, drawValue1,  stride, 0, reinterpret_cast<uint64_t>(userData),
                                      vertexBudget, indexBudget, static_cast<int32_t>(topology), 0};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_BeginDynamicBatching);
    writer.WriteBlockOf(block, 8);
}

// The transform is copied, but vertices and indices are recorded as addresses: the caller must
// keep that memory in place and unchanged until the render thread has batched the mesh.
void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& transform, const void* vertices, uint32_t firstVertex, uint32_t vertexCount,
                                       const uint16_t* indices, uint32_t indexCount, uint32_t channelMask, uint32_t stride)
{
    if (!Writes(kGfxCmd_DynamicBatchMesh))
        return m_Real->DynamicBatchMesh(transform, vertices, firstVertex, vertexCount, indices, indexCount, channelMask, stride);
    GfxBatchMeshBlock block{};
    // The block keeps the matrix as raw storage, so a change in the size of Matrix4x4f must fail
    // here and not cut or overrun the copy.
    static_assert(sizeof(block.transform) == sizeof(Matrix4x4f));
    std::memcpy(block.transform, &transform, sizeof(block.transform));
    block.vertices = reinterpret_cast<uint64_t>(vertices);
    block.firstVertex = firstVertex;
    block.vertexCount = vertexCount;
    block.indices = reinterpret_cast<uint64_t>(indices);
    block.indexCount = indexCount;
    block.channelMask = channelMask;
    block.stride = stride;
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DynamicBatchMesh);
    writer.WriteBlockOf(block, 8);
    writer.Submit();
}

// The transform type is known only at the end of the batch, so it travels with this command and
// not with the one that opened it.
void GfxDeviceClient::EndDynamicBatching(int32_t transformType)
{
    if (!Writes(kGfxCmd_EndDynamicBatching))
        return m_Real->EndDynamicBatching(transformType);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_EndDynamicBatching);
    writer.WriteValue(transformType);
    writer.Submit();
}

void GfxDeviceClient::IncrementSetPassCalls()
{
    // Runs ahead of the Writes test so that the base's part happens on the client on both paths;
    // the real device gets its own call, directly or through the command.
    GfxDevice::IncrementSetPassCalls();
    if (!Writes(kGfxCmd_IncrementSetPassCalls))
        return m_Real->IncrementSetPassCalls();
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_IncrementSetPassCalls);
}

// The release is queued behind the commands already recorded, so draws that use the data are read
// first. The caller must not touch the data afterwards. Null records nothing.
void GfxDeviceClient::ReleaseSharedMeshData(SharedMeshData* data)
{
    if (!Writes(kGfxCmd_ReleaseSharedMeshData))
        return m_Real->ReleaseSharedMeshData(data);
    if (data)
        WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_ReleaseSharedMeshData, data, false);
}

void GfxDeviceClient::ReleaseSharedData(ThreadSharedObject* data)
{
    if (!Writes(kGfxCmd_ReleaseSharedData))
        return m_Real->ReleaseSharedData(data);
    if (data)
        WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_ReleaseSharedData, data, false);
}

// Has a command of its own, apart from ReleaseSharedData, although both take a ThreadSharedObject:
// the real device has a separate method for each.
void GfxDeviceClient::ReleaseThreadSharedObject(ThreadSharedObject* object)
{
    if (!Writes(kGfxCmd_ReleaseThreadSharedObject))
        return m_Real->ReleaseThreadSharedObject(object);
    if (object)
        WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_ReleaseThreadSharedObject, object, false);
}

GfxGpuFenceHandle GfxDeviceClient::CreateAndInsertGPUFenceHandle()
{
    // Made on this thread, inserted on the device's.
    GfxGpuFenceHandle handle = CreateGPUFenceHandle();
    InsertGPUFenceHandle(&handle);
    return handle;
}

void GfxDeviceClient::InsertGPUFenceHandle(GfxGpuFenceHandle* handle)
{
    if (!Writes(kGfxCmd_InsertGPUFenceHandle))
        return m_Real->InsertGPUFenceHandle(handle);
    WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_InsertGPUFenceHandle, handle, true);
}

void GfxDeviceClient::WaitOnGPUFenceHandle(GfxGpuFenceHandle* handle)
{
    if (!Writes(kGfxCmd_WaitOnGPUFenceHandle))
        return m_Real->WaitOnGPUFenceHandle(handle);
    WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_WaitOnGPUFenceHandle, handle, true);
}

void GfxDeviceClient::GPUFenceHandlePairOp(GfxGpuFenceHandle* a, GfxGpuFenceHandle* b)
{
    if (!Writes(kGfxCmd_GPUFenceHandlePairOp))
        return m_Real->GPUFenceHandlePairOp(a, b);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_GPUFenceHandlePairOp);
    // Both pointers have the same type, so a reader that swapped them would still compile: a has
    // to be read first, then b.
    writer.WritePointer(a);
    writer.WritePointer(b);
    writer.Submit();
}

void GfxDeviceClient::GPUFenceHandleListOp(GfxGpuFenceHandle* handles, int32_t count)
{
    if (!Writes(kGfxCmd_GPUFenceHandleListOp))
        return m_Real->GPUFenceHandleListOp(handles, count);
    // Holds the address of the handles and not their contents, so the array must stay in place
    // until the command has run. The count is passed on as given, without a range test.
    const GfxFenceListBlock block{count, 0, reinterpret_cast<uint64_t>(handles), {}};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_GPUFenceHandleListOp);
    writer.WriteBlockOf(block, 8);
    writer.Submit();
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GfxBuffer* buffer, SkinPoseData* pose)
{
    if (!Writes(kGfxCmd_UpdateSkinPoseBuffer))
        return m_Real->UpdateSkinPoseBuffer(buffer, pose);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UpdateSkinPoseBuffer);
    // The buffer is written before the pose, and both only as addresses: the pose data has to stay
    // unchanged until the render thread has read it.
    writer.WritePointer(buffer);
    writer.WritePointer(pose);
    writer.Submit();
}
