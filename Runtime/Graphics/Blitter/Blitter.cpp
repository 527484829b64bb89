/*
 * Routes each copy between two images to the cheapest stage that can do it: row copies for equal
 * formats, otherwise conversion, scaling or both. Flipped variants copy nothing extra; they
 * describe the source as a view that starts at its last row and has a negative pitch. Rectangle
 * copies likewise clip by building smaller views over the same pixels, then use the ordinary
 * dispatch. Only the in-place flip and the mixed float scaling do work of their own.
 */
#include "Runtime/Graphics/Blitter/Blitter.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/Image.h"

namespace
{
bool IsEmpty(const ImageReference& image)
{
    return image.GetWidth() == 0 || image.GetHeight() == 0 || image.GetPixels() == nullptr;
}

// A mode other than nearest or bilinear never scales, even when the sizes differ.
bool NeedsScaling(const ImageReference& src, const ImageReference& dst, int32_t mode)
{
    const bool sizesDiffer = src.GetWidth() != dst.GetWidth() || src.GetHeight() != dst.GetHeight();
    return sizesDiffer && (mode == kScaleNearest || mode == kScaleBilinear);
}

void CopyRows(const ImageReference& src, const ImageReference& dst)
{
    const int32_t rows = std::min(src.GetHeight(), dst.GetHeight());
    // Only the common top-left area is copied: 100 x 50 into 64 x 64 with 3-byte pixels moves 50
    // rows of 192 bytes. The rows must not overlap, as memcpy is used.
    const size_t bytes = size_t(std::min(src.GetWidth(), dst.GetWidth())) * GetBlitFormatDesc(src.GetFormat()).bytesPerPixel;
    const uint8_t* from = src.GetPixels();
    uint8_t* to = dst.GetPixels();
    for (int32_t i = 0; i < rows; ++i, from += src.GetRowBytes(), to += dst.GetRowBytes())
        std::memcpy(to, from, bytes);
}

// Row 0 of the view is the source's last row.
ImageReference BottomUp(const ImageReference& src)
{
    // With 4 rows of 256 bytes the view starts at byte 768 and steps by -256. Null stays null, so
    // the callers' empty checks still catch it.
    uint8_t* last = src.GetPixels() ? src.GetPixels() + int64_t(src.GetRowBytes()) * (src.GetHeight() - 1) : nullptr;
    return ImageReference(src.GetWidth(), src.GetHeight(), -src.GetRowBytes(), src.GetFormat(), last);
}

template <class T>
void SwapRows(uint8_t* top, uint8_t* bottom, size_t count)
{
    T* a = reinterpret_cast<T*>(top);
    T* b = reinterpret_cast<T*>(bottom);
    for (size_t i = 0; i < count; ++i)
        std::swap(a[i], b[i]);
}

// Three bytes without padding, so SwapRows steps exactly one 24-bit pixel at a time.
struct Bytes3
{
    uint8_t b[3];
};
} // namespace

