/*
 * Turns a format and a pixel size into bytes by counting whole blocks, and sums those sizes over
 * mip levels. The two format lists at the top decide the bytes per block for both the size
 * calculation and the padded block copy, so the two must agree on them. Formats in neither list
 * fall through to range checks, special cases and finally a plain bytes-per-pixel product. Nothing
 * is stored between calls, and the copies write only into memory supplied by the caller.
 */
#include "Runtime/GfxDevice/ImageSizes.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// Counts the shifts until no bits are left: 256 gives 8, 5 gives 2, and zero or a negative number
// gives -1.
int32_t FloorLog2(int32_t n)
{
    int32_t log = -1;
    for (; n > 0; n >>= 1)
        ++log;
    return log;
}

uint64_t DivideRoundingUp(int64_t n, int64_t d)
{
    // Adding d - 1 first makes a partly covered block count as a whole one: 5 pixels in blocks of
    // 4 give 8 / 4 = 2.
    return uint64_t((n + d - 1) / d);
}

bool HasEightByteBlocks(int32_t format)
{
    switch (format)
    {
        case kTexFormatDXT1:
        case kTexFormatBC4:
        case kTexFormatETC_RGB4:
        case kTexFormatEAC_R:
        case kTexFormatEAC_R_SIGNED:
        case kTexFormatETC2_RGB:
        case kTexFormatETC2_RGBA1: return true;
        default: return false;
    }
}

bool HasSixteenByteFourByFourBlocks(int32_t format)
{
    switch (format)
    {
        case kTexFormatDXT3:
        case kTexFormatDXT5:
        case kTexFormatBC6H:
        case kTexFormatBC7:
        case kTexFormatBC5:
        case kTexFormatEAC_RG:
        case kTexFormatEAC_RG_SIGNED:
        case kTexFormatETC2_RGBA8:
        case kTexFormatASTC_4x4:
        case kTexFormatASTC_HDR_4x4: return true;
        default: return false;
    }
}
} // namespace

uint64_t GetImageByteSize(int32_t width, int32_t height, int32_t format)
{
    if (width < 1 || height < 1)
        return 0;
    // Widened before any arithmetic, because 32-bit products would overflow: 16384 × 16384 pixels
    // of 16 bytes are exactly 4 GiB.
    const int64_t w = width, h = height;
    if (HasEightByteBlocks(format))
        return DivideRoundingUp(w, 4) * DivideRoundingUp(h, 4) * 8;
    if (HasSixteenByteFourByFourBlocks(format))
        return DivideRoundingUp(w, 4) * DivideRoundingUp(h, 4) * 16;
    if ((format >= kTexFormatASTC_5x5 && format <= kTexFormatASTC_12x12) ||
        (format > kTexFormatASTC_HDR_4x4 && format <= kTexFormatASTC_HDR_12x12))
    {
        // These blocks take 16 bytes whatever area they cover, so only the block count changes: 13
        // × 13 pixels in 6 × 6 blocks are 3 × 3 × 16 = 144 bytes.
        const int64_t n = GetBlockWidthInPixels(format);
        return DivideRoundingUp(w, n) * DivideRoundingUp(h, n) * 16;
    }
    // PVRTC has a minimum stored size, here 16 × 8 pixels, so a 4 × 4 image takes 2 block rows of
    // 16 bytes, 32 in all. The 4-bit case below raises both sides to 8 instead.
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return DivideRoundingUp(std::max<int64_t>(h, 8), 4) * ((std::max<int64_t>(w, 16) + 7) / 8 * 8);
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return DivideRoundingUp(std::max<int64_t>(w, 8), 4) * DivideRoundingUp(std::max<int64_t>(h, 8), 4) * 8;
    if (format == kTexFormatYUY2)
        return uint64_t(w) * uint64_t(h) * 2;
    return uint64_t(h) * uint64_t(w) * GetBytesPerPixel(format);
}

uint64_t GetMipChainByteSize(int32_t width, int32_t height, int32_t format, int32_t mipCount)
{
    if (width <= 0 || height <= 0)
        return 0;
    uint64_t total = 0;
    // The cap of 32 keeps the shift below the width of an int. Sides stop at 1, and small levels
    // still cost a whole block: DXT1 at 8 × 8 with 4 levels is 32 + 8 + 8 + 8 = 56 bytes.
    for (int32_t i = 0; i < std::min(mipCount, 32); ++i)
        total += GetImageByteSize(std::max(1, width >> i), std::max(1, height >> i), format);
    return total;
}

