// Pixel access of Texture2D for scripts: colours read and written through
// per-format converters, bilinear samples, and reads from the render target.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ActiveColorSpace.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Texture2DPixels.cpp";
constexpr int32_t kFormatUsageReadPixels = 9;
constexpr uint32_t kReadPixelsRecalculateMips = 0x100;
constexpr int32_t kLogOnceErrorMode = kLogModeErrorWithFileLine;

// The formats with a pixel converter: byte offsets of r, g, b, a (-1: none).
struct PixelLayout
{
    int32_t bytes;
    int32_t offsets[4];
};

const PixelLayout* LayoutOf(int32_t textureFormat)
{
    static const PixelLayout kRGB24 = {3, {0, 1, 2, -1}};
    static const PixelLayout kRGBA32 = {4, {0, 1, 2, 3}};
    static const PixelLayout kARGB32 = {4, {1, 2, 3, 0}};
    static const PixelLayout kR8 = {1, {0, -1, -1, -1}};
    switch (textureFormat)
    {
        case kTexFormatRGB24: return &kRGB24;
        case kTexFormatRGBA32: return &kRGBA32;
        case kTexFormatARGB32: return &kARGB32;
        case kTexFormatR8: return &kR8;
        default: return nullptr;
    }
}

uint8_t ToByte(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

void WritePixel(const PixelLayout& layout, uint8_t* pixel, const ColorRGBAf& color)
{
    const float channels[4] = {color.r, color.g, color.b, color.a};
    for (int c = 0; c < 4; ++c)
        if (layout.offsets[c] >= 0)
            pixel[layout.offsets[c]] = ToByte(channels[c]);
}

ColorRGBAf ReadPixel(const PixelLayout& layout, const uint8_t* pixel)
{
    float channels[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int c = 0; c < 4; ++c)
        if (layout.offsets[c] >= 0)
            channels[c] = pixel[layout.offsets[c]] / 255.0f;
    return ColorRGBAf(channels[0], channels[1], channels[2], channels[3]);
}

int32_t WrapCoordinate(int32_t value, int32_t size, int32_t wrapMode)
{
    if (wrapMode == kTexWrapRepeat)
    {
        const int32_t wrapped = value % size;
        return wrapped < 0 ? wrapped + size : wrapped;
    }
    return value < 0 ? 0 : (value >= size ? size - 1 : value);
}
} // namespace

int32_t Texture2D::MipWidth(int32_t mip) const
{
    return std::max(m_Width >> mip, 1);
}

int32_t Texture2D::MipHeight(int32_t mip) const
{
    return std::max(m_Height >> mip, 1);
}

bool Texture2D::LevelView(int32_t image, int32_t mip, ImageReference& out) const
{
    if (m_TexData && m_TexData->GetImageReference(image, mip, out) && out.GetPixels())
        return true;
    LogTextureError("Unable to retrieve image reference", kSourceFile, __LINE__);
    return false;
}

