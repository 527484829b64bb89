// The worker's asynchronous uploads and GPU fences.
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GPUFence.h"

// An id without a case returns false with nothing read, so the reader still stands where the
// caller left it. Each handled command reads its whole payload before calling the device.
bool GfxDeviceWorker::RunUploadCommand(GfxCommandReader& reader, int32_t id)
{
    switch (id)
    {
        case kGfxCmd_ProcessAsyncUploadTimeSlice:
        {
            const int32_t timeSliceMs = reader.ReadValue<int32_t>();
            const auto* settings = reinterpret_cast<const AsyncUploadSettings*>(reader.ReadValue4Aligned<uint64_t>());
            m_Device.ProcessAsyncUploadTimeSlice(timeSliceMs, settings);
            // A thread waiting for uploads may go on.
            AsyncUploadManager::SignalUploadProgress();
            return true;
        }
        case kGfxCmd_WaitForAsyncUpload:
        {
            uint64_t block[2];
            // Both pointers come out of one 16-byte block aligned to 8, while the settings address
            // after it is read on its own.
            std::memcpy(block, reader.ReadBlock(sizeof(block), 8), sizeof(block));
            const auto* settings = reinterpret_cast<const AsyncUploadSettings*>(reader.ReadValue4Aligned<uint64_t>());
            m_Device.WaitForAsyncUpload(reinterpret_cast<void*>(block[0]), reinterpret_cast<void*>(block[1]), settings);
            AsyncUploadManager::SignalUploadProgress();
            return true;
        }
        case kGfxCmd_InsertGPUFence:
        {
            auto* fence = reader.ReadPointer<GPUFence>();
            const int32_t first = reader.ReadValue<int32_t>();
            const int32_t second = reader.ReadValue<int32_t>();
            // The two integers are read before this test, so a null fence still uses up its
            // payload and the next command starts in the right place.
            if (fence)
            {
                m_Device.InsertGPUFence(fence, first, second);
                // Gives up the reference that came with the command, once the device has been
                // handed the fence. The pointer must not be used after this.
                fence->Release();
            }
            return true;
        }
        case kGfxCmd_WaitOnGPUFence:
        {
            auto* fence = reader.ReadPointer<GPUFence>();
            const int32_t stage = reader.ReadValue<int32_t>();
            if (fence)
            {
                m_Device.WaitOnGPUFence(fence, stage);
                fence->Release();
            }
            return true;
        }
        default:
            return false;
    }
}
