// The null device's compute answers: program records with ordinals,
// constant-buffer ids, and a log line for every call with what it binds.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ComputeShaderTypes.h"

namespace
{
// The object behind a ComputeProgramHandle, allocated in CreateComputeProgram and freed in
// DestroyComputeProgram. It carries nothing but the number by which log lines name the program.
struct ComputeProgramNull
{
    uint32_t ordinal = 0;
};
} // namespace

// Appends " program#3" for a record with ordinal 3 and " null" for a handle without a record. It
// returns the caller's line so that further arguments can be chained, and it reads the record,
// which must still be allocated.
GfxNullLogLine& GfxDeviceNull::ComputeProgram(GfxNullLogLine& line, ComputeProgramHandle program)
{
    const ComputeProgramNull* record = static_cast<const ComputeProgramNull*>(program.object);
    return line.Object("program", record ? record->ordinal : 0);
}

ComputeProgramHandle GfxDeviceNull::CreateComputeProgram(const uint8_t* code, size_t size)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kCreateComputeProgram);
    // The size goes in before the outcome is known, so both outcomes show it: "128 failed" or "128
    // program#1" after the operation's name.
    line.Uint(size);
    uint32_t ordinal = 0;
    // NextCreation is tested last: a call without code or with size 0 fails before an ordinal is
    // asked for.
    if (!code || size == 0 || !NextCreation(GfxNullObjectKind::kProgram, ordinal))
    {
        Log(line.Word("failed"));
        return {};
    }
    // DestroyComputeProgram frees this block under the same label and runs no destructor, which
    // suits the record only while it stays trivially destructible.
    void* memory = AllocateMemory(sizeof(ComputeProgramNull), alignof(ComputeProgramNull), kMemGfxDevice, 0,
                                  "Runtime/GfxDevice/null/GfxDeviceNullCompute", __LINE__);
    ComputeProgramNull* record = new (memory) ComputeProgramNull{ordinal};
    Log(line.Object("program", ordinal));
    return {record};
}

void GfxDeviceNull::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (!program.object)
        return;
    GfxNullLogLine line = Line(GfxDeviceOp::kDestroyComputeProgram);
    // Logged before the memory is freed, because the ordinal is read from the record.
    Log(ComputeProgram(line, program));
    FreeMemory(program.object, kMemGfxDevice);
    // The handle comes by reference, so clearing it makes a second destroy through the same handle
    // return early, without a line.
    program.object = nullptr;
}

void GfxDeviceNull::ResolveComputeProgramResources(ComputeProgramHandle program)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kResolveComputeProgramResources);
    Log(ComputeProgram(line, program));
}

// Handles are numbers cast to pointers, with no memory behind them, and must never be
// dereferenced. With the counter at 4, three buffers get 5, 6 and 7. The line holds the count as
// passed, then the size of each buffer handled.
void GfxDeviceNull::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, void** handles)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kCreateComputeConstantBuffers);
    line.Int(count);
    for (int32_t i = 0; i < count && i < kComputeMaxConstantBuffers; ++i)
    {
        handles[i] = reinterpret_cast<void*>(uintptr_t(++m_NextComputeConstantBuffer));
        line.Uint(sizes[i]);
    }
    Log(line);
}

void GfxDeviceNull::DestroyComputeConstantBuffers(int32_t count, void** handles)
{
    // The ids own nothing, so clearing the slots is all there is to release.
    for (int32_t i = 0; i < count && i < kComputeMaxConstantBuffers; ++i)
        handles[i] = nullptr;
    Log(Line(GfxDeviceOp::kDestroyComputeConstantBuffers).Int(count));
}

void GfxDeviceNull::SetComputeUniform(ComputeProgramHandle program, uint32_t offset, size_t size, const void* data)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kSetComputeUniform);
    Log(ComputeProgram(line, program).Uint(offset).Data(data, size));
}

void GfxDeviceNull::UpdateComputeConstantBuffers(int32_t count, void** handles, const void* data)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kUpdateComputeConstantBuffers);
    const ComputeConstantBufferUpdate* update = static_cast<const ComputeConstantBufferUpdate*>(data);
    // The mask is printed as it stands and selects nothing: the loop below lists buffers whether
    // or not their bits are set. Without update data the line ends after the count and a 0.
    line.Int(count).Uint(update ? update->dirtyMask : 0u);
    // Each buffer adds four numbers: id, bind point, offset and size. The handle can be printed
    // because it is a counter value rather than an address.
    for (int32_t i = 0; update && i < count && i < kComputeMaxConstantBuffers; ++i)
        line.Uint(uintptr_t(handles[i])).Int(update->bindPoints[i]).Uint(update->offsets[i]).Uint(update->sizes[i]);
    Log(line);
}

void GfxDeviceNull::UpdateComputeResources(ComputeProgramHandle program, const void* resources)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kUpdateComputeResources);
    ComputeProgram(line, program);
    if (const ComputeShaderKernelState* state = static_cast<const ComputeShaderKernelState*>(resources))
    {
        line.Word("textures");
        for (int32_t t = 0; t < state->textureCount; ++t)
            line.Int(state->textureID[t]);
        line.Word("buffers");
        for (int32_t b = 0; b < state->inBufferCount; ++b)
            line.Int(state->inBufferID[b]);
        line.Word("outputs");
        // The texture bit in the output's bind point tells which array holds its id: with the bit
        // set the texture id is logged, otherwise the buffer id from the same index.
        for (int32_t o = 0; o < state->outCount; ++o)
            line.Int((state->outBindPoint[o] & kComputeBindTextureBit) ? state->outTextureID[o] : state->outBufferID[o]);
    }
    Log(line);
}

void GfxDeviceNull::SetComputeProgram(ComputeProgramHandle program)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kSetComputeProgram);
    Log(ComputeProgram(line, program));
}

void GfxDeviceNull::DispatchComputeProgram(ComputeProgramHandle program, int32_t x, int32_t y, int32_t z)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kDispatchComputeProgram);
    Log(ComputeProgram(line, program).Int(x).Int(y).Int(z));
}

// The group counts are not read from the arguments buffer; the line names just the buffer's id and
// the offset.
void GfxDeviceNull::DispatchComputeProgramIndirect(ComputeProgramHandle program, uint32_t argsBufferId, uint32_t argsOffset)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kDispatchComputeProgramIndirect);
    Log(ComputeProgram(line, program).Uint(argsBufferId).Uint(argsOffset));
}
