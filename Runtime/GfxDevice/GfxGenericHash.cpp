/*
 * Hashes raw bytes with one fixed seed, so equal bytes match.
 */
#include "Runtime/GfxDevice/GfxGenericHash.h"
#include <xxhash.h>

uint32_t GfxGenericHashBytes(const void* data, size_t size) { return XXH32(data, size, kGfxGenericHashSeed); }
