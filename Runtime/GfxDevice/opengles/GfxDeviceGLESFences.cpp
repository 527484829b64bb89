/*
 * A fence stores the buffer pool's current frame number and has passed once that frame completes;
 * numbers beyond the current frame also count as passed.
 */
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GPUFence.h"

void GfxDeviceGLES::InsertGPUFence(GPUFence* fence, int32_t /*first*/, int32_t /*second*/)
{
    if (fence)
        fence->nativeHandle = DataBuffersGLES::Get().GetCurrentFrame();
}

bool GfxDeviceGLES::HasGPUFencePassed(uint32_t fenceValue)
{
    const DataBuffersGLES& pool = DataBuffersGLES::Get();
    return pool.GetLastCompletedFrame() >= fenceValue || fenceValue > pool.GetCurrentFrame();
}
