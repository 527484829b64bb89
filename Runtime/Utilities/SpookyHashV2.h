#pragma once
// SpookyHash V2: 128-bit non-cryptographic hash of a byte range.
#include <cstddef>
#include <cstdint>

namespace SpookyHash
{
// Hashes length bytes; seed1 and seed2 are the two input seeds and receive the
// two result words. Passing a previous result as the seeds chains inputs.
void Hash128(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2);
}
