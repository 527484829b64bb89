// Decoding the blocks of a compressed image that cover a pixel request.
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/Graphics/PixelAccess.h"
#include "Runtime/Graphics/PixelAccessCodec.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/Format.h"

namespace
{
bool DecodesToFloat(int32_t format)
{
    return format == kTexFormatBC6H || (format >= kTexFormatASTC_HDR_4x4 && format <= kTexFormatASTC_HDR_12x12);
}

int64_t RoundDown(int64_t v, int64_t n)
{
    return v / n * n;
}

// Both roundings expect v to be zero or more. With n = 4, 13 goes up to 16 and down to 12, while
// 12 stays 12 either way.
int64_t RoundUpToBlock(int64_t v, int64_t n)
{
    return (v + n - 1) / n * n;
}
} // namespace

// The result covers either just the blocks around the request or the whole image, so a requested
// pixel has to be located through the region's origin. On success the buffer passes to the caller,
// who releases it with FreeImageRegion.
DecompressedImageRegion DecompressImageRegion(const uint8_t* pixels, int32_t width, int32_t height, int32_t format,
                                              int32_t x, int32_t y, int32_t w, int32_t h)
{
    DecompressedImageRegion region;
    // The sums are formed in 64 bits, so a large x plus w cannot overflow and pass the bounds
    // test.
    if (pixels == nullptr || width < 1 || height < 1 || w < 1 || h < 1 || x < 0 || y < 0 ||
        int64_t(x) + w > width || int64_t(y) + h > height)
        return region;
    const bool whole = x == 0 && y == 0 && w == width && h == height;
    const bool partial = !whole && !IsWholeImageDecodableFormat(format);
    const int32_t n = GetBlockWidthInPixels(format);
    int32_t top = 0;
    if (partial)
    {
        region.originX = int32_t(RoundDown(x, n));
        top = int32_t(RoundDown(y, n));
        region.originY = top;
        // For x = 5, w = 6 and n = 4 the region starts at 4 and its right edge 11 goes up to 12,
        // giving a width of 8.
        region.regionWidth = int32_t(RoundUpToBlock(int64_t(x) + w, n) - region.originX);
        region.regionHeight = int32_t(RoundUpToBlock(int64_t(y) + h, n) - top);
        region.tile = n;
    }
    else
    {
        region.regionWidth = width;
        region.regionHeight = height;
        region.tile = width;
    }
    region.isFloat = DecodesToFloat(format);
    const int32_t decodedFormat = region.isFloat ? kTexFormatRGBAFloat : kTexFormatRGBA32;
    const uint64_t bytes = GetImageByteSize(region.regionWidth, region.regionHeight, decodedFormat);
    uint8_t* buffer = static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    bool decoded = true;
    // A side shorter than a block still takes up a full block of data, hence the maximum with n.
    const uint64_t imageBytes = GetImageByteSize(std::max(width, n), std::max(height, n), format);
    if (partial)
    {
        const uint64_t blockRowBytes = GetImageByteSize(region.regionWidth, n, decodedFormat);
        const uint64_t leftBytes = GetImageByteSize(region.originX, n, format);
        // Rows of blocks are decoded one by one because source rows span the whole image. With
        // 16-byte 4×4 blocks, an image width of 64, originX 8 and rowTop 4, the offset is 256 + 32
        // = 288.
        for (int32_t row = 0; decoded && row < region.regionHeight / n; ++row)
        {
            const int32_t rowTop = top + row * n;
            const uint64_t offset = GetImageByteSize(std::max(width, n), rowTop, format) + leftBytes;
            // Testing the offset first keeps the unsigned subtraction below from wrapping.
            decoded = offset < imageBytes &&
                      DecodeCompressedTextureData(format, decodedFormat, region.regionWidth, n, pixels + offset,
                                                  size_t(imageBytes - offset), region.regionWidth, n,
                                                  buffer + row * blockRowBytes);
        }
    }
    else
    {
        decoded = DecodeCompressedTextureData(format, decodedFormat, width, height, pixels, size_t(imageBytes), width,
                                              height, buffer);
    }
    if (!decoded)
    {
        FreeMemory(buffer, kMemTempAlloc);
        PixelCodec::LogImageError(Format("Failed decoding the pixels of TextureFormat(%d).", format).c_str());
        region.pixels = nullptr;
        return region;
    }
    region.pixels = buffer;
    return region;
}

void FreeImageRegion(DecompressedImageRegion& region)
{
    if (region.pixels != nullptr)
        FreeMemory(region.pixels, kMemTempAlloc);
    // With the pointer cleared, a second call on the same region does nothing.
    region.pixels = nullptr;
}
