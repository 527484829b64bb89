#pragma once
// The CPU half of one asynchronous GPU read-back: the destination storage,
// the device's record of the request and the request itself. The checks of
// a texture region or a compute-buffer range run before a request reaches
// the device; each failure logs its own message and the request is not
// made. Main thread only: the device may fill the storage from another
// thread, so the storage outlives any request still in progress.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxAsyncReadback.h"

class ComputeBuffer;
class Texture;

// The status of a request, as the device's record holds it.
enum AsyncReadbackStatus : uint32_t
{
    kReadbackDone = 0,
    kReadbackInProgress = kAsyncReadbackInFlight,
    kReadbackInvalid = kAsyncReadbackFailed,
};

// The TextureFormats a read-back reads from or writes into: 1-9, 13-23, 62,
// 63, 1000 and 1002.
bool IsSupportedReadbackFormat(int32_t textureFormat);

// The size on success, 0 after logging the first check that failed.
uint32_t ValidateBufferReadback(const ComputeBuffer* buffer, uint32_t size, uint32_t offset);
// The bytes of the region in the destination GraphicsFormat, 0 after
// logging the first check that failed. Sums are taken in 64 bits.
uint64_t ValidateTextureReadback(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height,
                                 uint32_t z, uint32_t depth, uint32_t destinationFormat);
// The device-independent check of a request against its source's size
// (width, height and depth or slices of level 0) and mip count; silent.
bool ValidateReadbackDesc(const AsyncReadbackRequest& desc, uint32_t width, uint32_t height, uint32_t depth, uint32_t mipCount);

class AsyncGPUReadbackBuffer
{
public:
    // Requests of up to this many bytes use the buffer's own store.
    static constexpr uint64_t kInlineCapacity = 64;

    AsyncGPUReadbackBuffer() = default;
    ~AsyncGPUReadbackBuffer() { Dispose(); }
    AsyncGPUReadbackBuffer(const AsyncGPUReadbackBuffer&) = delete;
    AsyncGPUReadbackBuffer& operator=(const AsyncGPUReadbackBuffer&) = delete;

    // Disposes what the buffer held, then takes storage of that capacity
    // (under the background-job label with the flag, else the default one)
    // and a new device record.
    void Init(uint64_t capacity, bool backgroundLabel);
    // Waits for a request in progress, deletes the device record, frees the
    // storage and forgets the request.
    void Dispose();

    // The device record's status; invalid without a record.
    uint32_t GetStatus() const;
    // Lets the device advance the request (with wait until it is no longer
    // in progress), then its status.
    uint32_t Update(bool wait);

    uint32_t RequestBuffer(const ComputeBuffer* buffer, uint32_t size, uint32_t offset);
    uint32_t RequestTexture(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height, uint32_t z,
                            uint32_t depth, uint32_t destinationFormat);
    // The whole level in the texture's own format.
    uint32_t RequestWholeTexture(const Texture* texture, uint32_t mip);

    // The last request made (zero after a refused one).
    const AsyncReadbackRequest& GetRequest() const { return m_Request; }
    const void* GetData() const { return m_Storage; }
    uint64_t GetCapacity() const { return m_Capacity; }
    // Bytes of one layer of the last request.
    uint64_t GetLayerDataSize() const { return m_LayerDataSize; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    bool HasDeviceRecord() const { return m_DeviceData != nullptr; }

private:
    // The disposed-buffer and capacity checks; logs the first that fails.
    bool CanHold(uint64_t size) const;
    uint32_t Issue(const AsyncReadbackRequest& request, uint64_t layerDataSize);

    GfxAsyncReadbackData* m_DeviceData = nullptr;
    AsyncReadbackRequest m_Request;
    void* m_Storage = nullptr;
    MemLabelId m_Label = kMemDefault;
    uint64_t m_LayerDataSize = 0;
    uint64_t m_Capacity = 0;
    alignas(16) uint8_t m_InlineStore[kInlineCapacity] = {};
};