bool Texture2D::CheckPixelAccess() const
{
    const char* name = GetName();
    const bool hasData = m_TexData && m_TexData->imageCount > 0;
    if (hasData && m_Width > 0 && m_Height > 0)
        return true;
    core::string message;
    if (hasData)
        message = Format("Texture '%s' is degenerate (dimensions %dx%d)", name, m_Width, m_Height);
    else if (m_IsReadable)
        message = Format("Texture '%s' has no data", name);
    else
        message = Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the "
                         "texture readable in the Texture Import Settings.",
                         name);
    LogStringOnce(message.c_str(), kLogOnceErrorMode, GetInstanceID());
    return false;
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, size_t colorCount, const ColorRGBAf* colors, int32_t mip,
                          int32_t frame)
{
    if (width == 0 || height == 0)
        return;
    if (!CheckPixelAccess())
        return;
    if (mip < 0 || mip >= m_MipCount)
        return LogTextureError("Invalid mip level", kSourceFile, __LINE__);
    if (frame < 0 || frame >= GetImageCount())
        return LogTextureError(Format("SetPixels called on an undefined image (valid values are 0 - %d", GetImageCount() - 1).c_str(), kSourceFile, __LINE__);
    const int32_t format = GetTextureFormat();
    const core::string unsupported = Format("Unsupported TextureFormat(%d) for SetPixel operations.", format);
    if (IsCompressedTextureFormat(format))
        return LogTextureError(unsupported.c_str(), kSourceFile, __LINE__);
    if (width <= 0 || height <= 0)
        return LogTextureError("Width and height must be positive", kSourceFile, __LINE__);
    if (colorCount < size_t(width) * size_t(height))
        return LogTextureError("Array size must be at least width*height", kSourceFile, __LINE__);
    if (x < 0 || y < 0 || int64_t(x) + width > MipWidth(mip) || int64_t(y) + height > MipHeight(mip))
        return LogTextureError("Texture rectangle is out of bounds", kSourceFile, __LINE__);
    const PixelLayout* layout = LayoutOf(format);
    if (!layout)
        return LogTextureError(unsupported.c_str(), kSourceFile, __LINE__);
    MakePixelDataPrivate();
    ImageReference level;
    if (!LevelView(frame, mip, level))
        return;
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
            WritePixel(*layout, level.GetPixels() + size_t(y + row) * level.GetRowBytes() + size_t(x + column) * layout->bytes,
                       colors[size_t(row) * width + column]);
    ++m_ImageUpdateCount;
}