namespace Blitter
{
void Blit(const ImageReference& src, const ImageReference& dst, int32_t mode)
{
    if (IsEmpty(src) || IsEmpty(dst))
        return;
    const bool scale = NeedsScaling(src, dst, mode);
    // Tested first, so float images of one format are also copied as bytes when no scaling is
    // needed.
    if (!scale && src.GetFormat() == dst.GetFormat())
        CopyRows(src, dst);
    else if (IsFloatBlitFormat(src.GetFormat()) || IsFloatBlitFormat(dst.GetFormat()))
        BlitFloat(src, dst, mode);
    else if (scale)
        ScaleConvert(src, dst, mode);
    else
        Remap(src, dst);
}

void BlitFlipped(const ImageReference& src, const ImageReference& dst, int32_t mode)
{
    Blit(BottomUp(src), dst, mode);
}

void BlitRect(const ImageReference& src, const ImageReference& dst, int32_t x, int32_t y)
{
    // With x = -3, a source 10 wide and a destination 8 wide, left is 0 and width is min(8, 7) - 0
    // = 7; the source view then starts at column left - x = 3.
    const int32_t left = std::max(0, x), top = std::max(0, y);
    const int32_t width = std::max(0, std::min(dst.GetWidth(), x + src.GetWidth()) - left);
    const int32_t height = std::max(0, std::min(dst.GetHeight(), y + src.GetHeight()) - top);
    if (width == 0 || height == 0 || src.GetPixels() == nullptr || dst.GetPixels() == nullptr)
        return;
    const int64_t bd = GetBlitFormatDesc(dst.GetFormat()).bytesPerPixel;
    const int64_t bs = GetBlitFormatDesc(src.GetFormat()).bytesPerPixel;
    const ImageReference dstView(width, height, dst.GetRowBytes(), dst.GetFormat(),
                                 dst.GetPixels() + int64_t(top) * dst.GetRowBytes() + left * bd);
    const ImageReference srcView(width, height, src.GetRowBytes(), src.GetFormat(),
                                 src.GetPixels() + int64_t(top - y) * src.GetRowBytes() + (left - x) * bs);
    // Both views have the clipped size, so no scaling mode could apply.
    Blit(srcView, dstView, kScaleNone);
}

void BlitRectFlipped(const ImageReference& src, const ImageReference& dst, int32_t x, int32_t y)
{
    BlitRect(BottomUp(src), dst, x, y);
}

void FlipY(const ImageReference& image)
{
    if (image.GetWidth() == 0 || image.GetHeight() <= 1 || image.GetPixels() == nullptr)
        return;
    const BlitFormatDesc& d = GetBlitFormatDesc(image.GetFormat());
    const size_t width = size_t(image.GetWidth());
    void (*swapRows)(uint8_t*, uint8_t*, size_t) = nullptr;
    size_t count = width;
    // Half and float pixels are swapped by component, so count grows: an 8-byte half pixel counts
    // as 4 units of 16 bits. The kind is tested before the size, which covers pixels wider than 4
    // bytes.
    if (d.kind == kBlitKindHalf)
        swapRows = SwapRows<uint16_t>, count = width * d.bytesPerPixel / 2;
    else if (d.kind == kBlitKindFloat)
        swapRows = SwapRows<uint32_t>, count = width * d.bytesPerPixel / 4;
    else if (d.bytesPerPixel == 1)
        swapRows = SwapRows<uint8_t>;
    else if (d.bytesPerPixel == 2)
        swapRows = SwapRows<uint16_t>;
    else if (d.bytesPerPixel == 3)
        swapRows = SwapRows<Bytes3>;
    else if (d.bytesPerPixel == 4)
        swapRows = SwapRows<uint32_t>;
    else
        return;
    const int64_t span = int64_t(image.GetRowBytes()) * (image.GetHeight() - 1);
    // A pitch of 0 puts all rows on the same memory, leaving nothing to exchange.
    if (span == 0)
        return;
    // A bottom-up view (negative pitch) flips the same rows from the other end.
    uint8_t* top = image.GetPixels();
    uint8_t* bottom = top + span;
    const int64_t step = image.GetRowBytes();
    // Half the height, rounded down: 5 rows take 2 swaps and the middle one stays.
    for (int32_t i = 0; i < image.GetHeight() / 2; ++i, top += step, bottom -= step)
        swapRows(top, bottom, count);
}

// Expects at least one floating-point image. When scaling is needed, nearest mode also ends in
// ScaleBilinearFloat, since mode only decides whether to scale.
void BlitFloat(const ImageReference& src, const ImageReference& dst, int32_t mode)
{
    const bool scale = NeedsScaling(src, dst, mode);
    const bool srcFloat = IsFloatBlitFormat(src.GetFormat()), dstFloat = IsFloatBlitFormat(dst.GetFormat());
    if (!scale)
        Remap(src, dst);
    else if (srcFloat && dstFloat)
        ScaleBilinearFloat(src, dst);
    else if (srcFloat)
    {
        // Scaling comes before conversion here, and after it in the branch below, so that the
        // interpolation runs on floating-point pixels either way.
        Image scaled(dst.GetWidth(), dst.GetHeight(), src.GetFormat());
        ScaleBilinearFloat(src, scaled);
        Remap(scaled, dst);
    }
    else
    {
        Image converted(src.GetWidth(), src.GetHeight(), dst.GetFormat());
        Remap(src, converted);
        ScaleBilinearFloat(converted, dst);
    }
}
} // namespace Blitter
