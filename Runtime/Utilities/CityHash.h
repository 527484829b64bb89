#pragma once
// CityHash64 (version 1.1): 64-bit hash for keys built from small records.
#include <cstddef>
#include <cstdint>

uint64_t CityHash64(const void* data, size_t length);
// CityHash64WithSeeds with the first seed fixed to the CityHash constant k2.
uint64_t CityHash64WithSeed(const void* data, size_t length, uint64_t seed);
uint64_t CityHash64WithSeeds(const void* data, size_t length, uint64_t seed0, uint64_t seed1);
