/*
 * Loads PNG or JPEG bytes into a texture and tries to leave a placeholder picture when that fails.
 * LoadImageIntoTexture picks a decoder by the first byte; DecodeIntoTexture reads the header,
 * sizes the texture's storage and, unless compressing, decodes straight into its first mip level.
 * LoadImageAndApply wraps this and uploads the result. The reason for a failure travels up in one
 * string and is logged in one place.
 */
#include "Modules/ImageConversion/Public/ImageConversion.h"
#include <cstring>
#include "Modules/ImageConversion/ImageDecoder.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/ImageConversion/ImageConversion";
constexpr int32_t kPlaceholderSize = 8;
constexpr uint8_t kJpegFirstByte = 0xFF;
constexpr uint8_t kPngFirstByte = 0x89;

// W white, R red; the first row is the bottom one.
constexpr const char* kPlaceholderRows[kPlaceholderSize] = {
    "WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW",
};

// The placeholder as tightly packed RGB24, 8 x 8 x 3 = 192 bytes, built at compile time: a red
// question mark on white.
struct Placeholder
{
    uint8_t pixels[kPlaceholderSize * kPlaceholderSize * 3];
    constexpr Placeholder() : pixels()
    {
        for (int32_t y = 0; y < kPlaceholderSize; ++y)
        {
            for (int32_t x = 0; x < kPlaceholderSize; ++x)
            {
                const bool white = kPlaceholderRows[y][x] == 'W';
                // Row 0, column 3 is 'R': its pixel starts at byte (0 * 8 + 3) * 3 = 9 and holds
                // 255, 0, 0. Red is 255 in both colours, so only green and blue depend on the
                // letter.
                uint8_t* pixel = pixels + (y * kPlaceholderSize + x) * 3;
                pixel[0] = 255;
                pixel[1] = white ? 255 : 0;
                pixel[2] = white ? 255 : 0;
            }
        }
    }
};
constexpr Placeholder kPlaceholder;

void LogLoadFailure(const Texture2D& texture, const char* reason)
{
    const core::string message = Format("Could not load the image into texture '%s': %s", texture.GetName(), reason);
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__);
    entry.instanceID = texture.GetInstanceID();
    SubmitLogEntry(entry);
}

bool IsDXTFormat(int32_t format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// True when the texture already holds pixels of this size and format, so that its storage can be
// reused.
bool HasDataOf(const Texture2D& texture, uint32_t width, uint32_t height, int32_t format)
{
    return texture.GetPixelData() && uint32_t(texture.GetDataWidth()) == width && uint32_t(texture.GetDataHeight()) == height &&
           texture.GetTextureFormat() == format;
}

// Header, storage, pixels. False (the reason in `why`) when the image does
// not decode or the texture cannot hold it.
bool DecodeIntoTexture(ImageDecoder& decoder, const uint8_t* data, size_t size, Texture2D& texture, int32_t format, bool compress,
                       core::string& why)
{
    // Lives in this frame while the decoder keeps a pointer to it, so the decoder must not read
    // again after the return.
    ImageMemorySource source{data, size};
    if (!decoder.Open(&source, &ReadImageMemorySource))
    {
        why = decoder.GetMessage();
        return false;
    }
    const uint32_t width = decoder.GetWidth();
    const uint32_t height = decoder.GetHeight();
    // A JPEG header can pass ReadImageInfo with a larger side, so the limit is checked here before
    // storage is made: 16384 passes, 16385 does not.
    if (width == 0 || height == 0 || width > kMaxDecodedImageSize || height > kMaxDecodedImageSize)
    {
        why = Format("the image is %u x %u pixels; a side must be 1 to %u", width, height, kMaxDecodedImageSize);
        return false;
    }
    // Taken before the storage may be replaced, so that a texture that has mips, or was created to
    // have them, asks for them again.
    const bool wantsMips = (texture.GetCreationFlags() & kTextureCreationMipChain) != 0 || texture.HasMipLevels();
    const int32_t storedFormat = compress ? int32_t(kTexFormatDXT5) : format;
    if (!HasDataOf(texture, width, height, storedFormat) &&
        !texture.InitializeStorage(int32_t(width), int32_t(height), storedFormat,
                                   (wantsMips ? kTextureCreationMipChain : 0u) | kTextureCreationDontClear, 1, -1))
    {
        // The size and formats are valid here: what fails is the memory.
        why = Format("no memory for the texture's %u x %u pixels", width, height);
        return false;
    }
    if (compress)
    {
        // No compressor at run time: the pixels are decoded and dropped.
        const uint64_t rowBytes = uint64_t(width) * 4;
        const uint32_t rgba8 = GetGraphicsFormat(kTexFormatRGBA32, false);
        const int32_t levels = wantsMips ? ComputeMipLevelCount(int32_t(width), int32_t(height), 1, rgba8) : 1;
        const uint64_t bytes = ComputeMipChainSize(int32_t(width), int32_t(height), 1, rgba8, levels);
        void* pixels = AllocateMemory(size_t(bytes), 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, __LINE__);
        if (!pixels)
        {
            why = Format("no memory to decode the %u x %u pixels", width, height);
            return false;
        }
        // Decoding runs in full although the pixels are dropped, so bad data still makes the load
        // fail with the decoder's message.
        const bool decoded = decoder.DecodePixels(static_cast<uint8_t*>(pixels), size_t(rowBytes), true, kTexFormatRGBA32);
        FreeMemory(pixels, kMemTempAlloc);
        if (!decoded)
            why = decoder.GetMessage();
        return decoded;
    }
    // The decoder writes into level 0 of the texture itself, flipped so that the image's top row
    // comes last, and steps by the row size the texture reports.
    ImageReference level;
    if (!texture.GetPixelsToBuffer(level, 0, 0) || !level.GetPixels())
    {
        why = "the texture holds no pixels";
        return false;
    }
    if (!decoder.DecodePixels(level.GetPixels(), size_t(level.GetRowBytes()), true, format))
    {
        why = decoder.GetMessage();
        return false;
    }
    return true;
}

bool StorePlaceholder(Texture2D& texture)
{
    if (!texture.InitializeStorage(kPlaceholderSize, kPlaceholderSize, kTexFormatRGB24, 0, 1, -1))
        return false;
    ImageReference level;
    if (!texture.GetPixelsToBuffer(level, 0, 0) || !level.GetPixels())
        return false;
    // Rows are copied one by one because the texture's row size may exceed the 24 bytes of a
    // placeholder row.
    for (int32_t y = 0; y < kPlaceholderSize; ++y)
        std::memcpy(level.GetPixels() + size_t(level.GetRowBytes()) * y, kPlaceholder.pixels + y * kPlaceholderSize * 3, kPlaceholderSize * 3);
    return true;
}

bool CanCompressForDevice()
{
    return GetGraphicsCaps().IsFormatSupported(GetGraphicsFormat(kTexFormatDXT5, false), 0);
}
} // namespace

