/*
 * Packs two compute binding commands into the command stream and unpacks them on the reading side.
 * The constant-buffer pair spells out its fields one by one, so the write calls and the read calls
 * must stay in the same order. The resource pair instead walks one table of offsets into the
 * kernel state, so a change to the table moves both sides together. Counts are clamped when
 * written and checked again when read, before they are used to fill fixed-size arrays.
 */
#include "Runtime/GfxDevice/threaded/GfxComputeCommands.h"
#include <algorithm>
#include <cstddef>
#include <cstring>
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

namespace
{
// Clamping before the cast matters: -3 becomes 0, where a direct cast would give 4294967293.
uint32_t CountWithin(int32_t count, int32_t limit)
{
    return static_cast<uint32_t>(std::clamp(count, 0, limit));
}

// The resource command's layout, one description for writer and reader: per
// group a count and the arrays it counts, in stream order.
struct ComputeResourceArray
{
    size_t offset;
    uint32_t elementSize;
};

struct ComputeResourceGroup
{
    size_t countOffset;
    int32_t limit;
    uint32_t arrayCount;
    ComputeResourceArray arrays[6];
};

using KernelState = ComputeShaderKernelState;
// The order of the groups, and of the arrays inside a group, is the stream order. Each size must
// equal the element size of the field named beside it, since elements are copied as raw bytes.
constexpr ComputeResourceGroup kComputeResourceGroups[] = {
    // Textures: id, dimension, bind point, sampler bind point.
    {offsetof(KernelState, textureCount),
     kComputeMaxTextures,
     4,
     {{offsetof(KernelState, textureID), sizeof(int32_t)},
      {offsetof(KernelState, textureDimension), sizeof(int32_t)},
      {offsetof(KernelState, textureBindPoint), sizeof(int32_t)},
      {offsetof(KernelState, textureSamplerBindPoint), sizeof(int32_t)}}},
    // Samplers: value, bind point.
    {offsetof(KernelState, samplerCount),
     kComputeMaxSamplers,
     2,
     {{offsetof(KernelState, sampler), sizeof(uint32_t)}, {offsetof(KernelState, samplerBindPoint), sizeof(int32_t)}}},
    // Buffers: id, bind point, counter.
    {offsetof(KernelState, inBufferCount),
     kComputeMaxInBuffers,
     3,
     {{offsetof(KernelState, inBufferID), sizeof(int32_t)},
      {offsetof(KernelState, inBindPoint), sizeof(int32_t)},
      {offsetof(KernelState, inCounter), sizeof(ComputeCounterPair)}}},
    // Read-write resources: buffer id, texture id, dimension, mip level, bind point, counter.
    {offsetof(KernelState, outCount),
     kComputeMaxOutBuffers,
     6,
     {{offsetof(KernelState, outBufferID), sizeof(int32_t)},
      {offsetof(KernelState, outTextureID), sizeof(int32_t)},
      {offsetof(KernelState, outTextureDimension), sizeof(int32_t)},
      {offsetof(KernelState, outMipLevel), sizeof(uint8_t)},
      {offsetof(KernelState, outBindPoint), sizeof(int32_t)},
      {offsetof(KernelState, outCounter), sizeof(ComputeCounterPair)}}},
};
static_assert(sizeof(ComputeCounterPair) == 8, "a counter travels as one 8-byte cell");
} // namespace

// A null update or null handles still produces a complete command with count 0, so the reader
// finds the fields it expects.
void WriteComputeConstantBuffersCommand(GfxCommandWriter& writer, int32_t count, void* const* handles, const ComputeConstantBufferUpdate* update)
{
    const uint32_t n = update && handles ? CountWithin(count, kComputeMaxConstantBuffers) : 0;
    writer.WriteCommand(kGfxCmd_UpdateComputeConstantBuffers);
    writer.WriteValue(static_cast<int32_t>(n));
    writer.WriteValue(update ? update->dirtyMask : 0u);
    for (uint32_t i = 0; i < n; ++i)
    {
        writer.WritePointer(handles[i]);
        // Absent arrays are filled in with size 0, offset 0 and bind point -1, which keeps the
        // records the same length.
        writer.WriteValue(update->sizes ? update->sizes[i] : 0u);
        writer.WriteValue(update->offsets ? update->offsets[i] : 0u);
        writer.WriteValue(update->bindPoints ? update->bindPoints[i] : -1);
    }
    const int64_t blockSize = update && update->block && update->blockSize > 0 ? update->blockSize : 0;
    writer.WriteValue(blockSize);
    writer.WriteData(update ? update->block : nullptr, static_cast<uint64_t>(blockSize), false);
    writer.Submit();
}

