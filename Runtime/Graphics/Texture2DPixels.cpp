// Pixel access of Texture2D for scripts and engine code: the checks in their
// order with their messages, images and levels addressed in the CPU copy,
// and copies from the current render target. The pixel conversions are the
// image layer's (PixelAccess.h).
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/Graphics/PixelAccess.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Math/Color.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Texture2DPixels.cpp";
// Each option is a whole byte of the flags, and any bit within it turns the option on: 0x1 flips,
// 0x100 rebuilds mips, 0x101 does both.
constexpr uint32_t kReadPixelsFlip = 0xFF;
constexpr uint32_t kReadPixelsRebuildMips = 0xFF00;

int32_t RoundUpToMultiple(int32_t value, int32_t multiple)
{
    // For positive values: 5 to a multiple of 4 is (5 + 3) / 4 * 4 = 8, and 8 stays 8.
    return (value + multiple - 1) / multiple * multiple;
}
} // namespace

int32_t Texture2D::MipWidth(int32_t mip) const
{
    // The CPU copy's own size wins over the texture's, so that rectangles are measured against the
    // block whose bytes are addressed.
    return m_TexData ? GetMipLevelSize(m_TexData->width, mip) : GetMipLevelSize(m_Width, mip);
}

int32_t Texture2D::MipHeight(int32_t mip) const
{
    return m_TexData ? GetMipLevelSize(m_TexData->height, mip) : GetMipLevelSize(m_Height, mip);
}

// Callers rely on a true result to mean that m_TexData is set and has a size other than zero; they
// use it afterwards without another null check.
bool Texture2D::EnsureScriptAccess() const
{
    if (m_TexData && m_TexData->width != 0 && m_TexData->height != 0)
        return true;
    const char* name = GetName();
    core::string message;
    if (m_TexData)
        message = Format("Texture '%s' is degenerate (dimensions %dx%d)", name, m_TexData->width, m_TexData->height);
    else if (m_IsReadable)
        message = Format("Texture '%s' has no data", name);
    else
        message = Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the "
                         "texture readable in the Texture Import Settings.",
                         name);
    // Logged once under the instance ID, so a script that loops over pixels does not flood the log
    // with the same message.
    LogStringOnce(message.c_str(), kLogModeError, GetInstanceID());
    return false;
}

// Uses m_TexData unchecked, so EnsureScriptAccess must have succeeded first. Callers get this from
// the order of their || conditions.
bool Texture2D::CheckLevelAndImage(int32_t mip, int32_t imageIndex, const char* operation) const
{
    if (mip < 0 || mip >= m_TexData->mipCount)
    {
        LogTextureError("Invalid mip level", kSourceFile, __LINE__);
        return false;
    }
    if (imageIndex < 0 || imageIndex >= m_TexData->imageCount)
    {
        LogTextureError(Format("%s called on an undefined image (valid values are 0 - %d", operation, m_TexData->imageCount - 1).c_str(),
                        kSourceFile, __LINE__);
        return false;
    }
    return true;
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, const ColorRGBAf* colors, size_t count, int32_t mip,
                          int32_t imageIndex)
{
    // An empty rectangle is a silent no-op, even on a texture that is not readable, because it is
    // tested before the access check can log.
    if (width == 0 || height == 0 || !EnsureScriptAccess() || !CheckLevelAndImage(mip, imageIndex, "SetPixels"))
        return;
    // The pixel block can be shared, so it is made private before writing. The level pointer is
    // taken only afterwards, as m_TexData may then be another block; a pointer fetched earlier
    // could lead into the shared one.
    MakePixelDataPrivate();
    uint8_t* level = const_cast<uint8_t*>(m_TexData->LevelPixels(imageIndex, mip));
    // A write that WriteImageRect refuses leaves the update count as it was.
    if (WriteImageRect(level, MipWidth(mip), MipHeight(mip), m_TexData->format, x, y, width, height, count, colors))
        ++m_ImageUpdateCount;
}

// The checks shared by both GetPixels overloads, which differ only in colour type and in the
// reader that converts to it. A false result means a failed check or a reader that refused the
// rectangle.
template <class Color, class Reader>
bool Texture2D::ReadPixelRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, Color* out, int32_t imageIndex,
                              Reader reader) const
{
    // Nothing to read counts as success, and out is left untouched.
    if (width == 0 || height == 0)
        return true;
    if (!EnsureScriptAccess() || !CheckLevelAndImage(mip, imageIndex, "GetPixels"))
        return false;
    return reader(m_TexData->LevelPixels(imageIndex, mip), MipWidth(mip), MipHeight(mip), m_TexData->format, x, y, width, height, out);
}

bool Texture2D::GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBAf* out, int32_t imageIndex) const
{
    return ReadPixelRect(x, y, width, height, mip, out, imageIndex, &ReadImageRect);
}

