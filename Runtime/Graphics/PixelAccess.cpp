/*
 * Reads and writes single pixels of CPU images and blends four of them for bilinear lookups. A
 * coordinate read first brings the position into the image, then either decodes the blocks around
 * it or works out a byte address and hands that to the per-pixel codec. The bilinear read takes
 * its four taps from one rectangle decode where it can and otherwise goes back through the
 * single-pixel read. Unsupported formats are logged and read as opaque white, while a null or
 * empty image gives white without a log entry. Nothing is kept between calls.
 */
#include "Runtime/Graphics/PixelAccess.h"
#include <cmath>
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/PixelAccessCodec.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kPixelAccessSourceFile = "Runtime/Graphics/Image";
const ColorRGBAf kUnreadableColor(1.0f, 1.0f, 1.0f, 1.0f);

// The coordinate is 64 bits wide so that a caller can pass a neighbour such as x0 + 1 without
// overflow. An empty axis answers 0.
int32_t ClampCoordinate(int64_t c, int32_t size)
{
    if (size < 1 || c < 0)
        return 0;
    return int32_t(c < size - 1 ? c : size - 1);
}

int32_t RepeatCoordinate(int64_t c, int32_t size)
{
    if (size <= 0)
        return 0;
    // Division truncates towards zero, so the added multiple of size makes c non-negative before
    // the remainder is taken. With size 4, -5 gains 8 and gives 3, while -4 gains 8, becomes 4 and
    // ends as 0.
    if (c < 0)
        c += (1 - c / size) * int64_t(size);
    return int32_t(c % size);
}

int32_t AddressCoordinate(int64_t c, int32_t size, bool clamp)
{
    return clamp ? ClampCoordinate(c, size) : RepeatCoordinate(c, size);
}

// The pixel of an addressed position of a partially decodable image.
ColorRGBAf ReadDecodedPixel(const uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y)
{
    DecompressedImageRegion region = DecompressImageRegion(pixels, width, height, format, x, y, 1, 1);
    if (region.pixels == nullptr)
        return kUnreadableColor;
    // The region can begin left of or above the pixel, and its rows are regionWidth apart, not
    // width. In a region 4 wide with origin (4, 4), pixel (6, 5) has index 1 × 4 + 2 = 6.
    const size_t index = size_t(y - region.originY) * region.regionWidth + size_t(x - region.originX);
    ColorRGBAf color;
    PixelCodec::ReadFloatPixel(region.pixels + index * (region.isFloat ? 16 : 4),
                               region.isFloat ? kTexFormatRGBAFloat : kTexFormatRGBA32, color);
    FreeImageRegion(region);
    return color;
}

ColorRGBAf Lerp(const ColorRGBAf& a, const ColorRGBAf& b, float t)
{
    return ColorRGBAf(a.r * (1.0f - t) + b.r * t, a.g * (1.0f - t) + b.g * t, a.b * (1.0f - t) + b.b * t,
                      a.a * (1.0f - t) + b.a * t);
}

// ⌊value⌋, negative values through truncation of value - 0.99999994.
int64_t FloorCoordinate(float value)
{
    // The negated comparison also catches NaN. Converting NaN or a value beyond the int64_t range
    // to an integer would be undefined.
    if (!(std::fabs(value) < 9.0e18f))
        return 0;
    // For example, -0.25 becomes about -1.25, which truncates to -1.
    return value >= 0.0f ? int64_t(value) : int64_t(value - 0.99999994f);
}
} // namespace

namespace PixelCodec
{
void LogImageError(const char* message)
{
    // Each error logged through here carries the same file and line, so only the message tells the
    // callers apart.
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kPixelAccessSourceFile, __LINE__));
}

void LogUnsupportedGetPixel(int32_t format)
{
    LogImageError(Format("Unsupported TextureFormat(%d) for GetPixel operations.", format).c_str());
}

void LogUnsupportedSetPixel(int32_t format)
{
    LogImageError(Format("Unsupported TextureFormat(%d) for SetPixel operations.", format).c_str());
}
} // namespace PixelCodec

ColorRGBAf ReadPixelColor(const uint8_t* pixel, int32_t format)
{
    ColorRGBAf color;
    if (!PixelCodec::ReadFloatPixel(pixel, format, color))
    {
        PixelCodec::LogUnsupportedGetPixel(format);
        return kUnreadableColor;
    }
    return color;
}

ColorRGBA ReadPixelColor32(const uint8_t* pixel, int32_t format)
{
    ColorRGBA color;
    if (!PixelCodec::ReadBytePixelAny(pixel, format, color))
    {
        PixelCodec::LogUnsupportedGetPixel(format);
        return ColorRGBA(255, 255, 255, 255);
    }
    return color;
}

