#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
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
constexpr uint32_t kTargetsWithoutStructured = 0x20 | 0x100 | 0x200;
} // namespace

uint32_t ComputeBuffer::TargetFlagsForType(uint32_t type)
{
    uint32_t target = 0;
    for (const TypeTarget& entry : kComputeBufferTargets)
    {
        if (type & entry.type)
            target |= entry.target;
    }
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
}

ComputeBuffer::~ComputeBuffer()
{
    if (m_Buffer)
        GetGfxDevice().DeleteBuffer(m_Buffer);
    m_Buffer = nullptr;
    if (m_ID != 0)
        GetRealGfxDevice().FreeBufferID(int32_t(m_ID));
}

void ComputeBuffer::SetData(GfxDevice& device, const void* data, size_t size, size_t destinationOffset)
{
    if (data && size != 0 && IsUsable())
        device.SetComputeBufferData(m_Buffer, data, size, destinationOffset);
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
    if (destinationOffset % 4 != 0)
        SubmitLogEntry(MakeLogEntry("dstOffsetBytes must be a multiple of 4", kLogModeWarningWithFileLine, "Runtime/Shaders/ComputeBuffer", __LINE__));
    if (source->HasCounter())
        GetGfxDevice().CopyComputeBufferCount(source->m_Buffer, destination->m_Buffer, destinationOffset);
}
