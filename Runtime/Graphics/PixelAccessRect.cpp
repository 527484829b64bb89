// Rectangle reads and writes of PixelAccess.h: one loop per format, the
// format fixed at compile time so the per-pixel routine loses its switch.
#include <cstdio>
#include "Runtime/Graphics/PixelAccess.h"
#include "Runtime/Graphics/PixelAccessCodec.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"

namespace
{
// The image and the rectangle inside it, passed as one value through the checks and loops below.
// It borrows the pixel pointer and owns nothing.
struct RectRequest
{
    const uint8_t* pixels;
    int32_t width, height, format, x, y, w, h;
};

// The checks every rectangle read makes, logged the way the engine always
// has: each failed check overwrites the message, the last is logged.
bool CheckReadRect(const RectRequest& r)
{
    // An empty or negative size returns at once, so the bounds tests below deal with positive
    // sizes only.
    if (r.w < 1 || r.h < 1)
    {
        PixelCodec::LogImageError("Width and height must be positive");
        return false;
    }
    char message[255];
    // An empty string doubles as the mark that no check has failed.
    message[0] = 0;
    if (r.x < 0)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", r.x);
    if (r.y < 0)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", r.y);
    // The sum is taken in 64 bits, so an x near the int32_t maximum cannot wrap round and pass. A
    // rectangle at (-1, 0) of 2 × 9 in an 8 × 8 image fails the first and last tests, and the log
    // shows 0 + 9 > 8.
    if (int64_t(r.x) + r.w > r.width)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", r.x, r.w, r.width);
    if (int64_t(r.y) + r.h > r.height)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", r.y, r.h, r.height);
    if (message[0] != 0)
    {
        PixelCodec::LogImageError(message);
        return false;
    }
    return true;
}

// fn (pixel pointer) for every pixel of the rectangle, row after row.
template <int32_t kFormat, class Byte, class Fn>
void ForEachRectPixel(Byte* pixels, const RectRequest& r, Fn&& fn)
{
    // Rows are spaced by the image width, not the rectangle width. The rectangle must already have
    // been checked, since nothing here stops p from leaving the image.
    const size_t pitch = GetRowBytes(r.width, kFormat), bpp = GetBytesPerPixel(kFormat);
    for (int32_t j = 0; j < r.h; ++j)
    {
        Byte* p = pixels + size_t(r.y + j) * pitch + size_t(r.x) * bpp;
        for (int32_t i = 0; i < r.w; ++i, p += bpp)
            fn(p);
    }
}

// Calls fn.template operator()<F>() for the formats rectangle reads handle; false for the others.
template <class Fn>
bool DispatchReadFormat(int32_t format, Fn&& fn)
{
    // Each format listed must be known to both ReadFloatPixel and ReadBytePixelAny, because the
    // loops ignore their result and would report success with colours left unset. Several formats
    // that single-pixel reads accept, such as ARGB4444 and RG16, are not listed and make the
    // rectangle read fail.
    switch (format)
    {
        case kTexFormatAlpha8: fn.template operator()<kTexFormatAlpha8>(); return true;
        case kTexFormatRGB24: fn.template operator()<kTexFormatRGB24>(); return true;
        case kTexFormatRGBA32: fn.template operator()<kTexFormatRGBA32>(); return true;
        case kTexFormatARGB32: fn.template operator()<kTexFormatARGB32>(); return true;
        case kTexFormatRGB565: fn.template operator()<kTexFormatRGB565>(); return true;
        case kTexFormatR16: fn.template operator()<kTexFormatR16>(); return true;
        case kTexFormatBGRA32: fn.template operator()<kTexFormatBGRA32>(); return true;
        case kTexFormatRHalf: fn.template operator()<kTexFormatRHalf>(); return true;
        case kTexFormatRGBAHalf: fn.template operator()<kTexFormatRGBAHalf>(); return true;
        case kTexFormatRFloat: fn.template operator()<kTexFormatRFloat>(); return true;
        case kTexFormatRGBAFloat: fn.template operator()<kTexFormatRGBAFloat>(); return true;
        case kTexFormatRGB9e5Float: fn.template operator()<kTexFormatRGB9e5Float>(); return true;
        case kTexFormatR8: fn.template operator()<kTexFormatR8>(); return true;
        default: return false;
    }
}

// The counterpart for writes, with a different list: RGBA4444, RGHalf, RGFloat and RG16 can be
// written but not read as rectangles, and BGRA32 can be read but not written.
template <class Fn>
bool DispatchWriteFormat(int32_t format, Fn&& fn)
{
    switch (format)
    {
        case kTexFormatAlpha8: fn.template operator()<kTexFormatAlpha8>(); return true;
        case kTexFormatRGB24: fn.template operator()<kTexFormatRGB24>(); return true;
        case kTexFormatRGBA32: fn.template operator()<kTexFormatRGBA32>(); return true;
        case kTexFormatARGB32: fn.template operator()<kTexFormatARGB32>(); return true;
        case kTexFormatRGB565: fn.template operator()<kTexFormatRGB565>(); return true;
        case kTexFormatR16: fn.template operator()<kTexFormatR16>(); return true;
        case kTexFormatRGBA4444: fn.template operator()<kTexFormatRGBA4444>(); return true;
        case kTexFormatRHalf: fn.template operator()<kTexFormatRHalf>(); return true;
        case kTexFormatRGHalf: fn.template operator()<kTexFormatRGHalf>(); return true;
        case kTexFormatRGBAHalf: fn.template operator()<kTexFormatRGBAHalf>(); return true;
        case kTexFormatRFloat: fn.template operator()<kTexFormatRFloat>(); return true;
        case kTexFormatRGFloat: fn.template operator()<kTexFormatRGFloat>(); return true;
        case kTexFormatRGBAFloat: fn.template operator()<kTexFormatRGBAFloat>(); return true;
        case kTexFormatRGB9e5Float: fn.template operator()<kTexFormatRGB9e5Float>(); return true;
        case kTexFormatRG16: fn.template operator()<kTexFormatRG16>(); return true;
        case kTexFormatR8: fn.template operator()<kTexFormatR8>(); return true;
        default: return false;
    }
}

// Compressed rectangles through a decoded region. Copy (decoded pixel, is float) -> one output.
template <class Copy>
bool ReadCompressedRect(const RectRequest& r, Copy&& copy)
{
    // Whole-image formats are accepted only when the request covers the entire image; a part of a
    // PVRTC image is refused with the error below.
    const bool whole = r.x == 0 && r.y == 0 && r.w == r.width && r.h == r.height;
    if (!IsPartiallyDecodableFormat(r.format) && !(whole && IsWholeImageDecodableFormat(r.format)))
    {
        PixelCodec::LogImageError("Cannot access pixel data of compressed texture formats which cannot be partially "
                                  "decompressed (such as Crunch).");
        return false;
    }
    // The region belongs to this function from here on, so each path after a successful decode has
    // to reach FreeImageRegion.
    DecompressedImageRegion region = DecompressImageRegion(r.pixels, r.width, r.height, r.format, r.x, r.y, r.w, r.h);
    if (region.pixels == nullptr)
        return false;
    // Four floats or four bytes per decoded pixel.
    const size_t bpp = region.isFloat ? 16 : 4;
    for (int32_t j = 0; j < r.h; ++j)
    {
        // The region may start before the rectangle, so its origin is subtracted, and its rows are
        // regionWidth apart. If the region starts at x = 4, a request at x = 5 begins one pixel
        // into each row.
        const uint8_t* row = region.pixels + (size_t(r.y + j - region.originY) * region.regionWidth +
                                              size_t(r.x - region.originX)) * bpp;
        for (int32_t i = 0; i < r.w; ++i)
            copy(row + size_t(i) * bpp, region.isFloat);
    }
    // Safe to release only after the loop, as copy is handed pointers into the region.
    FreeImageRegion(region);
    return true;
}
} // namespace

