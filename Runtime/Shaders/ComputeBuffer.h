#pragma once
// A GPU buffer of a fixed number of fixed-size elements for compute kernels
// and structured storage, with a process-unique id that bindings and
// property sheets store. Without compute support it has no device buffer
// and every operation does nothing.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
struct GfxBuffer;

using ComputeBufferID = uint32_t;

enum ComputeBufferType : uint32_t
{
    kComputeBufferDefault = 0,
    kComputeBufferRaw = 0x1,
    kComputeBufferAppend = 0x2,
    kComputeBufferCounter = 0x4,
    kComputeBufferIndirectArgs = 0x8,
    kComputeBufferStructured = 0x10,
    kComputeBufferVertex = 0x100,
};

class ComputeBuffer
{
public:
    ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type, int32_t updateMode);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    // The device target flags of the type bits; every buffer is at least 0x10.
    static uint32_t TargetFlagsForType(uint32_t type);

    uint64_t GetCount() const { return m_Count; }
    uint64_t GetStride() const { return m_Stride; }
    uint32_t GetType() const { return m_Type; }
    ComputeBufferID GetID() const { return m_ID; }
    GfxBuffer* GetBuffer() const { return m_Buffer; }
    // Only append and counter buffers carry a hidden counter.
    bool HasCounter() const { return (m_Type & (kComputeBufferAppend | kComputeBufferCounter)) != 0; }

    void SetData(GfxDevice& device, const void* data, size_t size, size_t destinationOffset);
    void SetCounterValue(uint32_t value);
    // The source's counter into the destination's bytes at the offset (a
    // multiple of 4, warned about otherwise).
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);

    // The live buffer of an id, or null (main thread).
    static ComputeBuffer* FindByID(ComputeBufferID id);
    // Indirect-argument buffers remember the bytes last set from the CPU
    // until the GPU may have written them (bound for random writes, or a
    // counter copied in). The three u32 at the offset; false when unknown.
    bool GetCpuWrittenGroupCounts(uint64_t offset, uint32_t counts[3]) const;
    void MarkWrittenByGpu()
    {
        m_CpuArgs.clear();
        m_CpuWritten.clear();
    }

private:
    bool IsUsable() const { return m_Buffer && m_ID != 0; }

    uint64_t m_Count;
    uint64_t m_Stride;
    ComputeBufferID m_ID = 0;
    uint32_t m_Type;
    int32_t m_UpdateMode;
    GfxBuffer* m_Buffer = nullptr;
    dynamic_array<uint8_t> m_CpuArgs{kMemGfxDevice};
    // 1 for each byte of m_CpuArgs the CPU set.
    dynamic_array<uint8_t> m_CpuWritten{kMemGfxDevice};
};
