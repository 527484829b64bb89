#include "Runtime/Graphics/TextureDecompression.h"
#include <atomic>

namespace
{
bool DecodeWithoutCodecs(int32_t, int32_t, int32_t, int32_t, const uint8_t*, int32_t, int32_t, uint8_t*)
{
    return false;
}

std::atomic<CompressedTextureDecoder> gCompressedTextureDecoder{&DecodeWithoutCodecs};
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
    return gCompressedTextureDecoder.exchange(decoder != nullptr ? decoder : &DecodeWithoutCodecs,
                                              std::memory_order_acq_rel);
}
