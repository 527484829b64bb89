// The worker's render-state, matrix, texture and program commands.
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandBlocks.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kWorkerStatesSourceFile = "Runtime/GfxDevice/threaded/GfxDeviceWorker";

enum GfxRecordKind : int32_t
{
    kGfxRecordBlend,
    kGfxRecordDepth,
    kGfxRecordStencil,
    kGfxRecordRaster,
};

const char* const kGfxRecordKindNames[] = {"blend state", "depth state", "stencil state", "raster state"};

template <class Cached>
GfxClientStateRecord<Cached>* ReadStateRecord(GfxCommandReader& reader)
{
    return reader.ReadPointer<GfxClientStateRecord<Cached>>();
}

uint32_t ClampedCount(int64_t count)
{
    return count > 0 && count < 0x10000000 ? uint32_t(count) : 0;
}
} // namespace

void GfxDeviceWorker::ReportMissingRealObject(int32_t kind)
{
    if (m_MissingObjectsReported & (1u << kind))
        return;
    m_MissingObjectsReported |= 1u << kind;
    SubmitLogEntry(MakeLogEntry(Format("The real %s of a record could not be made; the commands that use it are skipped",
                                       kGfxRecordKindNames[kind]).c_str(),
                                kLogModeError, kWorkerStatesSourceFile, __LINE__));
}

