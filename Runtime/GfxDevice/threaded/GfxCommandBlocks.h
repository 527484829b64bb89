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
static_assert(sizeof(GfxBufferWriteBlock) == 24, "the buffer write block is 24 bytes");

struct GfxStereoConstantBuffersBlock
{
    uint32_t leftEyeName;
    uint32_t rightEyeName;
    uint32_t name;
    uint32_t padding;
    uint64_t size;
};
static_assert(sizeof(GfxStereoConstantBuffersBlock) == 24, "the stereo constant buffer block is 24 bytes");

// The program and the parameters of each of the six stages (0 where none).
struct GfxShadersBlock
{
    uint64_t programs[6];
    uint64_t params[6];
};
static_assert(sizeof(GfxShadersBlock) == 96, "the shaders block is 96 bytes");

struct GfxInstancingUploadBlock
{
    // The job fence the blocks are filled under, byte for byte.
    uint8_t fence[16];
    int64_t count;
};
static_assert(sizeof(GfxInstancingUploadBlock) == 24, "the instancing upload block is 24 bytes");

// An object named by a string that follows the block.
struct GfxNamedObjectBlock
{
    uint64_t object;
    int32_t nameBytes;
    int32_t padding;
};
static_assert(sizeof(GfxNamedObjectBlock) == 16, "the named object block is 16 bytes");

// The device interface's sampler record (SetTextureParams), copied whole.
constexpr uint32_t kGfxTextureSamplerParamsBytes = 40;
// The device interface's instanced draw record (DrawInstancedData), copied whole.
constexpr uint32_t kGfxInstancedDrawRecordBytes = 80;

// Records a plug-in hands over whole.
constexpr uint32_t kGfxMarkerRecordBytes = 32;
constexpr uint32_t kGfxTextureUpdateRecordBytes = 48;
