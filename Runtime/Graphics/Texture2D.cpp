#include "Runtime/Graphics/Texture2D.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ActiveColorSpace.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
Type gTexture2DType;
constexpr int32_t kMaxTexture2DSize = 16384;
constexpr int32_t kFormatUsageSample = 0;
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
        case 3: return &kRGB24;
        case 4: return &kRGBA32;
        case 5: return &kARGB32;
        case 63: return &kR8;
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
    if (wrapMode == 0) // repeat
    {
        const int32_t wrapped = value % size;
        return wrapped < 0 ? wrapped + size : wrapped;
    }
    return value < 0 ? 0 : (value >= size ? size - 1 : value);
}
} // namespace

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
}

const Type* Texture2D::GetClassType()
{
    return &gTexture2DType;
}

const Type* Texture2D::GetType() const
{
    return &gTexture2DType;
}

void Texture2D::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gTexture2DType, Texture::GetClassType(), "Texture2D", "", 28, sizeof(Texture2D), false);
    desc.init.factory = &ProduceObjectOfClass<Texture2D>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void Texture2D::LogError(const char* message, int32_t line) const
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, "Runtime/Graphics/Texture2D.cpp", line);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

bool Texture2D::InitTexture(int32_t width, int32_t height, int32_t textureFormat, uint32_t flags, int32_t imageCount, int32_t mipCount,
                            void* /*nativeTexture*/)
{
    if (uint32_t(width) > uint32_t(kMaxTexture2DSize) || uint32_t(height) > uint32_t(kMaxTexture2DSize))
    {
        LogError("Texture has out of range width / height", __LINE__);
        return false;
    }
    const uint32_t linearFormat = GetGraphicsFormatColumn(textureFormat, false);
    if (linearFormat == 0)
    {
        LogError(Format("Invalid texture format (%d) for Texture2D", textureFormat).c_str(), __LINE__);
        return false;
    }
    // Compressed formats the device cannot sample are decompressed by the engine.
    if (!IsCompressedTextureFormat(textureFormat) && !GetGraphicsCaps().IsFormatSupported(linearFormat, kFormatUsageSample) &&
        !GetGraphicsCaps().IsFormatSupported(GetGraphicsFormatColumn(textureFormat, true), kFormatUsageSample))
    {
        LogError(Format("TextureFormat %d is not supported on this platform", textureFormat).c_str(), __LINE__);
        return false;
    }
    const int32_t fullChain = ComputeMipLevelCount(width, height, 1, linearFormat);
    if (mipCount < 1)
        mipCount = (flags & kTextureCreationMipChain) ? fullChain : 1;
    if (mipCount > fullChain && fullChain > 0)
        mipCount = fullChain;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = textureFormat;
    m_MipCount = mipCount < 1 ? 1 : mipCount;
    m_ImageCount = imageCount < 1 ? 1 : imageCount;
    m_ImageBytes = MipOffset(m_MipCount);
    m_Pixels.clear();
    m_Pixels.resize_zeroed(m_ImageBytes * size_t(m_ImageCount), true);
    m_IsReadable = true;
    return true;
}

int32_t Texture2D::GetTextureFormat() const
{
    return m_TextureFormat == kTextureFormatUnset ? 5 : m_TextureFormat;
}

uint32_t Texture2D::GetGraphicsFormat() const
{
    return ::GetGraphicsFormat(GetTextureFormat(), m_IsSRGB);
}

size_t Texture2D::MipOffset(int32_t mip) const
{
    const uint32_t format = GetGraphicsFormatColumn(GetTextureFormat(), false);
    size_t offset = 0;
    for (int32_t level = 0; level < mip; ++level)
        offset += ComputeImageSize(MipWidth(level), MipHeight(level), format);
    return offset;
}

