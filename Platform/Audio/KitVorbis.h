#pragma once
// Ogg Vorbis through libvorbisfile (decoding, over a reader of the bytes in
// memory) and libvorbisenc (encoding, for the content builder and tests).
// Samples are interleaved in WAV's channel order both ways, as the other
// decoders give them; the file holds Vorbis' own order.
#include <cstdint>
#include <vector>
#include "Platform/Audio/KitTypes.h"

struct KitDecodedSound;

// kKitErrFormat for anything libvorbisfile refuses, a stream over the kit's
// channel limit, or one longer than maxFrames.
KitResult KitDecodeVorbis(const uint8_t* data, uint64_t size, uint64_t maxFrames, KitDecodedSound* sound);
// Variable-bit-rate encoding at quality −0.1 … 1; an empty result on failure.
std::vector<uint8_t> KitEncodeVorbis(const float* interleaved, uint64_t frames, uint32_t channels, uint32_t rate, float quality);
