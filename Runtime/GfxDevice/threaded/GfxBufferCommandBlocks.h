#pragma once
// Fixed payload blocks of the buffer and draw commands.
#include <cstdint>

// Bit of UpdateBuffer's flags: the caller keeps the data alive until the
// render thread used it, so it travels by address.
constexpr uint32_t kGfxBufferUpdateByReference = 0x1;

struct GfxBufferDataBlock
{
    uint64_t buffer;
    int32_t updateFlags;
    int32_t hasData;
    // The caller's offset and size, which the device receives as they were.
    uint64_t offset;
    uint64_t size;
};
static_assert(sizeof(GfxBufferDataBlock) == 32);

struct GfxBufferRangesBlock
{
    uint64_t buffer;
    int32_t flags;
    int32_t rangeCount;
    int64_t first;
    int64_t end;
};
static_assert(sizeof(GfxBufferRangesBlock) == 32);

struct GfxDrawBuffersBlock
{
    uint64_t indexBuffer;
    uint8_t indexSize;
    uint8_t hasStrides;
    uint16_t streamCount;
    uint32_t rangeCount;
    uint64_t declaration;
};
static_assert(sizeof(GfxDrawBuffersBlock) == 24);

struct GfxDrawIndirectBlock
{
    uint64_t indexBuffer;
    uint8_t indexSize;
    uint8_t hasStrides;
    uint16_t streamCount;
    uint32_t padding;
    uint64_t declaration;
    int32_t topology;
    uint32_t argsBufferId;
    uint32_t argsOffset;
    uint32_t padding2;
};
static_assert(sizeof(GfxDrawIndirectBlock) == 40);
