#pragma once
// WAV, AIFF (and AIFC) and FLAC through libsndfile, read from bytes in memory.
#include <cstdint>
#include "Platform/Audio/KitTypes.h"

struct KitDecodedSound;

// kKitErrFormat for anything libsndfile refuses, an MPEG stream inside a
// container, more channels than the kit mixes, or a file cut short (it holds
// fewer frames or sample bytes than its header declares).
KitResult KitDecodeSndfile(const uint8_t* data, uint64_t size, KitDecodedSound* sound);