bool ReadImageRect(const uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w,
                   int32_t h, ColorRGBAf* colors)
{
    const RectRequest r{pixels, width, height, format, x, y, w, h};
    // The rectangle is checked first, so a bad one is logged even when a pointer is null; a null
    // pointer alone fails without a log entry.
    if (!CheckReadRect(r) || pixels == nullptr || colors == nullptr)
        return false;
    // Compressed formats have to branch off before the dispatch, whose loop assumes that each
    // pixel has its own address.
    if (IsCompressedTextureFormat(format))
        return ReadCompressedRect(r, [&colors](const uint8_t* p, bool isFloat) {
            // The lambda advances the colors parameter itself, so the output is packed without
            // gaps and depends on pixels arriving row by row from the left.
            PixelCodec::ReadFloatPixel(p, isFloat ? kTexFormatRGBAFloat : kTexFormatRGBA32, *colors++);
        });
    // The templated lambda receives the format as a constant, and its loop has finished by the
    // time the dispatch returns true.
    if (DispatchReadFormat(format, [&]<int32_t F>() {
            ForEachRectPixel<F>(pixels, r, [&](const uint8_t* p) { PixelCodec::ReadFloatPixel(p, F, *colors++); });
        }))
        return true;
    PixelCodec::LogUnsupportedGetPixel(format);
    return false;
}

