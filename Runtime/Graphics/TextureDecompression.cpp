#include "Runtime/Graphics/TextureDecompression.h"
#include <atomic>
#include "Runtime/Graphics/ETCDecoder.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// Callers hand whole images: the source holds every block of width × height.
bool DecodeWithBuiltinCodecs(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                             const uint8_t* source, int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    if (!IsETCDecoderSourceFormat(sourceFormat))
        return false;
    const size_t blockBytes = sourceFormat == kTexFormatETC2_RGBA8 || sourceFormat == kTexFormatEAC_RG ? 16 : 8;
    const size_t sourceBytes = (size_t(width) + 3) / 4 * ((size_t(height) + 3) / 4) * blockBytes;
    return DecodeETCTextureData(sourceFormat, destinationFormat, width, height, source, sourceBytes, destinationWidth,
                                destinationHeight, destination);
}

std::atomic<CompressedTextureDecoder> gCompressedTextureDecoder{&DecodeWithBuiltinCodecs};
} // namespace

bool DecodeCompressedTextureData(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                                 const uint8_t* source, int32_t destinationWidth, int32_t destinationHeight,
                                 uint8_t* destination)
{
    if (source == nullptr || destination == nullptr || width < 1 || height < 1 || destinationWidth < 1 ||
        destinationHeight < 1)
        return false;
    return gCompressedTextureDecoder.load(std::memory_order_acquire)(sourceFormat, destinationFormat, width, height,
                                                                     source, destinationWidth, destinationHeight,
                                                                     destination);
}

CompressedTextureDecoder SetCompressedTextureDecoder(CompressedTextureDecoder decoder)
{
    return gCompressedTextureDecoder.exchange(decoder != nullptr ? decoder : &DecodeWithBuiltinCodecs,
                                              std::memory_order_acq_rel);
}
