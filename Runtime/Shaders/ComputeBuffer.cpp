/*
 * Owns a device buffer together with its id and lists it so that it can be found by that id. For
 * indirect-argument buffers, SetData also keeps a CPU copy of the bytes and a mark for each one
 * written, from which GetCpuWrittenGroupCounts can answer without reading the GPU. Without compute
 * support the constructor stops early, leaving the buffer unlisted.
 */
#include "Runtime/Shaders/ComputeBuffer.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct TypeTarget
{
    uint32_t type;
    uint32_t target;
};
constexpr TypeTarget kComputeBufferTargets[] = {
    {kComputeBufferRaw, 0x20},        {kComputeBufferAppend, 0x40},   {kComputeBufferCounter, 0x80},
    {kComputeBufferIndirectArgs, 0x200}, {kComputeBufferStructured, 0x10}, {kComputeBufferVertex, 0x100},
};
// Any of these targets stands without the structured one, which TargetFlagsForType adds otherwise.
constexpr uint32_t kTargetsWithoutStructured = 0x20 | 0x100 | 0x200;

// Live buffers with an id, for lookups by id.
dynamic_array<ComputeBuffer*> gLiveComputeBuffers{kMemGfxDevice};
} // namespace

ComputeBuffer* ComputeBuffer::FindByID(ComputeBufferID id)
{
    for (ComputeBuffer* buffer : gLiveComputeBuffers)
    {
        if (buffer->m_ID == id)
            return buffer;
    }
    return nullptr;
}

bool ComputeBuffer::GetCpuWrittenGroupCounts(uint64_t offset, uint32_t counts[3]) const
{
    // Testing the offset first keeps the unsigned subtraction from wrapping. With 16 bytes, offset
    // 4 leaves the 12 needed, while offset 8 leaves 8 and fails.
    if (m_CpuArgs.empty() || offset > m_CpuArgs.size() || m_CpuArgs.size() - offset < 3 * sizeof(uint32_t))
        return false;
    const uint8_t* written = m_CpuWritten.data() + offset;
    // All 12 bytes must have been written; a partly filled set is refused and counts stays
    // untouched.
    if (std::find(written, written + 3 * sizeof(uint32_t), uint8_t(0)) != written + 3 * sizeof(uint32_t))
        return false;
    std::memcpy(counts, m_CpuArgs.data() + offset, 3 * sizeof(uint32_t));
    return true;
}

uint32_t ComputeBuffer::TargetFlagsForType(uint32_t type)
{
    uint32_t target = 0;
    for (const TypeTarget& entry : kComputeBufferTargets)
    {
        if (type & entry.type)
            target |= entry.target;
    }
    // An append buffer becomes 0x40 | 0x10 = 0x50, a raw one stays 0x20, and a type with no listed
    // bit becomes 0x10.
    if (!(target & kTargetsWithoutStructured))
        target |= 0x10;
    return target;
}

ComputeBuffer::ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type, int32_t updateMode)
    : m_Count(count), m_Stride(stride), m_Type(type), m_UpdateMode(updateMode)
{
    if (!(GetGraphicsCaps().shaderCaps & kShaderCapsCompute))
        return;
    if (m_ID == 0)
        m_ID = ComputeBufferID(GetRealGfxDevice().CreateBufferID());
    GfxBufferDesc desc;
    desc.size = count * stride;
    desc.stride = uint32_t(stride);
    desc.target = TargetFlagsForType(type);
    desc.usage = uint32_t(updateMode);
    desc.reserved = 0;
    desc.id = m_ID;
    GfxDevice& device = GetGfxDevice();
    m_Buffer = device.CreateBuffer(desc);
    if (m_Buffer)
        device.UpdateBuffer(m_Buffer, nullptr, 0);
    // Listed even when CreateBuffer returned null, so a buffer found by id may lack a device
    // buffer.
    gLiveComputeBuffers.push_back(this);
}

ComputeBuffer::~ComputeBuffer()
{
    ComputeBuffer** found = std::find(gLiveComputeBuffers.begin(), gLiveComputeBuffers.end(), this);
    if (found != gLiveComputeBuffers.end())
        gLiveComputeBuffers.erase(found);
    // A buffer can outlive the graphics device, in which case there is nothing left to release it
    // through.
    if (m_Buffer && IsGfxDeviceCreated())
        GetGfxDevice().DeleteBuffer(m_Buffer);
    m_Buffer = nullptr;
    if (m_ID != 0 && IsGfxDeviceCreated())
        GetRealGfxDevice().FreeBufferID(int32_t(m_ID));
}

void ComputeBuffer::SetData(GfxDevice& device, const void* data, size_t size, size_t destinationOffset)
{
    if (!data || size == 0 || !IsUsable())
        return;
    device.SetComputeBufferData(m_Buffer, data, size, destinationOffset);
    if (!(m_Type & kComputeBufferIndirectArgs))
        return;
    const uint64_t whole = m_Count * m_Stride;
    // Written this way the test cannot wrap: for 16 bytes, a write of 12 at offset 8 exceeds the 8
    // left and is not mirrored.
    if (destinationOffset > whole || size > whole - destinationOffset)
        return;
    // Allocated on the first mirrored write and always in the same size, so one offset fits both
    // arrays.
    if (m_CpuArgs.empty())
    {
        m_CpuArgs.resize_zeroed(size_t(whole));
        m_CpuWritten.resize_zeroed(size_t(whole));
    }
    std::memcpy(m_CpuArgs.data() + destinationOffset, data, size);
    std::memset(m_CpuWritten.data() + destinationOffset, 1, size);
}

void ComputeBuffer::SetCounterValue(uint32_t value)
{
    if (IsUsable() && HasCounter())
        GetGfxDevice().SetComputeBufferCounterValue(m_Buffer, value);
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    if (!source || !destination || !source->IsUsable() || !destination->IsUsable())
        return;
    // A misaligned offset only causes a warning; the copy still goes ahead.
    if (destinationOffset % 4 != 0)
        SubmitLogEntry(MakeLogEntry("dstOffsetBytes must be a multiple of 4", kLogModeWarningWithFileLine, "Runtime/Shaders/ComputeBuffer", __LINE__));
    if (!source->HasCounter())
        return;
    GetGfxDevice().CopyComputeBufferCount(source->m_Buffer, destination->m_Buffer, destinationOffset);
    // The count arrives by a device copy that bypasses SetData, so the destination has to be told.
    destination->MarkWrittenByGpu();
}
