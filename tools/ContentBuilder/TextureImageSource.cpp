/*
 * Turns one PNG into the storage of a Texture2D and reports failures against the source file and
 * line that named the image. BuildTextureImage decodes the file to RGBA32 rows, allocates the
 * texture's storage under temporarily replaced graphics caps, blits into level 0 and then builds
 * mips. When streaming is asked for, StreamTexturePixels runs last and moves the finished pixels
 * into the shared resource buffer, which grows with each streamed texture.
 */
#include "tools/ContentBuilder/TextureImageSource.h"
#include <png.h>
#include <cstring>
#include "Runtime/Graphics/Blitter/Blitter.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullDeviceFormatCaps.h"

namespace
{
constexpr uint64_t kResourceAlignment = 16;
} // namespace

// Copies the whole global caps before the body overwrites them, so the destructor can put back
// exactly what was there.
ScopedPlayerFormatCaps::ScopedPlayerFormatCaps() : m_Previous(GetGraphicsCaps())
{
    FillNullDeviceFormatCaps(GetGraphicsCaps());
}

ScopedPlayerFormatCaps::~ScopedPlayerFormatCaps()
{
    GetGraphicsCaps() = m_Previous;
}

// Uses libpng's simplified API: begin reads the header, finish decodes. The outputs can be trusted
// only after a true return, since width, height and the buffer are set before decoding can still
// fail.
bool ReadTexturePng(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, std::string& message)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
    {
        message = png.message;
        return false;
    }
    // Checked before the buffer is sized, so a header with huge dimensions cannot cause a huge
    // allocation, and both sides fit int32_t afterwards.
    if (png.width < 1 || png.height < 1 || png.width > uint32_t(kMaxTexture2DSize) || png.height > uint32_t(kMaxTexture2DSize))
    {
        message = "it is " + std::to_string(png.width) + "x" + std::to_string(png.height) + "; a texture takes 1 to " +
                  std::to_string(kMaxTexture2DSize) + " pixels a side";
        png_image_free(&png);
        return false;
    }
    // Set between begin and finish: it asks libpng to convert any PNG to 8-bit RGBA, and the size
    // and stride macros below depend on it. A 3x2 image gets a stride of 12 and a buffer of 24
    // bytes, with the file's first row at byte 12.
    png.format = PNG_FORMAT_RGBA;
    width = int32_t(png.width);
    height = int32_t(png.height);
    pixels.resize(PNG_IMAGE_SIZE(png));
    // A negative stride stores the rows bottom-up, as textures keep them.
    if (!png_image_finish_read(&png, nullptr, pixels.data(), -png_int_32(PNG_IMAGE_ROW_STRIDE(png)), nullptr))
    {
        message = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

// Always returns false, so callers can record the error and leave in one return statement.
bool FailTextureSource(ContentError& error, const std::string& file, int32_t line, const std::string& message)
{
    error = {file, line, message};
    return false;
}

bool IsTextureImageField(const std::string& name)
{
    // The shape fields of every kind an image or its layers fill.
    for (const char* field : {"m_Width", "m_Height", "m_CompleteImageSize", "m_MipCount", "m_ImageCount", "m_TextureDimension", "image data",
                              "m_StreamData", "m_Depth", "m_CubemapCount", "m_DataSize"})
    {
        if (name == field)
            return true;
    }
    return false;
}

bool BuildTextureImage(Texture2D& texture, const TextureImageSource& image, const std::string& contentFolder, const std::string& sourceName,
                       const std::string& resourceName, std::vector<uint8_t>& resource, ContentError& error)
{
    const std::string what = "the image '" + image.path + "'";
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    std::string message;
    if (!ReadTexturePng(contentFolder + "/" + image.path, pixels, width, height, message))
        return FailTextureSource(error, sourceName, image.line, "cannot read " + what + ": " + message);

    // A format of kTextureFormatUnset falls back to RGBA32; any other stored format is kept and
    // must pass the check below.
    const int32_t format = texture.GetStoredFormat() == kTextureFormatUnset ? int32_t(kTexFormatRGBA32) : texture.GetStoredFormat();
    if (BlitFormatIndex(format) == 0 || IsCompressedTextureFormat(format))
        return FailTextureSource(error, sourceName, image.line,
                    "texture format " + std::to_string(format) + " cannot be built from " + what + ": the builder writes the blitter's uncompressed formats");
    {
        // The replaced caps last only for this block and are restored on the early return too, so
        // blitting and mip generation run with the previous ones.
        const ScopedPlayerFormatCaps caps;
        if (!texture.InitializeStorage(width, height, format, image.mipmaps ? kTextureCreationMipChain : 0, 1, image.mipmaps ? 0 : 1))
            return FailTextureSource(error, sourceName, image.line, what + " does not fit a texture of format " + std::to_string(format));
    }
    ImageReference level;
    if (!texture.GetPixelsToBuffer(level, 0, 0))
        return FailTextureSource(error, sourceName, image.line, what + " has no level to fill");
    level.BlitImage(ImageReference(width, height, width * 4, kTexFormatRGBA32, pixels.data()), kScaleNone);
    // Must follow the blit, because the lower levels derive from the filled top level.
    if (image.mipmaps)
        texture.RegenerateMipLevels();
    if (!image.stream)
        return true;
    return StreamTexturePixels(texture, image, what, sourceName, resourceName, resource, error);
}

bool StreamTexturePixels(Texture2D& texture, const TextureImageSource& image, const std::string& what, const std::string& sourceName,
                         const std::string& resourceName, std::vector<uint8_t>& resource, ContentError& error)
{
    const SharedTextureData& data = *texture.GetPixelData();
    const uint64_t size = data.imageSize * uint64_t(data.imageCount);
    // Rounds the end of the buffer up to the next multiple of 16: 20 bytes give (20 + 15) / 16 *
    // 16 = 32, while 0 and 32 stay as they are.
    const uint64_t offset = (resource.size() + kResourceAlignment - 1) / kResourceAlignment * kResourceAlignment;
    // StreamingInfo receives offset and size as 32-bit values. Testing the 64-bit sum before
    // touching the buffer keeps both casts lossless and leaves resource unchanged on failure.
    if (offset + size > UINT32_MAX)
        return FailTextureSource(error, sourceName, image.line, "the resource file '" + resourceName + "' would pass 4 GiB with " + what);
    resource.resize(size_t(offset), 0);
    resource.insert(resource.end(), data.data.begin(), data.data.begin() + ptrdiff_t(size));
    StreamingInfo info;
    info.offset = uint32_t(offset);
    info.size = uint32_t(size);
    info.path = resourceName.c_str();
    texture.SetStreamData(info);
    // Comes after the copy, since data refers to the pixels being dropped.
    texture.DropPixelData();
    return true;
}
