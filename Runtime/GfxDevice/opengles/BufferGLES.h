#pragma once
// The OpenGL ES device's vertex, index and compute buffers: their storage
// (and an append counter's) comes from the buffer pool.
#include <cstdint>
#include "Runtime/GfxDevice/GfxBuffer.h"

class DataBufferGLES;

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
};