bool GfxDeviceWorker::RunStateCommand(GfxCommandReader& reader, int32_t id)
{
    switch (id)
    {
        case kGfxCmd_InvalidateState:
            m_Device.InvalidateState();
            return true;
        case kGfxCmd_SetMaxFramesInFlight:
            m_Device.SetMaxFramesInFlight(reader.ReadValue<int32_t>());
            return true;
        case kGfxCmd_BlendBarrier:
            m_Device.BlendBarrier();
            return true;
        case kGfxCmd_CreateBlendState:
        {
            auto* record = ReadStateRecord<CachedBlendState>(reader);
            record->real = m_Device.CreateBlendState(record->desc);
            return true;
        }
        case kGfxCmd_CreateDepthState:
        {
            auto* record = ReadStateRecord<CachedDepthState>(reader);
            record->real = m_Device.CreateDepthState(record->desc);
            return true;
        }
        case kGfxCmd_CreateStencilState:
        {
            auto* record = ReadStateRecord<CachedStencilState>(reader);
            record->real = m_Device.CreateStencilState(record->desc);
            return true;
        }
        case kGfxCmd_CreateRasterState:
        {
            auto* record = ReadStateRecord<CachedRasterState>(reader);
            record->real = m_Device.CreateRasterState(record->desc);
            return true;
        }
        case kGfxCmd_SetBlendState:
        {
            const auto* record = ReadStateRecord<CachedBlendState>(reader);
            if (record && !record->real)
                ReportMissingRealObject(kGfxRecordBlend);
            else
                m_Device.SetBlendState(record ? record->real : nullptr);
            return true;
        }
        case kGfxCmd_SetDepthState:
        {
            const auto* record = ReadStateRecord<CachedDepthState>(reader);
            if (record && !record->real)
                ReportMissingRealObject(kGfxRecordDepth);
            else
                m_Device.SetDepthState(record ? record->real : nullptr);
            return true;
        }
        case kGfxCmd_SetStencilState:
        {
            const auto* record = ReadStateRecord<CachedStencilState>(reader);
            const int32_t stencilRef = reader.ReadValue<int32_t>();
            if (record && !record->real)
                ReportMissingRealObject(kGfxRecordStencil);
            else
                m_Device.SetStencilState(record ? record->real : nullptr, stencilRef);
            return true;
        }
        case kGfxCmd_SetRasterState:
        {
            const auto* record = ReadStateRecord<CachedRasterState>(reader);
            if (record && !record->real)
                ReportMissingRealObject(kGfxRecordRaster);
            else
                m_Device.SetRasterState(record ? record->real : nullptr);
            return true;
        }
        case kGfxCmd_UpdateViewProjectionMatrix:
            m_Device.UpdateViewProjectionMatrix();
            return true;
        case kGfxCmd_SetStereoMatrix:
        {
            const int32_t eye = reader.ReadValue<int32_t>();
            const int32_t kind = reader.ReadValue<int32_t>();
            Matrix4x4f matrix;
            reader.ReadBytes(&matrix, sizeof(Matrix4x4f));
            m_Device.SetStereoMatrix(eye, kind, matrix);
            return true;
        }
        case kGfxCmd_GetStereoViewProjectionMatrix:
            m_Device.GetStereoViewProjectionMatrix(reader.ReadValue<int32_t>());
            return true;
        case kGfxCmd_SetStereoActiveEyeMask:
            m_Device.SetStereoActiveEyeMask(reader.ReadValue<int32_t>());
            return true;
        case kGfxCmd_PushStereoMatrices:
            m_Device.PushStereoMatrices();
            return true;
        case kGfxCmd_PopStereoMatrices:
            m_Device.PopStereoMatrices();
            return true;
        case kGfxCmd_SetStereoViewport:
        {
            const int32_t eye = reader.ReadValue<int32_t>();
            RectInt rect;
            reader.ReadBytes(&rect, sizeof(RectInt));
            m_Device.SetStereoViewport(eye, rect);
            return true;
        }
        case kGfxCmd_SetStereoScissorRects:
        {
            RectInt rects[2];
            reader.ReadBytes(rects, sizeof(rects));
            m_Device.SetStereoScissorRects(rects);
            return true;
        }
        case kGfxCmd_SetStereoConstantBuffers:
        {
            const auto block = reader.ReadBlockOf<GfxStereoConstantBuffersBlock>(8);
            m_Device.SetStereoConstantBuffers(block.leftEyeName, block.rightEyeName, block.name, uint32_t(block.size));
            return true;
        }
        case kGfxCmd_SetTextures:
        case kGfxCmd_SetSamplers:
        {
            int32_t header[2];
            std::memcpy(header, reader.ReadBlock(sizeof(header), 4), sizeof(header));
            const uint32_t count = ClampedCount(header[1]);
            const uint32_t elementSize = id == kGfxCmd_SetTextures ? sizeof(GfxTextureParam) : sizeof(uint64_t);
            m_ScratchData.resize(size_t(count) * elementSize);
            reader.ReadArray(m_ScratchData.data(), count, elementSize, 4);
            if (id == kGfxCmd_SetTextures)
                m_Device.SetTextures(static_cast<ShaderType>(header[0]), int32_t(count),
                                     reinterpret_cast<const GfxTextureParam*>(m_ScratchData.data()));
            else
                m_Device.SetSamplers(static_cast<ShaderType>(header[0]), int32_t(count), reinterpret_cast<const uint64_t*>(m_ScratchData.data()));
            m_ScratchData.clear();
            return true;
        }
        case kGfxCmd_SetTextureParams:
        {
            const uint32_t texture = reader.ReadValue<uint32_t>();
            alignas(8) uint8_t params[kGfxTextureSamplerParamsBytes];
            std::memcpy(params, reader.ReadBlock(sizeof(params), 4), sizeof(params));
            m_Device.SetTextureParams(texture, *reinterpret_cast<const GfxTextureSamplerParams*>(params));
            return true;
        }
        case kGfxCmd_SetInstanceProperties:
        {
            const int64_t byteCount = reader.ReadValue<int64_t>();
            const uint64_t size = byteCount > 0 ? static_cast<uint64_t>(byteCount) : 0;
            m_ScratchData.resize_uninitialized(size > 0xFFFFFFFFull ? 0 : static_cast<size_t>(size));
            const void* bytes = reader.ReadDataPointer(size, false, m_ScratchData.data());
            ShaderPropertySheet sheet(kMemTempAlloc);
            if (bytes && sheet.Deserialize(bytes, static_cast<size_t>(size)))
                m_Device.SetInstanceProperties(sheet);
            reader.Release();
            m_ScratchData.clear();
            return true;
        }
        case kGfxCmd_SetInstancePropertiesShared:
        {
            // The client took a reference for this command.
            ShaderPropertySheet* sheet = reader.ReadPointer<ShaderPropertySheet>();
            m_Device.SetInstancePropertiesShared(sheet);
            if (sheet)
                sheet->Release();
            return true;
        }
        case kGfxCmd_SetShadersMainThread:
        {
            const auto block = reader.ReadBlockOf<GfxShadersBlock>(8);
            GpuProgram* programs[6];
            const GpuProgramParameters* params[6];
            m_ScratchData.clear();
            for (int stage = 0; stage < 6; ++stage)
            {
                programs[stage] = reinterpret_cast<GpuProgram*>(block.programs[stage]);
                params[stage] = reinterpret_cast<const GpuProgramParameters*>(block.params[stage]);
                if (!programs[stage])
                    continue;
                const uint32_t byteCount = reader.ReadValue<uint32_t>();
                const size_t start = m_ScratchData.size();
                m_ScratchData.resize(start + byteCount);
                reader.ReadBytes(m_ScratchData.data() + start, byteCount);
            }
            m_Device.SetShadersThreadable(programs, params, m_ScratchData.data());
            m_Device.ClearBuiltinParamsDirtyMask();
            m_ScratchData.clear();
            return true;
        }
        case kGfxCmd_DestroyGpuProgramParameters:
            m_Device.DestroyGpuProgramParameters(reader.ReadPointer<GpuProgramParameters>());
            return true;
        case kGfxCmd_UpdateConstantBuffer:
        {
            uint64_t header[2];
            std::memcpy(header, reader.ReadBlock(sizeof(header), 8), sizeof(header));
            const void* data = nullptr;
            if (header[1])
            {
                m_ScratchData.resize(header[1] > 0xFFFFFFFFull ? 0 : size_t(header[1]));
                data = reader.ReadDataPointer(header[1], false, m_ScratchData.data());
            }
            m_Device.UpdateConstantBuffer(header[0], data, data ? size_t(header[1]) : 0);
            reader.Release();
            m_ScratchData.clear();
            return true;
        }
        case kGfxCmd_RemapConstantBuffers:
        {
            const uint32_t count = ClampedCount(reader.ReadValue<int64_t>());
            m_ScratchData.resize(size_t(count) * 2 * sizeof(uint64_t));
            auto* keys = reinterpret_cast<uint64_t*>(m_ScratchData.data());
            reader.ReadArray(keys, count, sizeof(uint64_t), 8);
            reader.ReadArray(keys + count, count, sizeof(uint64_t), 8);
            const uint32_t instanceCount = reader.ReadValue<uint32_t>();
            m_Device.RemapConstantBuffers(keys, keys + count, int32_t(count), instanceCount);
            m_ScratchData.clear();
            return true;
        }
        case kGfxCmd_UploadInstancingConstantBuffers:
        {
            const auto block = reader.ReadBlockOf<GfxInstancingUploadBlock>(8);
            JobFence fence;
            std::memcpy(&fence, block.fence, sizeof(JobFence));
            const uint32_t count = ClampedCount(block.count);
            m_ScratchData.resize(size_t(count) * 3 * sizeof(uint64_t));
            auto* words = reinterpret_cast<uint64_t*>(m_ScratchData.data());
            reader.ReadArray(words, count, sizeof(uint64_t), 8);
            reader.ReadArray(words + count, count, sizeof(uint64_t), 8);
            reader.ReadArray(words + 2 * count, count, sizeof(uint64_t), 8);
            m_Device.UploadInstancingConstantBuffers(fence, reinterpret_cast<void**>(words + count), words, words + 2 * count, int32_t(count));
            m_ScratchData.clear();
            return true;
        }
        case kGfxCmd_DestroyGpuProgram:
            m_Device.DestroyGpuProgram(reader.ReadPointer<GpuProgram>());
            return true;
        case kGfxCmd_CreateGpuProgram:
            DrainGpuProgramQueueIfRequested();
            return true;
        case kGfxCmd_SetTextureName:
        {
            uint32_t block[2];
            std::memcpy(block, reader.ReadBlock(sizeof(block), 4), sizeof(block));
            const char* name = static_cast<const char*>(reader.ReadBytesInPlace(block[1]));
            // Names end in their zero; one that does not is not passed on.
            if (name && block[1] > 0 && name[block[1] - 1] == 0)
                m_Device.SetTextureName(block[0], name);
            return true;
        }
        case kGfxCmd_SetGpuProgramName:
        {
            const auto block = reader.ReadBlockOf<GfxNamedObjectBlock>(8);
            const uint32_t nameBytes = block.nameBytes > 0 ? uint32_t(block.nameBytes) : 0;
            const char* name = static_cast<const char*>(reader.ReadBytesInPlace(nameBytes));
            if (name && nameBytes > 0 && name[nameBytes - 1] == 0)
                m_Device.SetGpuProgramName(reinterpret_cast<GpuProgram*>(block.object), name);
            return true;
        }
        default:
            return false;
    }
}
