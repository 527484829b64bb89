#include "Runtime/GfxDevice/threaded/GfxComputeCommands.h"
#include <algorithm>
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

namespace
{
uint32_t CountWithin(int32_t count, int32_t limit)
{
    return static_cast<uint32_t>(std::clamp(count, 0, limit));
}

// A u32 count; the client never writes one above the limit, so arrays of a
// larger count are skipped (kept 0) rather than stored.
uint32_t ReadCount(GfxCommandReader& reader, uint32_t& written, int32_t limit)
{
    written = reader.ReadValue<uint32_t>();
    return written <= static_cast<uint32_t>(limit) ? written : 0;
}

void ReadKeptArray(GfxCommandReader& reader, void* elements, uint32_t kept, uint32_t count, uint32_t elementSize)
{
    reader.ReadArray(kept == count ? elements : nullptr, count, elementSize, 4);
}

void WriteArray4(GfxCommandWriter& writer, const void* elements, uint32_t count, uint32_t elementSize)
{
    writer.WriteArray(elements, count, elementSize, 4);
}
} // namespace

void WriteComputeConstantBuffersCommand(GfxCommandWriter& writer, int32_t count, void* const* handles, const ComputeConstantBufferUpdate* update)
{
    const uint32_t n = update && handles ? CountWithin(count, kComputeMaxConstantBuffers) : 0;
    writer.WriteCommand(kGfxCmd_UpdateComputeConstantBuffers);
    writer.WriteValue(static_cast<int32_t>(n));
    writer.WriteValue(update ? update->dirtyMask : 0u);
    for (uint32_t i = 0; i < n; ++i)
    {
        writer.WritePointer(handles[i]);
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
    const uint64_t size = blockSize > 0 && blockSize <= 0x7FFFFFFF ? static_cast<uint64_t>(blockSize) : 0;
    scratch.resize_uninitialized(static_cast<size_t>(size));
    const void* block = reader.ReadDataPointer(size, false, scratch.data());
    out.update.count = out.count;
    out.update.blockSize = block ? static_cast<int32_t>(size) : 0;
    out.update.block = static_cast<const uint8_t*>(block);
    out.update.sizes = out.sizes;
    out.update.offsets = out.offsets;
    out.update.bindPoints = out.bindPoints;
    return block != nullptr || size == 0;
}

void WriteComputeResourcesCommand(GfxCommandWriter& writer, const ComputeShaderKernelState& state)
{
    writer.WriteCommand(kGfxCmd_UpdateComputeResources);
    const uint32_t textures = CountWithin(state.textureCount, kComputeMaxTextures);
    writer.WriteValue(textures);
    WriteArray4(writer, state.textureID, textures, sizeof(int32_t));
    WriteArray4(writer, state.textureDimension, textures, sizeof(int32_t));
    WriteArray4(writer, state.textureBindPoint, textures, sizeof(int32_t));
    WriteArray4(writer, state.textureSamplerBindPoint, textures, sizeof(int32_t));
    const uint32_t samplers = CountWithin(state.samplerCount, kComputeMaxSamplers);
    writer.WriteValue(samplers);
    WriteArray4(writer, state.sampler, samplers, sizeof(uint32_t));
    WriteArray4(writer, state.samplerBindPoint, samplers, sizeof(int32_t));
    const uint32_t buffers = CountWithin(state.inBufferCount, kComputeMaxInBuffers);
    writer.WriteValue(buffers);
    WriteArray4(writer, state.inBufferID, buffers, sizeof(int32_t));
    WriteArray4(writer, state.inBindPoint, buffers, sizeof(int32_t));
    WriteArray4(writer, state.inCounter, buffers, sizeof(ComputeCounterPair));
    const uint32_t outputs = CountWithin(state.outCount, kComputeMaxOutBuffers);
    writer.WriteValue(outputs);
    WriteArray4(writer, state.outBufferID, outputs, sizeof(int32_t));
    WriteArray4(writer, state.outTextureID, outputs, sizeof(int32_t));
    WriteArray4(writer, state.outTextureDimension, outputs, sizeof(int32_t));
    WriteArray4(writer, state.outMipLevel, outputs, sizeof(uint8_t));
    WriteArray4(writer, state.outBindPoint, outputs, sizeof(int32_t));
    WriteArray4(writer, state.outCounter, outputs, sizeof(ComputeCounterPair));
}

void ReadComputeResourcesCommand(GfxCommandReader& reader, ComputeShaderKernelState& state)
{
    uint32_t written = 0;
    uint32_t kept = ReadCount(reader, written, kComputeMaxTextures);
    state.textureCount = static_cast<int32_t>(kept);
    ReadKeptArray(reader, state.textureID, kept, written, sizeof(int32_t));
    ReadKeptArray(reader, state.textureDimension, kept, written, sizeof(int32_t));
    ReadKeptArray(reader, state.textureBindPoint, kept, written, sizeof(int32_t));
    ReadKeptArray(reader, state.textureSamplerBindPoint, kept, written, sizeof(int32_t));
    kept = ReadCount(reader, written, kComputeMaxSamplers);
    state.samplerCount = static_cast<int32_t>(kept);
    ReadKeptArray(reader, state.sampler, kept, written, sizeof(uint32_t));
    ReadKeptArray(reader, state.samplerBindPoint, kept, written, sizeof(int32_t));
    kept = ReadCount(reader, written, kComputeMaxInBuffers);
    state.inBufferCount = static_cast<int32_t>(kept);
    ReadKeptArray(reader, state.inBufferID, kept, written, sizeof(int32_t));
    ReadKeptArray(reader, state.inBindPoint, kept, written, sizeof(int32_t));
    ReadKeptArray(reader, state.inCounter, kept, written, sizeof(ComputeCounterPair));
    kept = ReadCount(reader, written, kComputeMaxOutBuffers);
    state.outCount = static_cast<int32_t>(kept);
    ReadKeptArray(reader, state.outBufferID, kept, written, sizeof(int32_t));
    ReadKeptArray(reader, state.outTextureID, kept, written, sizeof(int32_t));
    ReadKeptArray(reader, state.outTextureDimension, kept, written, sizeof(int32_t));
    ReadKeptArray(reader, state.outMipLevel, kept, written, sizeof(uint8_t));
    ReadKeptArray(reader, state.outBindPoint, kept, written, sizeof(int32_t));
    ReadKeptArray(reader, state.outCounter, kept, written, sizeof(ComputeCounterPair));
}