bool Texture2D::GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBA* out, int32_t imageIndex) const
{
    return ReadPixelRect(x, y, width, height, mip, out, imageIndex, &ReadImageRect32);
}

// Samples level 0 only. Each failure returns opaque white, so a caller cannot tell it from a white
// texel by the result.
ColorRGBAf Texture2D::GetPixelBilinear(int32_t imageIndex, float u, float v) const
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!EnsureScriptAccess())
        return white;
    if (imageIndex < 0 || imageIndex >= m_TexData->imageCount)
    {
        LogTextureError(Format("GetPixelBilinear called on an undefined image (valid values are 0 - %d", m_TexData->imageCount - 1).c_str(),
                        kSourceFile, __LINE__);
        return white;
    }
    const uint8_t* level = m_TexData->LevelPixels(imageIndex, 0);
    if (!level)
        return white;
    // Only clamp is told apart, for each axis on its own; the other wrap modes all go in as false.
    return ReadImagePixelBilinear(level, m_TexData->width, m_TexData->height, m_TexData->format, m_TextureSettings.wrapU == kTexWrapClamp,
                                  m_TextureSettings.wrapV == kTexWrapClamp, u, v);
}

// Level mip of image 0 as 8-bit RGBA, by one of two routes: a level that can be viewed as an image
// is blitted straight into out, and a compressed one is decoded. The buffer size is checked before
// anything is written to out.
bool Texture2D::GetPixels32(int32_t mip, ColorRGBA* out, size_t count) const
{
    if (!m_TexData)
        return false;
    if (m_TexData->width == 0 || m_TexData->height == 0)
    {
        LogTextureError(Format("GetPixels32 called on a degenerate image (dimensions %dx%d)", m_TexData->width, m_TexData->height).c_str(),
                        kSourceFile, __LINE__);
        return false;
    }
    auto fits = [&](int32_t width, int32_t height) {
        // Counted in pixels, not bytes, and multiplied as size_t so that the product does not
        // overflow 32-bit arithmetic. A larger buffer than needed is accepted.
        if (count >= size_t(width) * size_t(height))
            return true;
        LogTextureError(
            Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", int32_t(count), width, height).c_str(),
            kSourceFile, __LINE__);
        return false;
    };
    ImageReference level;
    if (m_TexData->GetImageReference(0, mip, level))
    {
        if (!fits(level.GetWidth(), level.GetHeight()))
            return false;
        ImageReference destination(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, out);
        destination.BlitImage(level, kScaleNone);
        return true;
    }
    // An uncompressed level without a view ends here without a message. The mip test protects the
    // shifts and the level lookup below.
    if (!IsCompressedTextureFormat(m_TexData->format) || mip < 0 || mip >= m_TexData->mipCount)
        return false;
    const SharedTextureData* data = m_TexData;
    // Declared outside the branch because data may point to it until decoding is done.
    SharedTextureData decrunched(kMemTempAlloc);
    if (IsCrunchedTextureFormat(data->format))
    {
        if (!decrunched.Decrunch(*data))
            return false;
        data = &decrunched;
    }
    const int32_t minimum = GetMinimumMipSize(data->format);
    // A level is never taken as smaller than the format's minimum: with a minimum of 4, a 64-wide
    // texture at mip 5 has 64 >> 5 = 2, so 4 is used. The caller's buffer must then hold 4x4
    // pixels for that 2x2 level.
    const int32_t width = std::max(data->width >> mip, minimum);
    const int32_t height = std::max(data->height >> mip, minimum);
    if (!fits(width, height))
        return false;
    const uint8_t* blocks = data->LevelPixels(0, mip);
    if (!blocks)
        return false;
    const bool hdr = IsHDRTextureFormat(data->format);
    // Everything from the level's start to the end of the block, later levels and images included:
    // an upper bound on what may be read, not the level's own size.
    const size_t blockBytes = size_t(data->data.data() + data->data.size() - blocks);
    // The direct route needs whole blocks, since out has no room for padding, and a format that
    // decodes to 8 bits. HDR data is decoded to floats first and converted by the blit.
    if (!hdr && width % minimum == 0 && height % minimum == 0)
        return DecodeCompressedTextureData(data->format, kTexFormatRGBA32, width, height, blocks, blockBytes, width, height,
                                           reinterpret_cast<uint8_t*>(out));
    // Decoders write whole blocks: into a rounded-up image, of which the level's corner is taken.
    const int32_t decodedFormat = hdr ? int32_t(kTexFormatRGBAFloat) : int32_t(kTexFormatRGBA32);
    // With a minimum of 4, a 10x10 level is decoded into a 12x12 image, and only its 10x10 corner
    // is copied to out.
    Image decoded(RoundUpToMultiple(width, minimum), RoundUpToMultiple(height, minimum), decodedFormat);
    if (!DecodeCompressedTextureData(data->format, decodedFormat, width, height, blocks, blockBytes, decoded.GetWidth(),
                                     decoded.GetHeight(), decoded.GetPixels()))
        return false;
    ImageReference destination(width, height, width * 4, kTexFormatRGBA32, out);
    destination.BlitImage(decoded.SubRect(0, 0, width, height), kScaleNone);
    return true;
}

