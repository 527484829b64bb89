#pragma once
// Ogg Vorbis through libvorbisfile (decoding, over a reader of the bytes in
// memory) and libvorbisenc (encoding, for the content builder and tests).
// Samples are interleaved in WAV's channel order both ways, as the other
// decoders give them; the file holds Vorbis' own order.
#include <cstdint>
#include <vector>
#include "Platform/Audio/KitTypes.h"

struct KitDecodedSound;
class KitByteSource;
class KitFrameSink;

// Hands the frames to the sink as they decode. kKitErrFormat for anything
// libvorbisfile refuses, a stream over the kit's channel limit, or one
// longer than maxFrames; the source's error when its bytes stop coming.
KitResult KitStreamVorbis(KitByteSource& source, uint64_t maxFrames, KitFrameSink& sink);
// The same over bytes in memory, into a whole sound.
KitResult KitDecodeVorbis(const uint8_t* data, uint64_t size, uint64_t maxFrames, KitDecodedSound* sound);
// Variable-bit-rate encoding at quality −0.1 … 1; an empty result on failure.
std::vector<uint8_t> KitEncodeVorbis(const float* interleaved, uint64_t frames, uint32_t channels, uint32_t rate, float quality);
