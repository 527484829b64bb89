/*
 * Walks the 4×4 blocks of a compressed image and hands each block's words to the codec's decoders,
 * together with the place and size of the patch to write. The three public entry points differ
 * only in bytes per pixel and share one walk, which checks the source length before it writes
 * anything. The fetchers supply the words as big-endian integers; 8-byte blocks pair their single
 * word with a zero word and a decoder that does nothing, so the walk treats both block sizes
 * alike.
 */
#include "Runtime/Graphics/BlockImageDecode.h"
#include <algorithm>
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
uint64_t LoadBigEndian64(const uint8_t* p)
{
    uint64_t word = 0;
    // The first byte ends up in the top 8 bits, whatever the byte order of the host.
    for (int32_t i = 0; i < 8; ++i)
        word = (word << 8) | p[i];
    return word;
}

bool DecodeBlockImage(const BlockCodec& codec, uint8_t* destination, const uint8_t* source, size_t sourceBytes,
                      int32_t width, int32_t height, int32_t destinationWidth, int32_t destinationHeight,
                      int32_t bytesPerPixel)
{
    // Nothing to write counts as success, and this is tested before the source, so a null source
    // is no error here.
    if (destination == nullptr || width < 1 || height < 1 || destinationWidth < 1 || destinationHeight < 1)
        return true;
    // Partial blocks count as whole ones: a 5×4 image has 2 × 1 blocks and needs 16 bytes at 8
    // bytes per block. The 64-bit type keeps the rounding and the product from overflowing
    // int32_t.
    const uint64_t blocksX = (uint64_t(width) + 3) / 4, blocksY = (uint64_t(height) + 3) / 4;
    const uint64_t needed = blocksX * blocksY * codec.blockBytes;
    if (source == nullptr || sourceBytes < needed)
    {
        const core::string message = Format("Compressed image data too short: %llu bytes for a %dx%d image need %llu",
                                            (unsigned long long)sourceBytes, width, height, (unsigned long long)needed);
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, "Runtime/Graphics/BlockImageDecode", __LINE__));
        return false;
    }
    // One smaller dimension is enough to halve both: an 8×8 image decoded into 4×4 places its
    // blocks 2 pixels apart.
    const bool half = destinationWidth < width || destinationHeight < height;
    const int32_t patch = half ? 2 : 4;
    const int32_t pitch = destinationWidth * bytesPerPixel;
    // Every patch is clipped to the destination, so a destination of any
    // size is written only inside its bounds.
    for (uint64_t i = 0; i < blocksY; ++i)
    {
        const int64_t top = int64_t(i) * patch;
        // For a height of 5, the second block row starts at 4 and gets one output row. Once
        // nothing is left, later block rows lie even lower, so the loop can stop.
        const int32_t outputHeight = int32_t(std::min<int64_t>(patch, destinationHeight - top));
        if (outputHeight < 1)
            break;
        for (uint64_t j = 0; j < blocksX; ++j)
        {
            const int64_t left = int64_t(j) * patch;
            const int32_t outputWidth = int32_t(std::min<int64_t>(patch, destinationWidth - left));
            if (outputWidth < 1)
                break;
            // Counts by the full blocksX even when the inner loop stops early, so each block row
            // starts at the right source block.
            const size_t index = size_t(i * blocksX + j);
            uint8_t* at = destination + (top * destinationWidth + left) * bytesPerPixel;
            codec.firstDecoder(codec.firstFetcher(source, index), at, pitch, 4, 4, outputWidth, outputHeight, bytesPerPixel);
            // Runs second on the same pixels, so a two-word codec can rely on what its first
            // decoder wrote.
            codec.secondDecoder(codec.secondFetcher(source, index), at, pitch, 4, 4, outputWidth, outputHeight,
                                bytesPerPixel);
        }
    }
    return true;
}
} // namespace

uint64_t FetchFirstWordOf8ByteBlock(const uint8_t* source, size_t index)
{
    return LoadBigEndian64(source + 8 * index);
}

uint64_t FetchSecondWordOf8ByteBlock(const uint8_t*, size_t)
{
    // The block has no second word; the zero goes to DecodeNoBlockWord in a codec set up for
    // 8-byte blocks.
    return 0;
}

uint64_t FetchFirstWordOf16ByteBlock(const uint8_t* source, size_t index)
{
    return LoadBigEndian64(source + 16 * index);
}

uint64_t FetchSecondWordOf16ByteBlock(const uint8_t* source, size_t index)
{
    return LoadBigEndian64(source + 16 * index + 8);
}

void DecodeNoBlockWord(uint64_t, uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
}

bool DecodeBlockImage8(const BlockCodec& codec, uint8_t* destination, const uint8_t* source, size_t sourceBytes,
                       int32_t width, int32_t height, int32_t destinationWidth, int32_t destinationHeight)
{
    return DecodeBlockImage(codec, destination, source, sourceBytes, width, height, destinationWidth, destinationHeight, 1);
}

bool DecodeBlockImage16(const BlockCodec& codec, uint8_t* destination, const uint8_t* source, size_t sourceBytes,
                        int32_t width, int32_t height, int32_t destinationWidth, int32_t destinationHeight)
{
    return DecodeBlockImage(codec, destination, source, sourceBytes, width, height, destinationWidth, destinationHeight, 2);
}

bool DecodeBlockImage32(const BlockCodec& codec, uint8_t* destination, const uint8_t* source, size_t sourceBytes,
                        int32_t width, int32_t height, int32_t destinationWidth, int32_t destinationHeight)
{
    return DecodeBlockImage(codec, destination, source, sourceBytes, width, height, destinationWidth, destinationHeight, 4);
}