uint64_t GetFullMipChainByteSize(int32_t width, int32_t height, int32_t format)
{
    // The longer side sets the level count: 256 × 64 gives 8 + 1 = 9 levels.
    return GetMipChainByteSize(width, height, format, std::max({FloorLog2(width), FloorLog2(height), 0}) + 1);
}

int32_t GetBlockWidthInPixels(int32_t format)
{
    constexpr int32_t kLargeASTCWidths[] = {5, 6, 8, 10, 12};
    if (format >= kTexFormatASTC_5x5 && format <= kTexFormatASTC_12x12)
        return kLargeASTCWidths[format - kTexFormatASTC_5x5];
    // The extra - 1 is there because this range starts just after the 4 × 4 format, so its first
    // entry maps to width 5. Both lookups rely on the format values running consecutively in the
    // table's order.
    if (format > kTexFormatASTC_HDR_4x4 && format <= kTexFormatASTC_HDR_12x12)
        return kLargeASTCWidths[format - kTexFormatASTC_HDR_4x4 - 1];
    return 4;
}

void CopyBlockImagePadded(int32_t format, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                          uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight, bool clearPadding)
{
    if (source == nullptr || destination == nullptr || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const int64_t blockBytes = HasEightByteBlocks(format) ? 8 : 16;
    const int64_t n = GetBlockWidthInPixels(format);
    const uint64_t sourceRows = DivideRoundingUp(sourceHeight, n);
    const uint64_t destinationRows = destinationHeight > 0 ? DivideRoundingUp(destinationHeight, n) : 0;
    const size_t sourceRowBytes = size_t(DivideRoundingUp(sourceWidth, n) * blockBytes);
    const size_t destinationRowBytes = destinationWidth > 0 ? size_t(DivideRoundingUp(destinationWidth, n) * blockBytes) : 0;
    // A destination smaller than the source keeps only what fits.
    const size_t copied = std::min(sourceRowBytes, destinationRowBytes);
    // Both buffers are tightly packed rows of blocks, not of pixels. DXT1 going from 5 to 16
    // pixels wide copies 2 blocks (16 bytes) per row and, when clearing, zeroes the other 16.
    for (uint64_t row = 0; row < std::min(sourceRows, destinationRows); ++row)
    {
        uint8_t* to = destination + row * destinationRowBytes;
        std::memcpy(to, source + row * sourceRowBytes, copied);
        if (clearPadding)
            std::memset(to + copied, 0, destinationRowBytes - copied);
    }
    if (clearPadding && destinationRows > sourceRows)
        std::memset(destination + sourceRows * destinationRowBytes, 0, (destinationRows - sourceRows) * destinationRowBytes);
}

void ExtendImageEdges(const ImageReference& image, int32_t validWidth, int32_t validHeight)
{
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    uint8_t* pixels = image.GetPixels();
    if (pixels == nullptr || validWidth < 1 || validHeight < 1)
        return;
    // Clamping keeps the loops inside the image when the caller's valid area is larger than it.
    validWidth = std::min(validWidth, width);
    validHeight = std::min(validHeight, height);
    const size_t bpp = GetBytesPerPixel(image.GetFormat());
    const int64_t pitch = image.GetRowBytes();
    auto rowAt = [&](int32_t y) { return pixels + y * pitch; };
    for (int32_t y = 0; y < validHeight; ++y)
    {
        uint8_t* row = rowAt(y);
        for (int32_t x = validWidth; x < width; ++x)
            std::memcpy(row + x * bpp, row + (validWidth - 1) * bpp, bpp);
    }
    const uint8_t* lastRow = rowAt(validHeight - 1);
    // Rows below the valid area repeat its last row, and their right part repeats that row's last
    // valid pixel, so the bottom-right corner is filled with a single pixel value.
    for (int32_t y = validHeight; y < height; ++y)
    {
        uint8_t* row = rowAt(y);
        std::memcpy(row, lastRow, validWidth * bpp);
        for (int32_t x = validWidth; x < width; ++x)
            std::memcpy(row + x * bpp, lastRow + (validWidth - 1) * bpp, bpp);
    }
}
