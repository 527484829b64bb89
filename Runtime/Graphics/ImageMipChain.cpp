/*
 * Fills a mip chain in place, each level made from the one before it in the same buffer.
 * BuildMipChain halves every dimension, down to 1, and lets the Blitter scale each slice
 * bilinearly. Volume levels also merge pairs of slices: one is scaled into its final place, the
 * other into a scratch slice, and AverageSlices blends the two. The caller's buffer must have room
 * for all the levels, as nothing here checks its size.
 */
#include "Runtime/Graphics/ImageMipChain.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Blitter/Blitter.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kImageSourceFile = "Runtime/Graphics/Image";

// Averages two slices into the first, element by element in the format's component type.
void AverageSlices(uint8_t* into, const uint8_t* other, size_t bytes, int32_t format)
{
    // Halves are decoded first because their bit patterns do not average linearly: 1.0 is 0x3C00
    // and 3.0 is 0x4200, and the midpoint 0x3F00 is 1.75, not 2.0.
    if (IsHalfTextureFormat(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t a, b;
            std::memcpy(&a, into + i, 2);
            std::memcpy(&b, other + i, 2);
            const uint16_t average = FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
            std::memcpy(into + i, &average, 2);
        }
    }
    else if (IsFloatTextureFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float a, b;
            std::memcpy(&a, into + i, 4);
            std::memcpy(&b, other + i, 4);
            const float average = (a + b) * 0.5f;
            std::memcpy(into + i, &average, 4);
        }
    }
    else
    {
        // The sum is formed as an int and cannot wrap; the shift rounds down, so 255 and 254 give
        // 254.
        for (size_t i = 0; i < bytes; ++i)
            into[i] = uint8_t((into[i] + other[i]) >> 1);
    }
}
} // namespace

void BuildMipChain(uint8_t* pixels, int32_t width, int32_t height, int32_t depth, int32_t mipCount, int32_t format)
{
    if (width == 0 || height == 0)
    {
        const core::string message = Format("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height);
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kImageSourceFile, __LINE__));
        return;
    }
    // Unlike a zero size, a null buffer or a negative size returns without a log entry.
    if (pixels == nullptr || width < 0 || height < 0)
        return;
    const size_t bpp = GetBytesPerPixel(format);
    uint8_t* scratch = nullptr;
    int32_t w = width, h = height, d = std::max(depth, 1);
    uint8_t* level = pixels;
    // Runs mipCount - 1 times and does not stop at 1x1: a 4x4 image with mipCount 5 gets levels of
    // 2x2, 1x1, 1x1 and 1x1.
    for (int32_t n = 0; n + 1 < mipCount; ++n)
    {
        const int32_t w2 = std::max(1, w / 2), h2 = std::max(1, h / 2), d2 = std::max(1, d / 2);
        const size_t sliceBytes = size_t(w) * h * bpp, nextSliceBytes = size_t(w2) * h2 * bpp;
        // The next level starts right after all d slices of this one. For 8x8 at 4 bytes per pixel
        // and depth 1, level 1 starts at byte 256 and level 2 at 256 + 64 = 320.
        uint8_t* next = level + sliceBytes * d;
        const int32_t rowBytes = int32_t(w * bpp), nextRowBytes = int32_t(w2 * bpp);
        if (d < 2)
            Blitter::Blit(ImageReference(w, h, rowBytes, format, level), ImageReference(w2, h2, nextRowBytes, format, next),
                          kScaleBilinear);
        else
        {
            // Allocated at most once. Depth never grows, so the first level to need it is level 0,
            // and the later, smaller slices fit in the same block.
            if (scratch == nullptr)
            {
                // One pixel more than a slice: some scalers read one past their last output.
                scratch = static_cast<uint8_t*>(AllocateMemory(nextSliceBytes + bpp, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
            }
            for (int32_t j = 0; j < d2; ++j)
            {
                uint8_t* target = next + nextSliceBytes * j;
                const ImageReference targetView(w2, h2, nextRowBytes, format, target);
                // Slices 2j and 2j + 1 feed slice j. With d of 5, d2 is 2 and slices 0 to 3 are
                // read.
                Blitter::Blit(ImageReference(w, h, rowBytes, format, level + sliceBytes * (2 * j)), targetView, kScaleBilinear);
                Blitter::Blit(ImageReference(w, h, rowBytes, format, level + sliceBytes * (2 * j + 1)),
                              ImageReference(w2, h2, nextRowBytes, format, scratch), kScaleBilinear);
                AverageSlices(target, scratch, nextSliceBytes, format);
            }
        }
        // The level just written becomes the source of the next one, so levels must be built in
        // order.
        level = next;
        w = w2, h = h2, d = d2;
    }
    if (scratch != nullptr)
        FreeMemory(scratch, kMemTempAlloc);
}