bool ReadImageRect32(const uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                     int32_t w, int32_t h, ColorRGBA* colors)
{
    const RectRequest r{pixels, width, height, format, x, y, w, h};
    if (!CheckReadRect(r) || pixels == nullptr || colors == nullptr)
        return false;
    if (IsCompressedTextureFormat(format))
        return ReadCompressedRect(r, [&colors](const uint8_t* p, bool isFloat) {
            // Float regions are clamped to 0 to 1 on the way to bytes, so brighter decoded values
            // end at 255.
            PixelCodec::ReadBytePixelAny(p, isFloat ? kTexFormatRGBAFloat : kTexFormatRGBA32, *colors++);
        });
    if (DispatchReadFormat(format, [&]<int32_t F>() {
            ForEachRectPixel<F>(pixels, r, [&](const uint8_t* p) { PixelCodec::ReadBytePixelAny(p, F, *colors++); });
        }))
        return true;
    PixelCodec::LogUnsupportedGetPixel(format);
    return false;
}

bool WriteImageRect(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w,
                    int32_t h, size_t arraySize, const ColorRGBAf* colors)
{
    // The checks all come before the first write, so a refused call leaves the image unchanged.
    if (IsCompressedTextureFormat(format))
    {
        PixelCodec::LogUnsupportedSetPixel(format);
        return false;
    }
    // This must precede the size comparison, where a negative w or h would turn into a huge
    // unsigned number.
    if (w < 1 || h < 1)
    {
        PixelCodec::LogImageError("Width and height must be positive");
        return false;
    }
    // The product is taken in 64 bits: 65536 × 65536 would wrap to 0 in 32 bits and let any array
    // pass. A null array is reported with the same message.
    if (arraySize < uint64_t(w) * uint64_t(h) || colors == nullptr)
    {
        PixelCodec::LogImageError("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + w > width || int64_t(y) + h > height)
    {
        PixelCodec::LogImageError("Texture rectangle is out of bounds");
        return false;
    }
    // Unlike the failures above, a null image is not logged.
    if (pixels == nullptr)
        return false;
    const RectRequest r{pixels, width, height, format, x, y, w, h};
    if (DispatchWriteFormat(format, [&]<int32_t F>() {
            // Colours are consumed in row order, so colors[w] goes to the first pixel of the
            // second row. Entries beyond w × h are ignored.
            ForEachRectPixel<F>(pixels, r, [&](uint8_t* p) { PixelCodec::WriteFloatPixel(p, *colors++, F); });
        }))
        return true;
    // Reached by uncompressed formats outside the write list, after the other checks have passed.
    PixelCodec::LogUnsupportedSetPixel(format);
    return false;
}
