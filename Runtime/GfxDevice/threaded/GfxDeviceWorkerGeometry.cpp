// The worker's geometry-job, dynamic-geometry, batching, release, GPU fence
// handle and skin pose commands.
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/GfxGeometryCommandBlocks.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
template <class T>
T FromSlot(const GfxGeometrySlot& slot)
{
    static_assert(sizeof(T) <= sizeof(GfxGeometrySlot));
    T value;
    std::memcpy(static_cast<void*>(&value), slot.bytes, sizeof(T));
    return value;
}
} // namespace

bool GfxDeviceWorker::RunGeometryCommand(GfxCommandReader& reader, int32_t id)
{
    switch (id)
    {
        case kGfxCmd_EndGeometryJobFrame:
            m_Device.EndGeometryJobFrame(reader.ReadValue<uint32_t>());
            return true;
        case kGfxCmd_PutGeometryJobFence:
        {
            GeometryJobFence fence = reader.ReadValue<uint32_t>();
            m_Device.PutGeometryJobFence(fence);
            return true;
        }
        case kGfxCmd_ReserveDynamicGeometry:
        {
            const auto block = reader.ReadBlockOf<GfxReserveGeometryBlock>(8);
            m_Device.ReserveDynamicGeometry(block.bufferKind, static_cast<uint32_t>(block.count), static_cast<uint32_t>(block.stride));
            return true;
        }
        case kGfxCmd_DrawDynamicBuffers:
        {
            const auto block = reader.ReadBlockOf<GfxDrawDynamicBlock>(8);
            const uint32_t count = block.rangeCount > 0 ? static_cast<uint32_t>(block.rangeCount) : 0;
            dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
            ranges.resize(count);
            reader.ReadArray(ranges.data(), count, sizeof(DrawBuffersRange), 4);
            GeometryJobFence fence = block.jobFence;
            m_Device.DrawDynamicBuffers(FromSlot<DynamicVBOChunkHandle>(block.vertexChunk), static_cast<uint32_t>(block.stride),
                                        FromSlot<DynamicVBOChunkHandle>(block.indexChunk), static_cast<uint32_t>(block.indexSize), fence,
                                        count ? ranges.data() : nullptr, static_cast<int32_t>(count),
                                        reinterpret_cast<VertexDeclaration*>(block.declaration));
            return true;
        }
        case kGfxCmd_ScheduleGeometryJobs:
        {
            const auto block = reader.ReadBlockOf<GfxScheduleJobsBlock>(8);
            const uint32_t count = block.count > 0 ? static_cast<uint32_t>(block.count) : 0;
            dynamic_array<GeometryJobInstruction> instructions(kMemTempAlloc);
            instructions.resize(count);
            reader.ReadArray(instructions.data(), count, sizeof(GeometryJobInstruction), 8);
            m_Device.ScheduleGeometryJobs(reinterpret_cast<JobFunc>(block.job), instructions.data(), static_cast<int32_t>(count));
            return true;
        }
        case kGfxCmd_ScheduleDynamicVBOGeometryJobs:
        {
            const auto block = reader.ReadBlockOf<GfxScheduleDynamicJobsBlock>(8);
            m_Device.ScheduleDynamicVBOGeometryJobs(block.fence, reinterpret_cast<JobForEachFunc>(block.itemJob),
                                                    reinterpret_cast<JobFunc>(block.combine),
                                                    reinterpret_cast<GeometryJobFenceCallback>(block.fenceCallback),
                                                    reinterpret_cast<void*>(block.userData), block.itemCount,
                                                    FromSlot<GeometryBufferHandle>(block.vertexChunk),
                                                    FromSlot<GeometryBufferHandle>(block.indexChunk));
            return true;
        }
        case kGfxCmd_BeginDynamicBatching:
        {
            const auto block = reader.ReadBlockOf<GfxBeginBatchingBlock>(8);
            m_Device.BeginDynamicBatching(block.drawValue0, block.drawValue1, block.stride, reinterpret_cast<void*>(block.userData),
                                          static_cast<uint32_t>(block.vertexBudget), static_cast<uint32_t>(block.indexBudget),
                                          static_cast<GfxPrimitiveType>(block.topology));
            return true;
        }
        case kGfxCmd_DynamicBatchMesh:
        {
            const auto block = reader.ReadBlockOf<GfxBatchMeshBlock>(8);
            Matrix4x4f transform;
            std::memcpy(&transform, block.transform, sizeof(block.transform));
            m_Device.DynamicBatchMesh(transform, reinterpret_cast<const void*>(block.vertices), block.firstVertex, block.vertexCount,
                                      reinterpret_cast<const uint16_t*>(block.indices), block.indexCount, block.channelMask, block.stride);
            return true;
        }
        case kGfxCmd_EndDynamicBatching:
            m_Device.EndDynamicBatching(reader.ReadValue<int32_t>());
            return true;
        case kGfxCmd_IncrementSetPassCalls:
            m_Device.IncrementSetPassCalls();
            return true;
        case kGfxCmd_ReleaseSharedMeshData:
            m_Device.ReleaseSharedMeshData(reader.ReadPointer<SharedMeshData>());
            return true;
        case kGfxCmd_ReleaseSharedData:
            m_Device.ReleaseSharedData(reader.ReadPointer<ThreadSharedObject>());
            return true;
        case kGfxCmd_ReleaseThreadSharedObject:
            m_Device.ReleaseThreadSharedObject(reader.ReadPointer<ThreadSharedObject>());
            return true;
        case kGfxCmd_InsertGPUFenceHandle:
            m_Device.InsertGPUFenceHandle(reader.ReadPointer<GfxGpuFenceHandle>());
            return true;
        case kGfxCmd_WaitOnGPUFenceHandle:
            m_Device.WaitOnGPUFenceHandle(reader.ReadPointer<GfxGpuFenceHandle>());
            return true;
        case kGfxCmd_GPUFenceHandlePairOp:
        {
            auto* a = reader.ReadPointer<GfxGpuFenceHandle>();
            auto* b = reader.ReadPointer<GfxGpuFenceHandle>();
            m_Device.GPUFenceHandlePairOp(a, b);
            return true;
        }
        case kGfxCmd_GPUFenceHandleListOp:
        {
            const auto block = reader.ReadBlockOf<GfxFenceListBlock>(8);
            m_Device.GPUFenceHandleListOp(reinterpret_cast<GfxGpuFenceHandle*>(block.handles), block.count);
            return true;
        }
        case kGfxCmd_UpdateSkinPoseBuffer:
        {
            auto* buffer = reader.ReadPointer<GfxBuffer>();
            auto* pose = reader.ReadPointer<SkinPoseData>();
            m_Device.UpdateSkinPoseBuffer(buffer, pose);
            return true;
        }
        default:
            return false;
    }
}
