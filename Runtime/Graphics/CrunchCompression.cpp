/*
 * Unpacks Crunch-compressed textures into block-compressed mip chains and converts pixel data
 * between formats. DecompressCrunch opens a decoder context, reads the texture info, settles the
 * output format and size, then fills one buffer holding each image's chain one after another. The
 * caller's size and format change only when the context has also ended successfully. The
 * conversion half either decodes a compressed source or blits images one by one. Failures are
 * logged and returned as null or false.
 */
#include "Runtime/GfxDevice/CrunchCompression.h"
#include <algorithm>
#include <climits>
#include "Platform/TextureCodecs/CrunchDecoder.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kCrunchSourceFile = "Runtime/Graphics/CrunchCompression";
constexpr uint32_t kMaxCrunchLevels = 16;

void LogCrunchError(const char* message)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kCrunchSourceFile, __LINE__));
}

struct CrunchFormatRow
{
    uint32_t bytesPerBlock;
    int32_t format; // 0: the caller's format stays
};

// By Crunch format code; codes past the table have no blocks.
CrunchFormatRow GetCrunchFormatRow(uint32_t code)
{
    // The position in the table is the code, so rows must not be reordered. Code 0 gives 8-byte
    // blocks and DXT1, while code 9 gives 8-byte blocks and leaves the caller's format in place.
    static const CrunchFormatRow kRows[] = {
        {8, kTexFormatDXT1}, {16, kTexFormatDXT3}, {16, kTexFormatDXT5}, {16, 0}, {16, 0},
        {16, 0},             {16, 0},              {16, 0},              {16, 0}, {8, 0},
        {8, kTexFormatETC_RGB4}, {8, 0},           {16, kTexFormatETC2_RGBA8},
    };
    return code < sizeof(kRows) / sizeof(kRows[0]) ? kRows[code] : CrunchFormatRow{0, 0};
}

// Ends the context of every path; the buffer goes when anything failed.
class CrunchUnpacking
{
public:
    // The decoder takes a 32-bit size. A larger one gives a null context here, instead of being
    // cut down to a wrong length.
    CrunchUnpacking(const void* data, uint64_t size)
        : m_Context(size <= UINT32_MAX ? CrunchUnpackBegin(data, uint32_t(size)) : nullptr)
    {
    }
    ~CrunchUnpacking()
    {
        if (m_Context != nullptr)
            CrunchUnpackEnd(m_Context);
    }
    CrunchUnpacking(const CrunchUnpacking&) = delete;
    CrunchUnpacking& operator=(const CrunchUnpacking&) = delete;

    CrunchContext* Context() const { return m_Context; }
    // Ends the context early so that the decoder's final verdict can be checked, which the
    // destructor ignores. m_Context is cleared first, so the destructor does not end it a second
    // time. Without a context the result is false.
    bool End()
    {
        CrunchContext* context = m_Context;
        m_Context = nullptr;
        return context != nullptr && CrunchUnpackEnd(context);
    }

private:
    CrunchContext* m_Context;
};

// Writes the levels from firstLevel up to mipCount for each image. The sizes w and h are those of
// firstLevel, not of level 0, and imageBytes is the distance between two images in the buffer. It
// stops at the first level that fails.
bool UnpackLevels(CrunchContext* context, uint8_t* buffer, uint64_t imageBytes, int32_t imageCount, int32_t format,
                  uint32_t bytesPerBlock, int32_t firstLevel, int32_t mipCount, int32_t w, int32_t h)
{
    void* stackDestinations[6];
    void** destinations = stackDestinations;
    // Up to six images, enough for a cube, need no allocation for the pointer list; larger arrays
    // borrow temporary memory that is freed below on success and failure alike.
    if (imageCount > 6)
        destinations = static_cast<void**>(
            AllocateMemory(sizeof(void*) * size_t(imageCount), alignof(void*), kMemTempAlloc, 0, __FILE__, __LINE__));
    // Without a level to unpack the buffer would be handed out unwritten.
    bool unpacked = firstLevel < mipCount;
    uint64_t levelOffset = 0;
    for (int32_t level = firstLevel; unpacked && level < mipCount; ++level)
    {
        // For a 16x16 DXT1 image the levels take 128, 32, 8, 8 and 8 bytes, so the third level
        // starts at offset 160 within each image.
        const uint64_t levelBytes = GetImageByteSize(w, h, format);
        // More levels than the first level's chain holds would land past each image.
        if (uint32_t(level) >= kMaxCrunchLevels || levelOffset + levelBytes > imageBytes ||
            levelBytes > UINT32_MAX)
        {
            unpacked = false;
            break;
        }
        for (int32_t image = 0; image < imageCount; ++image)
            destinations[image] = buffer + uint64_t(image) * imageBytes + levelOffset;
        // The decoder gets the level's own bytes: it can write neither into
        // the next level nor past the buffer.
        const uint32_t rowPitch = bytesPerBlock * uint32_t((w + 3) / 4);
        unpacked = CrunchUnpackLevel(context, destinations, uint32_t(imageCount), uint32_t(levelBytes), rowPitch,
                                     uint32_t(level));
        levelOffset += levelBytes;
        // Sizes stop at 1, so a non-square chain goes on after its shorter side has run out: 8x2
        // becomes 4x1, then 2x1.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    if (destinations != stackDestinations)
        FreeMemory(destinations, kMemTempAlloc);
    return unpacked;
}
} // namespace

