#pragma once
// The OpenGL ES device's vertex, index and compute buffers: their storage
// (and an append counter's) comes from the buffer pool.
#include <cstdint>
#include "Runtime/GfxDevice/GfxBuffer.h"

class DataBufferGLES;

// Target bits of buffers with an append or a plain counter.
constexpr uint32_t kGLESBufferTargetAppend = 0x40;
constexpr uint32_t kGLESBufferTargetCounter = 0x80;
// Indirect arguments.
constexpr uint32_t kGLESBufferTargetArguments = 0x200;

// Update modes of a buffer description (GfxBufferDesc::usage).
constexpr uint32_t kGLESBufferModeStatic = 0;
constexpr uint32_t kGLESBufferModeDynamic = 1;
constexpr uint32_t kGLESBufferModeStream = 2;
constexpr uint32_t kGLESBufferModeCopy = 3;

// The pool usage a buffer of the target flags and update mode takes.
int32_t GetBufferGLESUsage(uint32_t targetFlags, uint32_t updateMode);

struct BufferGLES : GfxBuffer
{
    explicit BufferGLES(const GfxBufferDesc& description, bool withCounter = false);
    ~BufferGLES();
    BufferGLES(const BufferGLES&) = delete;
    BufferGLES& operator=(const BufferGLES&) = delete;

    // Takes storage of the buffer's size (and the counter's) from the pool,
    // then uploads the data when given.
    void SetData(const void* data);

    DataBufferGLES* storage = nullptr;
    DataBufferGLES* counter = nullptr;
    int32_t poolUsage = 0;
    bool withCounter = false;

    // Compute use: the epochs of the last GPU writes to the contents and to
    // the counter (MemoryBarriersGLES), the counter's slot in the shared
    // counter buffer while it has one, and the texture id of its
    // texture-buffer view once made.
    // A write in progress (BeginBufferWrite): where it starts, whether the
    // GL storage is mapped, and the CPU copy it goes through otherwise.
    size_t writeOffset = 0;
    bool mapped = false;
    uint8_t* cpuCopy = nullptr;

    uint64_t writeEpoch = 0;
    uint64_t counterEpoch = 0;
    int32_t sharedCounterSlot = -1;
    uint32_t textureView = 0;
};
