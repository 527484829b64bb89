// ETC, ETC2 and EAC decoding of arbitrary block data and sizes through the
// block walk: every read must stay inside the source and every write inside
// a destination of exactly its pixels.
#include <cstddef>
#include <cstdint>
#include "Runtime/Graphics/ETCDecoder.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "fuzz/Support/ExactSizeBuffer.h"

namespace
{
constexpr int32_t kFuzzedETCSources[] = {kTexFormatETC_RGB4, kTexFormatETC2_RGB,    kTexFormatETC2_RGBA1, kTexFormatETC2_RGBA8,
                                         kTexFormatEAC_R,    kTexFormatEAC_R_SIGNED, kTexFormatEAC_RG,     kTexFormatEAC_RG_SIGNED};
// Every destination the decoders know, plus ones they must refuse.
constexpr int32_t kFuzzedETCDestinations[] = {kTexFormatRGB565, kTexFormatRGBA4444, kTexFormatRGBA32, kTexFormatR8,
                                              kTexFormatRG16,   kTexFormatARGB32,   kTexFormatAlpha8,  kTexFormatRGBAFloat};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    // Header: formats, source width, source height, destination width, destination height.
    const int32_t sourceFormat = kFuzzedETCSources[data[0] & 7];
    const int32_t destinationFormat = kFuzzedETCDestinations[(data[0] >> 3) & 7];
    const int32_t width = data[1] % 64, height = data[2] % 64;
    const int32_t destinationWidth = data[3] % 64, destinationHeight = data[4] % 64;
    const ExactSizeBuffer source(size - 5, data + 5);
    const ExactSizeBuffer destination(size_t(destinationWidth) * destinationHeight * GetBytesPerPixel(destinationFormat));
    DecodeETCTextureData(sourceFormat, destinationFormat, width, height, source.Data(), source.Size(), destinationWidth,
                         destinationHeight, destination.Data());
    return 0;
}