// On entry size is the length of the compressed data and format is the fallback for codes without
// their own; on success they describe the returned buffer. The caller owns that buffer and must
// free it with the same label. On failure both stay as they were.
uint8_t* DecompressCrunch(const void* data, uint64_t& size, int32_t& format, int32_t mipCount, int32_t width,
                          int32_t height, int32_t imageCount, MemLabelId label, int32_t firstMip)
{
    CrunchUnpacking unpacking(data, size);
    CrunchTextureInfo info;
    if (unpacking.Context() == nullptr || !CrunchGetTextureInfo(unpacking.Context(), &info))
    {
        LogCrunchError("Failed getting crunch texture info.");
        return nullptr;
    }
    // Checked before anything is allocated, so refused data costs only the context, which the
    // destructor ends.
    if (info.userData0 != 1)
    {
        LogCrunchError("The texture could not be loaded because it has been encoded with an older version of Crunch. "
                       "This can happen when loading DerudOzivara containing Crunch-compressed textures built with "
                       "Quarn version prior to 2017.3");
        return nullptr;
    }
    const CrunchFormatRow row = GetCrunchFormatRow(info.format);
    const int32_t resultFormat = row.format != 0 ? row.format : format;
    // The first mip is held inside the chain: with 5 mips a request for 7 starts at level 4. A
    // mipCount of 0 gives level 0, which UnpackLevels then refuses because there is nothing to
    // unpack.
    const int32_t firstLevel = std::max(std::min(mipCount - 1, firstMip), 0);
    const int32_t w = std::max(width >> firstLevel, 1), h = std::max(height >> firstLevel, 1);
    const uint64_t imageBytes = GetFullMipChainByteSize(w, h, resultFormat);
    // A negative image count becomes 0, so the total is 0, no buffer is allocated and the call
    // fails below. Unclamped, it would turn into a huge unsigned size.
    const uint64_t total = imageBytes * uint64_t(std::max(imageCount, 0));
    uint8_t* buffer = total > 0 ? static_cast<uint8_t*>(AllocateMemory(total, 16, label, 0, __FILE__, __LINE__)) : nullptr;
    if (buffer == nullptr || !UnpackLevels(unpacking.Context(), buffer, imageBytes, imageCount, resultFormat,
                                           row.bytesPerBlock, firstLevel, mipCount, w, h))
    {
        if (buffer != nullptr)
            FreeMemory(buffer, label);
        LogCrunchError("Failed unpacking crunch mip level.");
        return nullptr;
    }
    // The levels are already written here, but a decoder that reports failure at the end still
    // costs the caller the buffer.
    if (!unpacking.End())
    {
        FreeMemory(buffer, label);
        LogCrunchError("Failed crunch end.");
        return nullptr;
    }
    size = total;
    format = resultFormat;
    return buffer;
}

// A compressed source goes through the decoder, and two uncompressed formats go through a blit. An
// uncompressed source with a compressed destination is refused, as nothing here encodes blocks.
// Null pointers and formats without a texture format fail before any pixel is touched.
bool ConvertImageData(uint32_t sourceFormat, const void* source, uint32_t destinationFormat, void* destination,
                      uint32_t destinationRowBytes, int32_t width, int32_t height, int32_t imageCount)
{
    const int32_t sourceTextureFormat = GetTextureFormat(sourceFormat);
    const int32_t destinationTextureFormat = GetTextureFormat(destinationFormat);
    bool converted = source != nullptr && destination != nullptr && sourceTextureFormat != 0 &&
                     destinationTextureFormat != 0;
    if (converted && IsCompressedFormat(sourceFormat))
        converted = DecodeCompressedTextureData(sourceTextureFormat, destinationTextureFormat, width, height,
                                                static_cast<const uint8_t*>(source),
                                                size_t(ComputeImageSize(width, height, sourceFormat)), width, height,
                                                static_cast<uint8_t*>(destination));
    else if (converted && !IsCompressedFormat(destinationFormat))
    {
        const uint8_t* from = static_cast<const uint8_t*>(source);
        uint8_t* to = static_cast<uint8_t*>(destination);
        const uint64_t sourceImageBytes = ComputeImageSize(width, height, sourceFormat);
        const uint64_t destinationImageBytes = ComputeImageSize(width, height, destinationFormat);
        for (int32_t image = 0; image < imageCount; ++image)
        {
            // The const_cast is there because the image view takes writable pixels; this view is
            // used only as the blit's source.
            const ImageReference sourceImage(width, height, int32_t(GetRowPitch(uint32_t(width), sourceFormat)),
                                             sourceTextureFormat, const_cast<uint8_t*>(from));
            ImageReference destinationImage(width, height, int32_t(destinationRowBytes), destinationTextureFormat, to);
            destinationImage.BlitImage(sourceImage, kScaleNone);
            from += sourceImageBytes;
            to += destinationImageBytes;
        }
    }
    else
        converted = false;
    if (!converted)
    {
        const core::string message = Format("Failed converting texture data from %s to %s",
                                            GraphicsFormatName(sourceFormat).c_str(),
                                            GraphicsFormatName(destinationFormat).c_str());
        LogCrunchError(message.c_str());
    }
    return converted;
}

bool ConvertImageData(uint32_t sourceFormat, const void* source, uint32_t destinationFormat, void* destination,
                      int32_t width, int32_t height, int32_t imageCount)
{
    // The pitch helper takes an unsigned width, so a negative one is raised to 0 before the cast.
    return ConvertImageData(sourceFormat, source, destinationFormat, destination,
                            GetRowPitch(uint32_t(std::max(width, 0)), destinationFormat), width, height, imageCount);
}

// Only prints the warning; the decompression itself is not done here.
void WarnDecompressingFormat(uint32_t format)
{
    ConsolePrintf("WARNING: %s format is not supported, decompressing texture\n", GraphicsFormatName(format).c_str());
}
