#pragma once
// Fixed payload blocks that the client writes and the worker reads as one piece.
#include <cstdint>

struct GfxClearBlock
{
    uint32_t clearFlags;
    float color[4];
    float depth;
    int32_t stencil;
};
static_assert(sizeof(GfxClearBlock) == 28, "the Clear block is 28 bytes");

struct GfxPresentBlock
{
    uint8_t signalPresent;
    uint8_t padding[3];
    // -1 for a present without an interval.
    int32_t interval;
    int32_t presentIndex;
};
static_assert(sizeof(GfxPresentBlock) == 12, "the present block is 12 bytes");

struct GfxBufferWriteBlock
{
    uint64_t buffer;
    int64_t offset;
    int64_t byteCount;
};
