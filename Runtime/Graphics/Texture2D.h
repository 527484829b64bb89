#pragma once
// A 2D texture (class 28) that keeps a CPU copy of its pixels: one buffer per
// image holding the whole mip chain. Pixels are read and written through
// per-format converters; uploads and mip rebuilds are counted, as the device
// keeps no pixels of its own here.
#include <cstdint>
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/dynamic_array.h"

constexpr uint32_t kTextureCreationMipChain = 1;
constexpr int32_t kTextureFormatUnset = -1;

class Texture2D : public Texture
{
public:
    Texture2D(MemLabelId label, ObjectCreationMode mode);
    ~Texture2D() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Checks the size and format (logging why it refuses), sizes the mip
    // chain (flag 1: the full chain when mipCount is below 1) and makes the
    // CPU images, zero-filled. False leaves the texture without images.
    bool InitTexture(int32_t width, int32_t height, int32_t textureFormat, uint32_t flags, int32_t imageCount, int32_t mipCount,
                     void* nativeTexture);

    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    // The format of the image data, else the stored one (unset reads as 5).
    int32_t GetTextureFormat() const;
    uint32_t GetGraphicsFormat() const;
    bool IsSRGB() const { return m_IsSRGB; }
    void SetSRGB(bool sRGB) { m_IsSRGB = sRGB; }
    int32_t GetMipCount() const { return m_MipCount; }
    int32_t GetImageCount() const { return m_ImageCount; }
    bool HasImageData() const { return m_ImageCount > 0; }
    // Every image with its mip chain, one after the other.
    const uint8_t* GetImageData() const { return m_Pixels.data(); }
    size_t GetImageDataSize() const { return m_Pixels.size(); }

    // True when the texture has image data of a non-zero size; otherwise
    // logs the reason once per message and texture.
    bool CheckPixelAccess() const;
    void SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, size_t colorCount, const ColorRGBAf* colors, int32_t mip,
                   int32_t frame);
    // Fills destination (width × height colours) or logs why not.
    bool GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBAf* destination, int32_t frame) const;
    ColorRGBAf GetPixelBilinear(int32_t image, float u, float v) const;
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // Copies from the active render target (which reads as zeros) into the
    // image at destX, destY; flags bit 8 rebuilds the mips, bits 0-7 flip.
    void ReadPixels(int32_t frame, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY, uint32_t flags);

    int32_t GetUploadCount() const { return m_UploadCount; }
    int32_t GetMipRebuildCount() const { return m_MipRebuildCount; }
    int32_t GetPixelChangeCount() const { return m_PixelChangeCount; }

private:
    size_t MipOffset(int32_t mip) const;
    uint8_t* Image(int32_t image) { return m_Pixels.data() + size_t(image) * m_ImageBytes; }
    const uint8_t* Image(int32_t image) const { return m_Pixels.data() + size_t(image) * m_ImageBytes; }
    int32_t MipWidth(int32_t mip) const { return m_Width >> mip > 0 ? m_Width >> mip : 1; }
    int32_t MipHeight(int32_t mip) const { return m_Height >> mip > 0 ? m_Height >> mip : 1; }
    void RebuildMips();
    void LogError(const char* message, int32_t line) const;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = kTextureFormatUnset;
    int32_t m_MipCount = 1;
    bool m_IsSRGB = false;
    int32_t m_ImageCount = 0;
    size_t m_ImageBytes = 0;
    dynamic_array<uint8_t> m_Pixels{kMemTexture};
    int32_t m_UploadCount = 0;
    int32_t m_MipRebuildCount = 0;
    int32_t m_PixelChangeCount = 0;
};