bool Texture2D::GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBAf* destination, int32_t frame) const
{
    if (width == 0 || height == 0)
        return false;
    if (!CheckPixelAccess())
        return false;
    if (mip < 0 || mip >= m_MipCount)
    {
        LogTextureError("Invalid mip level", kSourceFile, __LINE__);
        return false;
    }
    if (frame < 0 || frame >= GetImageCount())
    {
        LogTextureError(Format("GetPixels called on an undefined image (valid values are 0 - %d", GetImageCount() - 1).c_str(), kSourceFile, __LINE__);
        return false;
    }
    if (width <= 0 || height <= 0)
    {
        LogTextureError("Width and height must be positive", kSourceFile, __LINE__);
        return false;
    }
    // The last failing of the four place tests gives the text.
    const int32_t mipWidth = MipWidth(mip);
    const int32_t mipHeight = MipHeight(mip);
    core::string place;
    if (x < 0)
        place = Format("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        place = Format("Texture rectangle is out of bounds (%d < 0)", y);
    if (int64_t(x) + width > mipWidth)
        place = Format("Texture rectangle is out of bounds (%d + %d > %d)", x, width, mipWidth);
    if (int64_t(y) + height > mipHeight)
        place = Format("Texture rectangle is out of bounds (%d + %d > %d)", y, height, mipHeight);
    if (!place.empty())
    {
        LogTextureError(place.c_str(), kSourceFile, __LINE__);
        return false;
    }
    const int32_t format = GetTextureFormat();
    const PixelLayout* layout = LayoutOf(format);
    if (!layout)
    {
        LogTextureError(Format("Unsupported TextureFormat(%d) for GetPixel operations.", format).c_str(), kSourceFile, __LINE__);
        return false;
    }
    ImageReference level;
    if (!LevelView(frame, mip, level))
        return false;
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
            destination[size_t(row) * width + column] =
                ReadPixel(*layout, level.GetPixels() + size_t(y + row) * level.GetRowBytes() + size_t(x + column) * layout->bytes);
    return true;
}

ColorRGBAf Texture2D::GetPixelBilinear(int32_t image, float u, float v) const
{
    const ColorRGBAf none(0, 0, 0, 0);
    if (!CheckPixelAccess())
        return none;
    if (image < 0 || image >= GetImageCount())
    {
        LogTextureError(Format("GetPixelBilinear called on an undefined image (valid values are 0 - %d", GetImageCount() - 1).c_str(),
                        kSourceFile, __LINE__);
        return none;
    }
    const PixelLayout* layout = LayoutOf(GetTextureFormat());
    ImageReference level;
    if (!layout || !LevelView(image, 0, level))
        return none;
    const float fx = u * float(m_Width) - 0.5f;
    const float fy = v * float(m_Height) - 0.5f;
    const int32_t x0 = int32_t(std::floor(fx));
    const int32_t y0 = int32_t(std::floor(fy));
    const float tx = fx - float(x0);
    const float ty = fy - float(y0);
    auto at = [&](int32_t x, int32_t y) {
        const int32_t px = WrapCoordinate(x, m_Width, m_TextureSettings.wrapU);
        const int32_t py = WrapCoordinate(y, m_Height, m_TextureSettings.wrapV);
        return ReadPixel(*layout, level.GetPixels() + size_t(py) * level.GetRowBytes() + size_t(px) * layout->bytes);
    };
    const ColorRGBAf c00 = at(x0, y0), c10 = at(x0 + 1, y0), c01 = at(x0, y0 + 1), c11 = at(x0 + 1, y0 + 1);
    auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
    return ColorRGBAf(mix(mix(c00.r, c10.r, tx), mix(c01.r, c11.r, tx), ty), mix(mix(c00.g, c10.g, tx), mix(c01.g, c11.g, tx), ty),
                      mix(mix(c00.b, c10.b, tx), mix(c01.b, c11.b, tx), ty), mix(mix(c00.a, c10.a, tx), mix(c01.a, c11.a, tx), ty));
}

void Texture2D::ReadPixels(int32_t frame, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY,
                           uint32_t flags)
{
    if (destX < 0 || destY < 0 || destX >= m_Width || destY >= m_Height)
        return LogTextureError("Trying to read pixels out of bounds", kSourceFile, __LINE__);
    if (width < 0 || height < 0)
        return LogTextureError(Format("Negative read pixels rectangle %s", width < 0 ? "width" : "height").c_str(), kSourceFile, __LINE__);
    // The read goes on: the message only warns that the back buffer's content is undefined outside a frame.
    if (RenderTexture::GetActiveInstanceID() == 0 && IsGfxDeviceCreated() && !GetGfxDevice().IsInsideFrame())
        LogTextureError("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", kSourceFile, __LINE__);
    if (frame < 0 || frame >= GetImageCount())
        return LogTextureError(
            Format("ReadPixels called on undefined image %d (valid values are 0 - %d", frame, GetImageCount() - 1).c_str(), kSourceFile, __LINE__);
    uint32_t format = GetGraphicsFormat();
    if (m_ColorSpace != 0 && GetActiveColorSpace() == 1)
        format = GetSRGBFormat(format);
    if (!GetGraphicsCaps().IsFormatSupported(format, kFormatUsageReadPixels))
        return LogTextureError(Format("Texture2D: Unsupported texture format for ReadPixels (%s, %d). Use "
                                      "SystemInfo.IsFormatSupported(format, FormatUsage.ReadPixels) to check supported formats",
                                      GraphicsFormatName(format).c_str(), GetTextureFormat())
                                   .c_str(),
                               kSourceFile, __LINE__);
    if (IsCompressedTextureFormat(GetTextureFormat()))
        return LogTextureError("Unable to retrieve image reference", kSourceFile, __LINE__);
    MakePixelDataPrivate();
    ImageReference level;
    if (!LevelView(frame, 0, level))
        return;
    const size_t pixelBytes = GetBytesPerPixel(GetTextureFormat());
    ClipRectToPositiveOrigin(x, y, width, height);
    width = std::min(width, m_Width - destX);
    height = std::min(height, m_Height - destY);
    // The render target reads as zeros, so the rows need no flip (flag bits 0-7).
    for (int32_t row = 0; row < height; ++row)
        std::memset(level.GetPixels() + size_t(destY + row) * level.GetRowBytes() + size_t(destX) * pixelBytes, 0,
                    size_t(std::max(width, 0)) * pixelBytes);
    ++m_ImageUpdateCount;
    if (flags & kReadPixelsRecalculateMips)
        RegenerateMipLevels();
}
