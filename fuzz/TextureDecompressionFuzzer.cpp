// Arbitrary sizes, formats and block bytes through the decompression entry
// point: every read must stay inside the source it is given and every write
// inside a destination of exactly its pixels.
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "fuzz/Support/ExactSizeBuffer.h"

namespace
{
// The destinations the codecs write, plus ones they leave alone.
constexpr int32_t kFuzzedDecompressionDestinations[] = {kTexFormatRGBA32, kTexFormatRGB565, kTexFormatRGBA4444,
                                                        kTexFormatR8,     kTexFormatRG16,   kTexFormatARGB32,
                                                        kTexFormatRGBAFloat, kTexFormatAlpha8};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    // Header: source format (28-73), destination, width, height, destination width, destination height.
    const int32_t sourceFormat = 28 + data[0] % 46;
    const int32_t destinationFormat = kFuzzedDecompressionDestinations[data[1] & 7];
    const int32_t width = data[2] % 80, height = data[3] % 80;
    const int32_t destinationWidth = data[4] % 80, destinationHeight = data[5] % 80;
    const ExactSizeBuffer source(size - 6, data + 6);
    const ExactSizeBuffer destination(size_t(destinationWidth) * destinationHeight * GetBytesPerPixel(destinationFormat));
    DecodeCompressedTextureData(sourceFormat, destinationFormat, width, height, source.Data(), source.Size(),
                                destinationWidth, destinationHeight, destination.Data());
    return 0;
}
