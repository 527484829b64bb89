#pragma once
// The walk that feeds 4×4 block decoders: it visits every block of a
// block-compressed image in row-major order, fetches its 64-bit words and
// tells the decoders where in a tightly packed 8-, 16- or 32-bit destination to
// write and how many pixels. A destination smaller than the source in
// either dimension is filled at half resolution (2×2 per block).
#include <cstddef>
#include <cstdint>

// Word of block `index` (big-endian).
using BlockWordFetcher = uint64_t (*)(const uint8_t* source, size_t index);
// (word, destination, destination row pitch in bytes, block width 4, block
//  height 4, output width, output height, bytes per pixel).
using BlockWordDecoder = void (*)(uint64_t word, uint8_t* destination, int32_t pitch, int32_t blockWidth,
                                  int32_t blockHeight, int32_t outputWidth, int32_t outputHeight, int32_t bytesPerPixel);

uint64_t FetchFirstWordOf8ByteBlock(const uint8_t* source, size_t index);
uint64_t FetchSecondWordOf8ByteBlock(const uint8_t* source, size_t index);
uint64_t FetchFirstWordOf16ByteBlock(const uint8_t* source, size_t index);
uint64_t FetchSecondWordOf16ByteBlock(const uint8_t* source, size_t index);
// The second decoder of 8-byte formats.
void DecodeNoBlockWord(uint64_t, uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);

// One codec's fetchers and decoders; blockBytes is 8 or 16.
struct BlockCodec
{
    BlockWordFetcher firstFetcher;
    BlockWordDecoder firstDecoder;
    BlockWordFetcher secondFetcher;
    BlockWordDecoder secondDecoder;
    uint32_t blockBytes;
};

// A source shorter than its ⌈width / 4⌉ · ⌈height / 4⌉ blocks is refused
// with an error and the destination left as it was. False when refused.
bool DecodeBlockImage8(const BlockCodec& codec, uint8_t* destination, const uint8_t* source, size_t sourceBytes,
                       int32_t width, int32_t height, int32_t destinationWidth, int32_t destinationHeight);
bool DecodeBlockImage16(const BlockCodec& codec, uint8_t* destination, const uint8_t* source, size_t sourceBytes,
                        int32_t width, int32_t height, int32_t destinationWidth, int32_t destinationHeight);
bool DecodeBlockImage32(const BlockCodec& codec, uint8_t* destination, const uint8_t* source, size_t sourceBytes,
                        int32_t width, int32_t height, int32_t destinationWidth, int32_t destinationHeight);
