#pragma once
// Software decoding of block-compressed texture data into plain pixels, for
// devices that cannot sample a codec and for CPU pixel reads. The ETC, ETC2
// and unsigned EAC decoders are built in; every other format answers false
// and the destination stays as it was. Tests put a decoder of their own in place.
#include <cstdint>

// (source format, destination format, width, height, source blocks,
//  destination width, destination height, destination pixels) -> decoded.
using CompressedTextureDecoder = bool (*)(int32_t sourceFormat, int32_t destinationFormat, int32_t width,
                                          int32_t height, const uint8_t* source, int32_t destinationWidth,
                                          int32_t destinationHeight, uint8_t* destination);

// The destination holds destinationWidth × destinationHeight pixels of its
// format (RGBA32 for most callers, RGBAFloat for HDR codecs).
bool DecodeCompressedTextureData(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                                 const uint8_t* source, int32_t destinationWidth, int32_t destinationHeight,
                                 uint8_t* destination);

// Replaces the decoder behind DecodeCompressedTextureData (null: the built-in
// one) and returns the one it replaced. Any thread may decode meanwhile.
CompressedTextureDecoder SetCompressedTextureDecoder(CompressedTextureDecoder decoder);
