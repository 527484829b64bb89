#pragma once
// Asynchronous read-back: the request a caller makes and the record a device
// keeps for it.
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/RenderSurface.h"

// GfxAsyncReadbackData::status.
constexpr uint32_t kAsyncReadbackFailed = 0x7FFFFFFFu;
constexpr uint32_t kAsyncReadbackInFlight = 1;

struct AsyncReadbackRequest
{
    uint32_t resourceID = 0;
    void* destination = nullptr;
    int32_t format = 0;
    // 0 buffer, 1-5 textures (2 volume).
    int32_t kind = 0;
    int32_t x = 0, y = 0, z = 0;
    int32_t width = 0, height = 0, depth = 0;
    int32_t mipLevel = 0;
};

// Back ends derive their own records from it. A device that completes a
// request on another thread writes the destination first and the status
// last (release); the owner reads the status (acquire) before the data.
struct GfxAsyncReadbackData
{
    virtual ~GfxAsyncReadbackData() = default;
    std::atomic<uint32_t> status{kAsyncReadbackFailed};

    uint32_t GetStatus() const { return status.load(std::memory_order_acquire); }
    void SetStatus(uint32_t value) { status.store(value, std::memory_order_release); }
};