void Texture2D::SetPixels32(int32_t mip, const ColorRGBA* colors, size_t count)
{
    const uint32_t format = GetGraphicsFormat();
    if (!IsSetPixels32Format(format))
    {
        ReportSetPixels32FormatError(format, this);
        return;
    }
    ImageReference level;
    // Always image 0. The view points at the texture's own pixels, so the blit below writes in
    // place.
    if (!GetPixelsToBuffer(level, 0, mip))
    {
        LogTextureError(Format("Invalid texture format (%d) for Texture2D::SetPixels32", m_TextureFormat).c_str(), kSourceFile, __LINE__);
        return;
    }
    // The count must match exactly, whereas GetPixels32 also takes a larger buffer.
    if (count != size_t(level.GetWidth()) * size_t(level.GetHeight()))
    {
        LogTextureError("SetPixels32 called with invalid number of pixels in the array", kSourceFile, __LINE__);
        return;
    }
    // The cast only satisfies the constructor's pointer type; the colours serve as the source of
    // the blit.
    const ImageReference source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, const_cast<ColorRGBA*>(colors));
    level.BlitImage(source, kScaleNone);
}

// Copies a rectangle of the current render target into level 0 of one image. The tests run from
// cheap argument checks to fetching the image, and each that fails logs and returns before a pixel
// changes, except the frame warning, which lets the copy go on.
void Texture2D::ReadPixels(int32_t imageIndex, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t destX, int32_t destY,
                           uint32_t flags)
{
    // A texture whose data has no width or height also stops here, since 0 >= 0 holds.
    if (destX < 0 || destY < 0 || destX >= GetDataWidth() || destY >= GetDataHeight())
        return LogTextureError("Trying to read pixels out of bounds", kSourceFile, __LINE__);
    if (width < 0 || height < 0)
        return LogTextureError("Negative read pixels rectangle width|height", kSourceFile, __LINE__);
    // Only a warning: the back buffer's content is undefined outside a frame.
    if (IsGfxDeviceCreated() && !GetGfxDevice().IsInsideFrame() && GetGfxDevice().IsRenderingToBackBuffer())
        LogTextureError("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", kSourceFile, __LINE__);
    if (imageIndex < 0 || imageIndex >= GetImageCount())
        return LogTextureError(
            Format("ReadPixels called on undefined image %d (valid values are 0 - %d", imageIndex, GetImageCount() - 1).c_str(), kSourceFile,
            __LINE__);
    const uint32_t format = GetGraphicsFormat();
    if (!GetGraphicsCaps().IsFormatSupported(format, FormatUsage::kReadPixels, 1))
        return LogTextureError(Format("Texture2D: Unsupported texture format for ReadPixels (%s, %d). Use "
                                      "SystemInfo.IsFormatSupported(format, FormatUsage.ReadPixels) to check supported formats",
                                      GraphicsFormatName(format).c_str(), GetTextureFormat())
                                   .c_str(),
                               kSourceFile, __LINE__);
    ImageReference image;
    if (!GetPixelsToBuffer(image, imageIndex, 0) || !image.GetPixels())
        return LogTextureError("Unable to retrieve image reference", kSourceFile, __LINE__);
    // The destination corner is not passed along, so clipping the source does not move where the
    // pixels land.
    ClipRectToPositiveOrigin(sourceX, sourceY, width, height);
    // The corner was checked to lie inside, so at least one column and row remain available: 100
    // columns at destX 200 in a 256-wide texture become 56.
    width = std::min(width, GetDataWidth() - destX);
    height = std::min(height, GetDataHeight() - destY);
    if (IsGfxDeviceCreated())
        GetGfxDevice().ReadPixels(image, sourceX, sourceY, width, height, destX, destY);
    // Flips only the clipped rectangle that was the target of the copy; rows around it keep their
    // place.
    if (flags & kReadPixelsFlip)
        image.SubRect(destX, destY, width, height).FlipRows();
    // Comes last so that the smaller levels are built from the flipped pixels. The request is
    // ignored for a texture with neither the mip chain flag nor mip levels.
    if ((flags & kReadPixelsRebuildMips) && ((m_CreationFlags & kTextureCreationMipChain) || HasMipLevels()))
        RegenerateMipLevels();
}
