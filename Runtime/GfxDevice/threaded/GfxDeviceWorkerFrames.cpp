// The worker's frame, statistics, immediate-mode and hook commands.
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandBlocks.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Threads/TimeTicks.h"

namespace
{
// Three or four floats after the id.
void ReadFloats(GfxCommandReader& reader, float* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = reader.ReadValue<float>();
}
} // namespace

GfxDeviceStats GfxDeviceWorker::GetFrameStatsCopy()
{
    Mutex::AutoLock lock(m_StatsMutex);
    return m_StatsCopy;
}

bool GfxDeviceWorker::RunFrameCommand(GfxCommandReader& reader, int32_t id)
{
    float values[4];
    switch (id)
    {
        case kGfxCmd_SubmitFrameWithoutPresent:
            m_Device.SubmitFrameWithoutPresent();
            return true;
        case kGfxCmd_ForEachRenderThreadCallback:
        case kGfxCmd_InvokeDeviceCallbacks:
        {
            const int64_t count = reader.ReadValue<int64_t>();
            for (int64_t i = 0; i < count; ++i)
            {
                if (auto callback = reinterpret_cast<GfxDeviceCallback>(reader.ReadValue<uint64_t>()))
                    callback(m_Device, 1);
            }
            return true;
        }
        case kGfxCmd_ImmediateVertex:
            ReadFloats(reader, values, 3);
            m_Device.ImmediateVertex(values[0], values[1], values[2]);
            return true;
        case kGfxCmd_ImmediateNormal:
            ReadFloats(reader, values, 3);
            m_Device.ImmediateNormal(values[0], values[1], values[2]);
            return true;
        case kGfxCmd_ImmediateColor:
            ReadFloats(reader, values, 4);
            m_Device.ImmediateColor(values[0], values[1], values[2], values[3]);
            return true;
        case kGfxCmd_ImmediateTexCoordAll:
            ReadFloats(reader, values, 3);
            m_Device.ImmediateTexCoordAll(values[0], values[1], values[2]);
            return true;
        case kGfxCmd_ImmediateTexCoord:
        {
            const int32_t unit = reader.ReadValue<int32_t>();
            ReadFloats(reader, values, 3);
            m_Device.ImmediateTexCoord(unit, values[0], values[1], values[2]);
            return true;
        }
        case kGfxCmd_ImmediateBegin:
        {
            int32_t block[2];
            std::memcpy(block, reader.ReadBlock(sizeof(block), 4), sizeof(block));
            m_Device.ImmediateBegin(static_cast<GfxPrimitiveType>(block[0]), uint32_t(block[1]));
            return true;
        }
        case kGfxCmd_ImmediateEnd:
            m_Device.ImmediateEnd();
            return true;
        case kGfxCmd_ResetFrameStats:
            m_Device.ResetFrameStats();
            return true;
        case kGfxCmd_BeginFrameStats:
            m_Device.BeginFrameStats();
            ResetRenderThreadIdleTicks();
            return true;
        case kGfxCmd_EndFrameStats:
        {
            m_Device.EndFrameStats();
            // Time spent waiting for the main thread is not render-thread work.
            GfxDeviceStats& stats = m_Device.GetFrameStatsForWrite();
            stats.renderTime -= static_cast<float>(TicksToSeconds(GetRenderThreadIdleTicks()));
            return true;
        }
        case kGfxCmd_SaveFrameStats:
            m_Device.SaveFrameStats();
            return true;
        case kGfxCmd_RestoreFrameStats:
            m_Device.RestoreFrameStats();
            return true;
        case kGfxCmd_SynchronizeFrameStats:
        {
            m_Device.SynchronizeFrameStats();
            Mutex::AutoLock lock(m_StatsMutex);
            m_StatsCopy = m_Device.GetFrameStats();
            return true;
        }
        case kGfxCmd_SetGlobalDepthBias:
            ReadFloats(reader, values, 2);
            m_Device.SetGlobalDepthBias(values[0], values[1]);
            return true;
        case kGfxCmd_BeginProfileEvent:
            m_Device.BeginProfileEvent(reader.ReadPointer<const ProfilerMarker>());
            return true;
        case kGfxCmd_EndProfileEvent:
            m_Device.EndProfileEvent(reader.ReadPointer<const ProfilerMarker>());
            return true;
        case kGfxCmd_InvokePluginEventCallbacks:
        {
            const int32_t value = reader.ReadValue<int32_t>();
            m_Device.InvokePluginEventCallbacks(&value);
            return true;
        }
        case kGfxCmd_IssuePluginCustomTextureUpdate:
        {
            auto callback = reinterpret_cast<GfxTextureUpdateCallback>(reader.ReadValue<uint64_t>());
            uint8_t record[kGfxTextureUpdateRecordBytes];
            std::memcpy(record, reader.ReadBlock(kGfxTextureUpdateRecordBytes, 8), sizeof(record));
            m_Device.IssuePluginCustomTextureUpdate(callback, record);
            return true;
        }
        case kGfxCmd_InsertCustomMarkerRecord:
        {
            auto callback = reinterpret_cast<GfxMarkerCallback>(reader.ReadValue<uint64_t>());
            alignas(8) uint8_t record[kGfxMarkerRecordBytes];
            std::memcpy(record, reader.ReadBlock(kGfxMarkerRecordBytes, 8), sizeof(record));
            m_Device.InsertCustomMarkerRecord(callback, record);
            return true;
        }
        case kGfxCmd_InsertCustomMarkerCallback:
        {
            auto callback = reinterpret_cast<GfxPluginEventFunction>(reader.ReadValue<uint64_t>());
            reader.ReadValue<int32_t>();
            const int64_t byteCount = reader.ReadValue<int64_t>();
            uint64_t value = 0;
            if (byteCount > 0)
                reader.ReadBytesInPlace(uint32_t(byteCount));
            else
                value = reader.ReadValue<uint64_t>();
            m_Device.InsertCustomMarkerCallback(callback, value);
            return true;
        }
        case kGfxCmd_InsertCallbackWithData:
        {
            auto callback = reinterpret_cast<GfxMarkerCallback>(reader.ReadValue<uint64_t>());
            const int32_t eventId = reader.ReadValue<int32_t>();
            const uint64_t size = reader.ReadValue<uint64_t>();
            void* data = size > 0 ? const_cast<void*>(reader.ReadBlock(uint32_t(size), 8)) : reader.ReadPointer<void>();
            m_Device.InsertCallbackWithData(callback, eventId, data, size_t(size));
            return true;
        }
        case kGfxCmd_InsertCustomBlitCallback:
        {
            auto callback = reinterpret_cast<GfxBlitCallback>(reader.ReadValue<uint64_t>());
            void* userData = reader.ReadPointer<void>();
            m_Device.InsertCustomBlitCallback(callback, userData);
            return true;
        }
        case kGfxCmd_SetFrameTimingParams:
            if (const auto* params = reader.ReadPointer<const FrameTimingParams>())
                m_Device.SetFrameTimingParams(*params);
            return true;
        case kGfxCmd_SetDrawBuffersMask:
            m_Device.SetDrawBuffersMask(reader.ReadValue<int32_t>());
            return true;
        case kGfxCmd_WaitForGPUIdle:
            m_Device.WaitForGPUIdle(reader.ReadValue<int32_t>());
            return true;
        case kGfxCmd_SetSinglePassStereo:
            m_Device.SetSinglePassStereo(reader.ReadValue<int32_t>());
            return true;
        case kGfxCmd_SendVRDeviceEvent:
        {
            GfxVRDeviceEventBlock block;
            std::memcpy(&block, reader.ReadBlock(sizeof(block), alignof(GfxVRDeviceEventBlock)), sizeof(block));
            m_Device.SendVRDeviceEvent(block.eventId, static_cast<intptr_t>(block.data));
            return true;
        }
        case kGfxCmd_SetCommandBufferExecutionMode:
            m_Device.SetCommandBufferExecutionMode(reader.ReadValue<int32_t>());
            return true;
        case kGfxCmd_StoreOpaquePointer:
        {
            void* value = reinterpret_cast<void*>(reader.ReadValue4Aligned<uint64_t>());
            m_Device.StoreOpaquePointer(&value);
            return true;
        }
        case kGfxCmd_SetBackBufferActive:
            m_Device.SetBackBufferActive();
            return true;
        case kGfxCmd_ReleaseAsyncCommandArg:
            m_Device.ReleaseAsyncCommandArg(reader.ReadPointer<GfxDeviceAsyncCommand::Arg>());
            return true;
        default:
            return false;
    }
}
