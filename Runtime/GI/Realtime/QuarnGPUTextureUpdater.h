#pragma once
// Where the solver writes one output of one system: straight into the CPU
// pixels of the atlas texture, at the system's first texel, in the format
// the atlas holds. The main thread uploads the atlas later. The updater
// never owns the pixels it points into.
#include "Platform/GI/GIInterfaces.h"

class QuarnGPUTextureUpdater : public GITextureUpdater
{
public:
    // Made through the GI allocator; null when out of memory.
    static QuarnGPUTextureUpdater* Create(int32_t textureFormat, int32_t rowPitch, int32_t outputWidth, int32_t outputHeight,
                                          void* destination, int32_t colorSpace, int32_t outputIndex);
    // The kit texture format an output's destination holds: RGB9E5 for the
    // irradiance of an RGB9E5 atlas (irradiance format 22), else RGBA8.
    static int32_t TextureFormatFor(int32_t outputIndex, int32_t irradianceFormat);

    void Release() override;
    void* GetTextureData() override { return m_Destination; }
    int32_t GetRowPitch() const override { return m_RowPitch; }
    int32_t GetColorSpace() const override { return m_ColorSpace; }
    bool IsFormatCompatible(int32_t textureFormat) const override { return textureFormat == m_TextureFormat; }

    int32_t GetTextureFormat() const { return m_TextureFormat; }
    int32_t GetOutputIndex() const { return m_OutputIndex; }
    int32_t GetOutputWidth() const { return m_OutputWidth; }
    int32_t GetOutputHeight() const { return m_OutputHeight; }

private:
    QuarnGPUTextureUpdater(int32_t textureFormat, int32_t rowPitch, int32_t outputWidth, int32_t outputHeight, void* destination,
                           int32_t colorSpace, int32_t outputIndex);
    ~QuarnGPUTextureUpdater() override = default;

    int32_t m_TextureFormat;
    int32_t m_RowPitch;
    int32_t m_OutputWidth;
    int32_t m_OutputHeight;
    void* m_Destination;
    int32_t m_ColorSpace;
    int32_t m_OutputIndex;
};
