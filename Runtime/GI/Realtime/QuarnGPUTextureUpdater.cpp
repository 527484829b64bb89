/*
 * Describes a destination for solver output and manages only its own memory: Create builds the
 * object in a block from the GI allocator, and Release destroys it and gives the block back. The
 * destination pixels are left alone.
 */
#include "Runtime/GI/Realtime/QuarnGPUTextureUpdater.h"
#include "Platform/GI/GIAllocation.h"
#include "Runtime/GI/Realtime/GIIrradianceFormat.h"

QuarnGPUTextureUpdater::QuarnGPUTextureUpdater(int32_t textureFormat, int32_t rowPitch, int32_t outputWidth, int32_t outputHeight,
                                               void* destination, int32_t colorSpace, int32_t outputIndex)
    : m_TextureFormat(textureFormat), m_RowPitch(rowPitch), m_OutputWidth(outputWidth), m_OutputHeight(outputHeight),
      m_Destination(destination), m_ColorSpace(colorSpace), m_OutputIndex(outputIndex)
{
}

QuarnGPUTextureUpdater* QuarnGPUTextureUpdater::Create(int32_t textureFormat, int32_t rowPitch, int32_t outputWidth, int32_t outputHeight,
                                                       void* destination, int32_t colorSpace, int32_t outputIndex)
{
    void* memory = GetGIAllocator().Allocate(sizeof(QuarnGPUTextureUpdater), alignof(QuarnGPUTextureUpdater), "QuarnGPUTextureUpdater");
    return memory ? new (memory) QuarnGPUTextureUpdater(textureFormat, rowPitch, outputWidth, outputHeight, destination, colorSpace, outputIndex)
                  : nullptr;
}

// Both conditions must hold: in an RGB9E5 atlas the other outputs still get RGBA8, and so does
// irradiance when the format is RGBM.
int32_t QuarnGPUTextureUpdater::TextureFormatFor(int32_t outputIndex, int32_t irradianceFormat)
{
    return outputIndex == kGIOutputIrradiance && irradianceFormat == kGIIrradianceFormatRGB9E5 ? kGITextureFormatRGB9E5 : kGITextureFormatRGBA8;
}

// The object was built by placement new, so the destructor is called by hand; nothing may touch
// the object after this.
void QuarnGPUTextureUpdater::Release()
{
    this->~QuarnGPUTextureUpdater();
    GetGIAllocator().Free(this, "QuarnGPUTextureUpdater this");
}
