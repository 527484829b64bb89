#pragma once
// WAV, AIFF (and AIFC) and FLAC through libsndfile, read from bytes in
// memory or as they arrive.
#include <cstdint>
#include "Platform/Audio/KitTypes.h"

struct KitDecodedSound;
class KitByteSource;
class KitFrameSink;

// Hands the frames to the sink as they decode. kKitErrFormat for anything
// libsndfile refuses, an MPEG stream inside a container, more channels than
// the kit mixes, or a file cut short (it holds fewer frames than its header
// declares, or ends inside one of its chunks); the source's error when its
// bytes stop coming.
KitResult KitStreamSndfile(KitByteSource& source, KitFrameSink& sink);
// The same over bytes in memory, into a whole sound.
KitResult KitDecodeSndfile(const uint8_t* data, uint64_t size, KitDecodedSound* sound);