bool ReadComputeConstantBuffersCommand(GfxCommandReader& reader, dynamic_array<uint8_t>& scratch, GfxComputeConstantBufferCommand& out)
{
    // The client writes at most the kernel limit.
    out.count = std::clamp(reader.ReadValue<int32_t>(), 0, kComputeMaxConstantBuffers);
    out.update.dirtyMask = reader.ReadValue<uint32_t>();
    for (int32_t i = 0; i < out.count; ++i)
    {
        out.handles[i] = reader.ReadPointer<void>();
        out.sizes[i] = reader.ReadValue<uint32_t>();
        out.offsets[i] = reader.ReadValue<uint32_t>();
        out.bindPoints[i] = reader.ReadValue<int32_t>();
    }
    const int64_t blockSize = reader.ReadValue<int64_t>();
    // A size outside 1 to 0x7FFFFFFF counts as 0, because the result must fit the int32_t
    // blockSize below.
    const uint64_t size = blockSize > 0 && blockSize <= 0x7FFFFFFF ? static_cast<uint64_t>(blockSize) : 0;
    // Sized before data() is taken, as a resize may move the storage. The scratch must stay
    // untouched for as long as the block is in use.
    scratch.resize_uninitialized(static_cast<size_t>(size));
    const void* block = reader.ReadDataPointer(size, false, scratch.data());
    out.update.count = out.count;
    out.update.blockSize = block ? static_cast<int32_t>(size) : 0;
    out.update.block = static_cast<const uint8_t*>(block);
    // These point into out itself: a copy of out would still refer to the original's arrays.
    out.update.sizes = out.sizes;
    out.update.offsets = out.offsets;
    out.update.bindPoints = out.bindPoints;
    return block != nullptr || size == 0;
}

void WriteComputeResourcesCommand(GfxCommandWriter& writer, const ComputeShaderKernelState& state)
{
    writer.WriteCommand(kGfxCmd_UpdateComputeResources);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&state);
    for (const ComputeResourceGroup& group : kComputeResourceGroups)
    {
        int32_t count = 0;
        std::memcpy(&count, bytes + group.countOffset, sizeof(count));
        // The clamped n is both the count sent and the length of each array, so the two cannot
        // disagree. With 3 textures the stream gets a 3, then four arrays of 3 elements.
        const uint32_t n = CountWithin(count, group.limit);
        writer.WriteValue(n);
        for (uint32_t i = 0; i < group.arrayCount; ++i)
            writer.WriteArray(bytes + group.arrays[i].offset, n, group.arrays[i].elementSize, 4);
    }
}

// Overwrites just the counts and the elements read; fields missing from the table keep their old
// values.
void ReadComputeResourcesCommand(GfxCommandReader& reader, ComputeShaderKernelState& state)
{
    auto* bytes = reinterpret_cast<uint8_t*>(&state);
    for (const ComputeResourceGroup& group : kComputeResourceGroups)
    {
        // The client never writes a count above the limit: arrays of a larger
        // one are skipped (the count kept 0) rather than stored.
        const uint32_t written = reader.ReadValue<uint32_t>();
        const uint32_t kept = written <= static_cast<uint32_t>(group.limit) ? written : 0;
        const int32_t count = static_cast<int32_t>(kept);
        std::memcpy(bytes + group.countOffset, &count, sizeof(count));
        // The length passed is written, not kept: the reader has to step over the skipped elements
        // to find the next group's count.
        for (uint32_t i = 0; i < group.arrayCount; ++i)
            reader.ReadArray(kept == written ? bytes + group.arrays[i].offset : nullptr, written, group.arrays[i].elementSize, 4);
    }
}