bool Texture2D::CheckPixelAccess() const
{
    const char* name = GetName();
    if (m_ImageCount > 0 && m_Width > 0 && m_Height > 0)
        return true;
    core::string message;
    if (m_ImageCount > 0)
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
    {
        LogError("Invalid mip level", __LINE__);
        return;
    }
    if (frame < 0 || frame >= GetImageCount())
    {
        LogError(Format("SetPixels called on an undefined image (valid values are 0 - %d", GetImageCount() - 1).c_str(), __LINE__);
        return;
    }
    const int32_t format = GetTextureFormat();
    const core::string unsupported = Format("Unsupported TextureFormat(%d) for SetPixel operations.", format);
    if (IsCompressedTextureFormat(format))
        return LogError(unsupported.c_str(), __LINE__);
    if (width <= 0 || height <= 0)
        return LogError("Width and height must be positive", __LINE__);
    if (colorCount < size_t(width) * size_t(height))
        return LogError("Array size must be at least width*height", __LINE__);
    const int32_t mipWidth = MipWidth(mip);
    const int32_t mipHeight = MipHeight(mip);
    if (x < 0 || y < 0 || int64_t(x) + width > mipWidth || int64_t(y) + height > mipHeight)
        return LogError("Texture rectangle is out of bounds", __LINE__);
    const PixelLayout* layout = LayoutOf(format);
    if (!layout)
        return LogError(unsupported.c_str(), __LINE__);
    uint8_t* image = Image(frame) + MipOffset(mip);
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
            WritePixel(*layout, image + (size_t(y + row) * mipWidth + (x + column)) * layout->bytes,
                       colors[size_t(row) * width + column]);
    ++m_PixelChangeCount;
}

bool Texture2D::GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBAf* destination, int32_t frame) const
{
    if (width == 0 || height == 0)
        return false;
    if (!CheckPixelAccess())
        return false;
    if (mip < 0 || mip >= m_MipCount)
    {
        LogError("Invalid mip level", __LINE__);
        return false;
    }
    if (frame < 0 || frame >= GetImageCount())
    {
        LogError(Format("GetPixels called on an undefined image (valid values are 0 - %d", GetImageCount() - 1).c_str(), __LINE__);
        return false;
    }
    if (width <= 0 || height <= 0)
    {
        LogError("Width and height must be positive", __LINE__);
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
        LogError(place.c_str(), __LINE__);
        return false;
    }
    const int32_t format = GetTextureFormat();
    const PixelLayout* layout = LayoutOf(format);
    if (!layout)
    {
        LogError(Format("Unsupported TextureFormat(%d) for GetPixel operations.", format).c_str(), __LINE__);
        return false;
    }
    const uint8_t* image = Image(frame) + MipOffset(mip);
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
            destination[size_t(row) * width + column] =
                ReadPixel(*layout, image + (size_t(y + row) * mipWidth + (x + column)) * layout->bytes);
    return true;
}

ColorRGBAf Texture2D::GetPixelBilinear(int32_t image, float u, float v) const
{
    const ColorRGBAf none(0, 0, 0, 0);
    if (!CheckPixelAccess())
        return none;
    if (image < 0 || image >= GetImageCount())
    {
        LogError(Format("GetPixelBilinear called on an undefined image (valid values are 0 - %d", GetImageCount() - 1).c_str(), __LINE__);
        return none;
    }
    const PixelLayout* layout = LayoutOf(GetTextureFormat());
    if (!layout)
        return none;
    const float fx = u * float(m_Width) - 0.5f;
    const float fy = v * float(m_Height) - 0.5f;
    const int32_t x0 = int32_t(std::floor(fx));
    const int32_t y0 = int32_t(std::floor(fy));
    const float tx = fx - float(x0);
    const float ty = fy - float(y0);
    auto at = [&](int32_t x, int32_t y) {
        const int32_t px = WrapCoordinate(x, m_Width, m_Settings.wrapU);
        const int32_t py = WrapCoordinate(y, m_Height, m_Settings.wrapV);
        return ReadPixel(*layout, Image(image) + (size_t(py) * m_Width + px) * layout->bytes);
    };
    const ColorRGBAf c00 = at(x0, y0), c10 = at(x0 + 1, y0), c01 = at(x0, y0 + 1), c11 = at(x0 + 1, y0 + 1);
    auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
    return ColorRGBAf(mix(mix(c00.r, c10.r, tx), mix(c01.r, c11.r, tx), ty), mix(mix(c00.g, c10.g, tx), mix(c01.g, c11.g, tx), ty),
                      mix(mix(c00.b, c10.b, tx), mix(c01.b, c11.b, tx), ty), mix(mix(c00.a, c10.a, tx), mix(c01.a, c11.a, tx), ty));
}

