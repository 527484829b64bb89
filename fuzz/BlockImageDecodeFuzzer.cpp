// The block walk over arbitrary block data and sizes: every patch must land
// inside the destination and every word inside the source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Runtime/Graphics/BlockImageDecode.h"
#include "fuzz/Support/ExactSizeBuffer.h"

namespace
{
// Fills the patch, as a real decoder would.
void FillPatch(uint64_t word, uint8_t* destination, int32_t pitch, int32_t, int32_t, int32_t width, int32_t height,
               int32_t bytesPerPixel)
{
    for (int32_t y = 0; y < height; ++y)
        memset(destination + y * pitch, int(word & 0xFF), size_t(width) * bytesPerPixel);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    // Header: flags, source width, source height, destination width, destination height.
    const bool sixteenByteBlocks = data[0] & 1, sixteenBitPixels = data[0] & 2;
    const int32_t width = data[1] % 64, height = data[2] % 64;
    const int32_t destinationWidth = data[3] % 64, destinationHeight = data[4] % 64;
    const BlockCodec codec = sixteenByteBlocks
                                 ? BlockCodec{&FetchFirstWordOf16ByteBlock, &FillPatch, &FetchSecondWordOf16ByteBlock,
                                              &FillPatch, 16}
                                 : BlockCodec{&FetchFirstWordOf8ByteBlock, &FillPatch, &FetchSecondWordOf8ByteBlock,
                                              &DecodeNoBlockWord, 8};
    const ExactSizeBuffer source(size - 5, data + 5);
    const ExactSizeBuffer destination(size_t(destinationWidth) * destinationHeight * (sixteenBitPixels ? 2 : 4));
    const auto walk = sixteenBitPixels ? &DecodeBlockImage16 : &DecodeBlockImage32;
    walk(codec, destination.Data(), source.Data(), source.Size(), width, height, destinationWidth, destinationHeight);
    return 0;
}