void WritePixelColor(uint8_t* pixel, const ColorRGBAf& color, int32_t format)
{
    if (!PixelCodec::WriteFloatPixel(pixel, color, format))
        PixelCodec::LogUnsupportedSetPixel(format);
}

void WritePixelColor32(uint8_t* pixel, const ColorRGBA& color, int32_t format)
{
    if (!PixelCodec::WriteBytePixelAny(pixel, color, format))
        PixelCodec::LogUnsupportedSetPixel(format);
}

bool IsPartiallyDecodableFormat(int32_t format)
{
    // The range tests depend on the order of the format constants: a format inserted between two
    // bounds is taken as decodable too.
    return format == kTexFormatETC_RGB4 || (format >= kTexFormatEAC_R && format <= kTexFormatETC2_RGBA8) ||
           (format >= kTexFormatASTC_4x4 && format <= kTexFormatASTC_12x12) || format == kTexFormatETC_RGB4Crunched ||
           format == kTexFormatETC2_RGBA8Crunched || (format >= kTexFormatASTC_HDR_4x4 && format <= kTexFormatASTC_HDR_12x12);
}

bool IsWholeImageDecodableFormat(int32_t format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

ColorRGBAf ReadImagePixel(const uint8_t* pixels, int32_t width, int32_t height, int32_t format, bool clampU, bool clampV,
                          int32_t x, int32_t y)
{
    if (pixels == nullptr || width < 1 || height < 1)
        return kUnreadableColor;
    // Addressing has to come before the decode, which yields no pixels for a position outside the
    // image.
    x = AddressCoordinate(x, width, clampU);
    y = AddressCoordinate(y, height, clampV);
    if (IsPartiallyDecodableFormat(format))
        return ReadDecodedPixel(pixels, width, height, format, x, y);
    // The partially decodable formats have already returned, so this stops the other compressed
    // ones, whose pixels have no byte address of their own.
    if (IsCompressedTextureFormat(format))
    {
        PixelCodec::LogUnsupportedGetPixel(format);
        return kUnreadableColor;
    }
    return ReadPixelColor(pixels + size_t(y) * GetRowBytes(width, format) + size_t(x) * GetBytesPerPixel(format), format);
}

ColorRGBAf ReadImagePixelAt(const ImageReference& view, int32_t x, int32_t y)
{
    const int32_t format = view.GetFormat();
    return ReadPixelColor(view.GetPixels() + int64_t(y) * view.GetRowBytes() + int64_t(x) * GetBytesPerPixel(format),
                          format);
}

ColorRGBAf ReadImagePixelBilinear(const uint8_t* pixels, int32_t width, int32_t height, int32_t format, bool clampU,
                                  bool clampV, float u, float v)
{
    if (pixels == nullptr || width < 1 || height < 1)
        return kUnreadableColor;
    const bool decodable = IsPartiallyDecodableFormat(format);
    // Checked once here, since the tap loop below would log the same error four times.
    if (!decodable && IsCompressedTextureFormat(format))
    {
        PixelCodec::LogUnsupportedGetPixel(format);
        return kUnreadableColor;
    }
    // With width 4, u = 0.5 gives px = 2, so fx is 0 and the result is column 2 unblended.
    const float px = float(width) * u, py = float(height) * v;
    const int64_t x0 = FloorCoordinate(px), y0 = FloorCoordinate(py);
    const float fx = px - float(x0), fy = py - float(y0);
    // Each neighbour is addressed on its own: past the last column it becomes that column again
    // when clamping and column 0 when repeating.
    const int32_t xs[2] = {AddressCoordinate(x0, width, clampU), AddressCoordinate(x0 + 1, width, clampU)};
    const int32_t ys[2] = {AddressCoordinate(y0, height, clampV), AddressCoordinate(y0 + 1, height, clampV)};
    ColorRGBAf taps[4];
    if (decodable && xs[1] == xs[0] + 1 && ys[1] == ys[0] + 1)
    {
        // Taps side by side inside the image come from one decode.
        if (!ReadImageRect(pixels, width, height, format, xs[0], ys[0], 2, 2, taps))
            return kUnreadableColor;
    }
    else
    {
        // Bit 0 of i picks the column and bit 1 the row, so taps 0 and 1 share the upper row, as
        // the blend below expects.
        for (int32_t i = 0; i < 4; ++i)
            taps[i] = ReadImagePixel(pixels, width, height, format, clampU, clampV, xs[i & 1], ys[i >> 1]);
    }
    return Lerp(Lerp(taps[0], taps[1], fx), Lerp(taps[2], taps[3], fx), fy);
}
