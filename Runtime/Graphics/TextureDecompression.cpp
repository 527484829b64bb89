/*
 * Measures how many source bytes a block-compressed image needs, refuses shorter sources and hands
 * the rest to a decoder held in an atomic function pointer. The default decoder picks the PVRTC,
 * ASTC or ETC routines by source format and fits their output to the destination's format and
 * size. The byte count comes from the same function in the entry check and in the default decoder,
 * so both go by one size. Tests can swap the pointer while other threads decode.
 */
#include "Runtime/Graphics/TextureDecompression.h"
#include <atomic>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/ASTCDecoder.h"
#include "Runtime/Graphics/DecodedTexelStore.h"
#include "Runtime/Graphics/ETCDecoder.h"
#include "Runtime/Graphics/PVRTCDecoder.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace TextureDecompressionDetail
{
// A plain range test: it holds only while the PVRTC formats stay next to each other in the
// enumeration, with no other format between them.
bool IsPVRTCSourceFormat(int32_t format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

bool IsETCColourFormat(int32_t format)
{
    return format == kTexFormatETC_RGB4 || format == kTexFormatETC2_RGB;
}

bool IsETCAlphaFormat(int32_t format)
{
    return format == kTexFormatETC2_RGBA1 || format == kTexFormatETC2_RGBA8;
}

// The ETC and ETC2 decoders write RGBA32, RGB565 (colour only) or RGBA4444
// (with alpha); any other destination is left alone, and the call still
// counts as handled.
bool IsETCDestinationWritten(int32_t source, int32_t destination)
{
    if (destination == kTexFormatRGBA32)
        return true;
    if (IsETCColourFormat(source))
        return destination == kTexFormatRGB565;
    return destination == kTexFormatRGBA4444;
}

bool DecodePVRTC(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                 const uint8_t* source, int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    const bool twoBits = sourceFormat == kTexFormatPVRTC_RGB2 || sourceFormat == kTexFormatPVRTC_RGBA2;
    // The PVRTC decoder is not told the destination's size, so it writes there directly only when
    // the rows are equally long and numerous enough. A 64x32 image goes straight into a 64x64
    // RGBA32 destination; into 128x64 it takes the temporary buffer below.
    if (destinationFormat == kTexFormatRGBA32 && destinationWidth == width && destinationHeight >= height)
    {
        DecodePVRTCImage(twoBits, width, height, source, destination);
        return true;
    }
    // Four bytes per RGBA32 pixel, widened to size_t before multiplying: 32768 x 32768 x 4 would
    // overflow an int32_t.
    dynamic_array<uint8_t> decoded(size_t(width) * size_t(height) * 4, kMemTempAlloc);
    DecodePVRTCImage(twoBits, width, height, source, decoded.data());
    StoreDecodedTexels32(decoded.data(), width, height, destinationFormat, destinationWidth, destinationHeight,
                         destination);
    return true;
}

// The entry point has checked the source's size against the image.
bool DecodeWithBuiltinCodecs(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                             const uint8_t* source, int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    const uint64_t sourceBytes = GetCompressedSourceByteCount(sourceFormat, width, height);
    // Zero marks a format with no codec here, so the destination stays untouched and the caller
    // gets false.
    if (sourceBytes == 0)
        return false;
    if (IsPVRTCSourceFormat(sourceFormat))
        return DecodePVRTC(sourceFormat, destinationFormat, width, height, source, destinationWidth, destinationHeight,
                           destination);
    if (IsASTCSourceFormat(sourceFormat))
        return DecodeASTCTextureData(sourceFormat, destinationFormat, width, height, source, size_t(sourceBytes),
                                     destinationWidth, destinationHeight, destination);
    // EAC formats belong to neither group and reach the decoder with any destination. For the
    // others true means handled, not written: ETC2_RGBA8 into RGB565 returns here with the
    // destination unchanged.
    if ((IsETCColourFormat(sourceFormat) || IsETCAlphaFormat(sourceFormat)) &&
        !IsETCDestinationWritten(sourceFormat, destinationFormat))
        return true;
    return DecodeETCTextureData(sourceFormat, destinationFormat, width, height, source, size_t(sourceBytes),
                                destinationWidth, destinationHeight, destination);
}

// Never null, since SetCompressedTextureDecoder turns null into the built-in decoder; the entry
// point therefore calls it without a check.
std::atomic<CompressedTextureDecoder> gCompressedTextureDecoder{&DecodeWithBuiltinCodecs};
} // namespace TextureDecompressionDetail

uint64_t GetCompressedSourceByteCount(int32_t sourceFormat, int32_t width, int32_t height)
{
    using namespace TextureDecompressionDetail;
    if (width < 1 || height < 1)
        return 0;
    if (IsPVRTCSourceFormat(sourceFormat))
    {
        const bool twoBits = sourceFormat == kTexFormatPVRTC_RGB2 || sourceFormat == kTexFormatPVRTC_RGBA2;
        return uint64_t(GetPVRTCBlockCountX(twoBits, width)) * uint64_t(GetPVRTCBlockCountY(height)) * 8;
    }
    const int32_t astcBlock = GetASTCBlockSize(sourceFormat);
    // Blocks are square, so one edge length rounds up both axes, at 16 bytes a block. For 6x6
    // blocks a 100x50 image has 17 x 9 = 153 blocks, or 2448 bytes. The sums run in 64 bits so
    // that large sizes cannot wrap.
    if (astcBlock != 0)
        return (uint64_t(width) + astcBlock - 1) / astcBlock * ((uint64_t(height) + astcBlock - 1) / astcBlock) * 16;
    if (!IsETCDecoderSourceFormat(sourceFormat))
        return 0;
    // These two formats take 16 bytes per 4x4 block, the remaining ones 8. A 10x5 image rounds up
    // to 3 x 2 blocks: 96 bytes for ETC2_RGBA8, 48 for ETC2_RGB.
    const uint64_t blockBytes = sourceFormat == kTexFormatETC2_RGBA8 || sourceFormat == kTexFormatEAC_RG ? 16 : 8;
    return (uint64_t(width) + 3) / 4 * ((uint64_t(height) + 3) / 4) * blockBytes;
}

bool DecodeCompressedTextureData(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                                 const uint8_t* source, size_t sourceBytes, int32_t destinationWidth,
                                 int32_t destinationHeight, uint8_t* destination)
{
    // Null pointers and empty sizes fail silently; only a short source logs an error.
    if (source == nullptr || destination == nullptr || width < 1 || height < 1 || destinationWidth < 1 ||
        destinationHeight < 1)
        return false;
    // Formats without a built-in codec go to the decoder unmeasured: the
    // built-in one refuses them, a test's own may know them.
    const uint64_t needed = GetCompressedSourceByteCount(sourceFormat, width, height);
    // The decoder's signature carries no byte count, so this is the last place where the real
    // length of the source is known.
    if (sourceBytes < needed)
    {
        const core::string message = Format("Compressed image data too short: %llu bytes for a %dx%d image need %llu",
                                            (unsigned long long)sourceBytes, width, height, (unsigned long long)needed);
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, __FILE__, __LINE__));
        return false;
    }
    // The pointer is loaded once per call, so a swap in the middle of a decode affects only later
    // calls. Acquire pairs with the release half of the exchange below.
    return TextureDecompressionDetail::gCompressedTextureDecoder.load(std::memory_order_acquire)(
        sourceFormat, destinationFormat, width, height, source, destinationWidth, destinationHeight, destination);
}

CompressedTextureDecoder SetCompressedTextureDecoder(CompressedTextureDecoder decoder)
{
    using TextureDecompressionDetail::DecodeWithBuiltinCodecs;
    // Swapping and fetching the old decoder is one atomic step, so the result can be passed back
    // later to restore it. A decode already running may still be inside the old decoder after this
    // returns.
    return TextureDecompressionDetail::gCompressedTextureDecoder.exchange(
        decoder != nullptr ? decoder : &DecodeWithBuiltinCodecs, std::memory_order_acq_rel);
}
