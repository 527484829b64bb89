#pragma once
// Software decoding of block-compressed texture data into plain pixels, for
// devices that cannot sample a codec and for CPU pixel reads. PVRTC, ETC,
// ETC2, unsigned EAC and ASTC (LDR and HDR) are built in; every other format
// answers false and the destination stays as it was. Tests put a decoder of
// their own in place.
#include <cstddef>
#include <cstdint>

// (source format, destination format, width, height, source blocks,
//  destination width, destination height, destination pixels) -> decoded.
// Called only with a source holding every block of the image.
using CompressedTextureDecoder = bool (*)(int32_t sourceFormat, int32_t destinationFormat, int32_t width,
                                          int32_t height, const uint8_t* source, int32_t destinationWidth,
                                          int32_t destinationHeight, uint8_t* destination);

// The destination holds destinationWidth × destinationHeight pixels of its
// format (RGBA32 for most callers, RGBAFloat for HDR codecs). The built-in
// codecs answer false at once for source formats outside 30-71 and unlisted
// ones inside; a source of fewer bytes than the image's blocks of a built-in
// format is refused with an error. Either way nothing is written.
bool DecodeCompressedTextureData(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                                 const uint8_t* source, size_t sourceBytes, int32_t destinationWidth,
                                 int32_t destinationHeight, uint8_t* destination);

// Bytes of source a width × height image of the format holds (PVRTC counts
// at least 2 × 2 blocks); 0 for a format the entry point does not decode.
uint64_t GetCompressedSourceByteCount(int32_t sourceFormat, int32_t width, int32_t height);

// Replaces the decoder behind DecodeCompressedTextureData (null: the built-in
// one) and returns the one it replaced. Any thread may decode meanwhile.
CompressedTextureDecoder SetCompressedTextureDecoder(CompressedTextureDecoder decoder);