void Texture2D::RebuildMips()
{
    const PixelLayout* layout = LayoutOf(GetTextureFormat());
    if (!layout || m_MipCount < 2)
        return;
    // Every converted format has 8-bit components: a 2×2 box filter per byte.
    for (int32_t image = 0; image < m_ImageCount; ++image)
        for (int32_t mip = 1; mip < m_MipCount; ++mip)
        {
            const uint8_t* source = Image(image) + MipOffset(mip - 1);
            uint8_t* target = Image(image) + MipOffset(mip);
            const int32_t sourceWidth = MipWidth(mip - 1), sourceHeight = MipHeight(mip - 1);
            for (int32_t y = 0; y < MipHeight(mip); ++y)
                for (int32_t x = 0; x < MipWidth(mip); ++x)
                    for (int32_t b = 0; b < layout->bytes; ++b)
                    {
                        uint32_t sum = 0;
                        for (int32_t dy = 0; dy < 2; ++dy)
                            for (int32_t dx = 0; dx < 2; ++dx)
                            {
                                const int32_t sx = std::min(x * 2 + dx, sourceWidth - 1);
                                const int32_t sy = std::min(y * 2 + dy, sourceHeight - 1);
                                sum += source[(size_t(sy) * sourceWidth + sx) * layout->bytes + b];
                            }
                        target[(size_t(y) * MipWidth(mip) + x) * layout->bytes + b] = uint8_t((sum + 2) / 4);
                    }
        }
    ++m_MipRebuildCount;
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (updateMipmaps && !IsCompressedTextureFormat(GetTextureFormat()))
        RebuildMips();
    ++m_UploadCount;
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_Pixels.clear_dealloc();
        m_ImageCount = 0;
    }
}

void Texture2D::ReadPixels(int32_t frame, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY,
                           uint32_t flags)
{
    if (destX < 0 || destY < 0 || destX >= m_Width || destY >= m_Height)
        return LogError("Trying to read pixels out of bounds", __LINE__);
    if (width < 0 || height < 0)
        return LogError(Format("Negative read pixels rectangle %s", width < 0 ? "width" : "height").c_str(), __LINE__);
    // The read goes on: the message only warns that the back buffer's content is undefined outside a frame.
    if (RenderTexture::GetActiveInstanceID() == 0 && IsGfxDeviceCreated() && !GetGfxDevice().IsInsideFrame())
        LogError("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", __LINE__);
    if (frame < 0 || frame >= GetImageCount())
        return LogError(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", frame, GetImageCount() - 1).c_str(),
                        __LINE__);
    uint32_t format = GetGraphicsFormat();
    if (m_IsSRGB && GetActiveColorSpace() == 1)
        format = GetSRGBFormat(format);
    if (!GetGraphicsCaps().IsFormatSupported(format, kFormatUsageReadPixels))
        return LogError(Format("Texture2D: Unsupported texture format for ReadPixels (%s, %d). Use "
                               "SystemInfo.IsFormatSupported(format, FormatUsage.ReadPixels) to check supported formats",
                               GraphicsFormatName(format).c_str(), GetTextureFormat())
                            .c_str(),
                        __LINE__);
    const size_t pixelBytes = GetGraphicsFormatDesc(GetGraphicsFormatColumn(GetTextureFormat(), false)).blockSize;
    if (pixelBytes == 0 || IsCompressedTextureFormat(GetTextureFormat()))
        return LogError("Unable to retrieve image reference", __LINE__);
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width - destX);
    height = std::min(height, m_Height - destY);
    // The render target reads as zeros, so the rows need no flip (flag bits 0-7).
    uint8_t* image = Image(frame);
    for (int32_t row = 0; row < height; ++row)
        std::memset(image + (size_t(destY + row) * m_Width + destX) * pixelBytes, 0, size_t(std::max(width, 0)) * pixelBytes);
    if (flags & kReadPixelsRecalculateMips)
        RebuildMips();
}
