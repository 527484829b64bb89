#pragma once
// WAV, AIFF and FLAC through libsndfile, read from bytes in memory.
#include <cstdint>
#include "Platform/Audio/KitTypes.h"

struct KitDecodedSound;

// kKitErrFormat for anything libsndfile refuses, an MPEG stream inside a
// container, or more channels than the kit mixes.
KitResult KitDecodeSndfile(const uint8_t* data, uint64_t size, KitDecodedSound* sound);
