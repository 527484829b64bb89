#include "Runtime/GfxDevice/UploadMipSkipping.h"
#include <algorithm>
#include "Runtime/GfxDevice/DecompressedTextureFormat.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr int32_t kSmallestSkippedMipSize = 8;

int32_t MipSize(int32_t size, int32_t level)
{
    return level >= 31 ? 0 : size >> level;
}

int32_t HalvedSize(int32_t size)
{
    return std::max(size / 2, 1);
}
} // namespace

int32_t GetFirstUploadMip(int32_t requestedSkip, int32_t mipCount, int32_t width, int32_t height, bool skipOneLess)
{
    int32_t level = std::max(requestedSkip, 0);
    while (level > 0 && (MipSize(width, level) < kSmallestSkippedMipSize || MipSize(height, level) < kSmallestSkippedMipSize))
        --level;
    const int32_t sizeLevel = level;
    if (level > 0 && skipOneLess)
        --level;
    const int32_t lastMip = std::max(mipCount - 1, 0);
    if (level < lastMip)
    {
        const int32_t maxSize = GetGraphicsCaps().maxTextureSize;
        int32_t w = std::max(MipSize(width, sizeLevel), 1);
        int32_t h = std::max(MipSize(height, sizeLevel), 1);
        while ((w > maxSize || h > maxSize) && level < lastMip)
        {
            ++level;
            w = HalvedSize(w);
            h = HalvedSize(h);
        }
    }
    return std::min(level, lastMip);
}

bool SkipMipsForUpload(int32_t requestedSkip, int32_t textureFormat, int32_t mipCount, uint64_t& byteOffset, int32_t& width,
                       int32_t& height, int32_t& skipped, bool skipOneLess)
{
    skipped = GetFirstUploadMip(requestedSkip, mipCount, width, height, skipOneLess);
    for (int32_t level = 0; level < skipped; ++level)
    {
        byteOffset += GetImageByteSize(width, height, textureFormat);
        width = HalvedSize(width);
        height = HalvedSize(height);
    }
    const int32_t maxSize = GetGraphicsCaps().maxTextureSize;
    return width <= maxSize && height <= maxSize;
}

int32_t GetUncompressedFallbackFormat(int32_t textureFormat)
{
    return GetDecompressedTextureFormat(textureFormat);
}
