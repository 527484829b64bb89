/*
 * Passes the buffer to the per-draw layout code and returns its mask and count unchanged.
 */
#include "Runtime/Graphics/ScriptableRenderLoop/InstancingBufferRecognition.h"
#include "Runtime/Graphics/InstancingPerDrawLayout.h"

uint32_t RecognizeInstancingBuffer(const GpuConstantBuffer& buffer, int32_t& count)
{
    return GetInstancingPerDrawLayout(buffer, count);
}