// The 192 bytes are static, bottom row first; the caller must not free them.
const uint8_t* GetImageLoadPlaceholder()
{
    return kPlaceholder.pixels;
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable)
{
    // Falls back to an uncompressed load when the device does not support DXT5.
    compress = compress && CanCompressForDevice();
    texture.MakePixelDataPrivate();
    core::string why(kMemTempAlloc);
    bool decoded = false;
    // The empty check comes first because the branches below read data[0].
    if (!data || size == 0)
    {
        why = "there are no bytes";
    }
    else if (data[0] == kJpegFirstByte)
    {
        JpegDecoder decoder;
        decoded = DecodeIntoTexture(decoder, data, size, texture, kTexFormatRGB24, compress, why);
    }
    else if (data[0] == kPngFirstByte)
    {
        PngDecoder decoder;
        decoded = DecodeIntoTexture(decoder, data, size, texture, kTexFormatARGB32, compress, why);
    }
    else
    {
        why = Format("the bytes are neither PNG nor JPEG (first byte 0x%02X)", data[0]);
    }
    if (!decoded)
    {
        LogLoadFailure(texture, why.c_str());
        // A failed decode may already have resized or partly written the texture, and the
        // placeholder replaces what it left. Its own result is ignored: the load is false either
        // way.
        StorePlaceholder(texture);
        return false;
    }
    // A compressed load ends in DXT5 storage that the decoded pixels never reached, so it returns
    // false without a log entry or a placeholder.
    if (IsDXTFormat(texture.GetTextureFormat()))
        return false;
    if (markNonReadable)
        texture.MarkNoLongerReadable();
    return true;
}

bool LoadImageAndApply(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable)
{
    const bool loaded = LoadImageIntoTexture(texture, data, size, compress, markNonReadable);
    // A failed load still shows the placeholder it left; a DXT texture's
    // decoded pixels were dropped, so it has nothing to show.
    const bool compressed = IsDXTFormat(texture.GetTextureFormat());
    if (!loaded && compressed)
        return false;
    // Decoding wrote level 0 only, so the uncompressed path rebuilds the other mips as it uploads.
    if (compressed)
        texture.UploadWithoutMipRebuild();
    else
        texture.UploadWithMipRebuild();
    return loaded;
}
