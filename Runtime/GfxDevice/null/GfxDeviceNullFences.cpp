/*
 * Treats fences as plain numbers: inserting one stamps it with m_FenceSubmitting, which
 * PresentFrame raises, and waiting on one is logged and returns at once.
 */
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GPUFence.h"

void GfxDeviceNull::SetCommandBufferExecutionMode(int32_t mode)
{
    Log(Line(GfxDeviceOp::kSetCommandBufferExecutionMode).Int(mode));
}

void GfxDeviceNull::InsertGPUFence(GPUFence* fence, int32_t first, int32_t second)
{
    if (fence)
        fence->nativeHandle = m_FenceSubmitting;
    Log(Line(GfxDeviceOp::kInsertGPUFence).Int(first).Int(second));
}

void GfxDeviceNull::WaitOnGPUFence(GPUFence* /*fence*/, int32_t stage)
{
    Log(Line(GfxDeviceOp::kWaitOnGPUFence).Int(stage));
}

bool GfxDeviceNull::HasGPUFencePassed(uint32_t fenceValue)
{
    // With 5 completed, fence values up to 5 have passed and 6 has not.
    return m_FenceCompleted >= fenceValue;
}
