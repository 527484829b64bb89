#pragma once
// The payloads of the two compute binding commands, written by the client and
// read by the worker in one place so that both describe them the same way.
//
// UpdateComputeConstantBuffers: i32 count, i32 dirty mask, per buffer {ptr
// handle, i32 size, i32 offset, i32 bind point}, i64 block size, the block.
// UpdateComputeResources: the kernel's textures, samplers, buffers and
// read-write resources, each a u32 count followed by its arrays (4-aligned).
#include <cstdint>
#include "Runtime/GfxDevice/ComputeShaderTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxCommandWriter;
class GfxCommandReader;

// A constant-buffer update as the worker rebuilds it; the block points into
// the stream or the scratch given to the reader.
struct GfxComputeConstantBufferCommand
{
    int32_t count = 0;
    void* handles[kComputeMaxConstantBuffers] = {};
    uint32_t sizes[kComputeMaxConstantBuffers] = {};
    uint32_t offsets[kComputeMaxConstantBuffers] = {};
    int32_t bindPoints[kComputeMaxConstantBuffers] = {};
    ComputeConstantBufferUpdate update;
};

// A bind point naming a buffer by id (rather than a constant-buffer handle).
inline bool IsComputeBufferBinding(int32_t bindPoint)
{
    return bindPoint != -1 && (bindPoint & kComputeBindTextureBit) != 0;
}

// Writes the command's id and payload; counts above the kernel limits are cut.
void WriteComputeConstantBuffersCommand(GfxCommandWriter& writer, int32_t count, void* const* handles, const ComputeConstantBufferUpdate* update);
// False when the block cannot be read (logged); the command is consumed either way.
bool ReadComputeConstantBuffersCommand(GfxCommandReader& reader, dynamic_array<uint8_t>& scratch, GfxComputeConstantBufferCommand& out);

void WriteComputeResourcesCommand(GfxCommandWriter& writer, const ComputeShaderKernelState& state);
// The kernel state without its program and constant-buffer bind points,
// which the command does not carry.
void ReadComputeResourcesCommand(GfxCommandReader& reader, ComputeShaderKernelState& state);
