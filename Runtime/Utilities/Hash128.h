#pragma once
// 128-bit content hash: two 64-bit words, bytes in memory order. A new value is zero.
#include <cstddef>
#include <cstdint>

struct Hash128
{
    uint64_t u64[2] = {0, 0};

    constexpr Hash128() = default;
    constexpr Hash128(uint64_t first, uint64_t second) : u64{first, second} {}

    constexpr bool IsValid() const { return (u64[0] | u64[1]) != 0; }
    constexpr bool operator==(const Hash128&) const = default;
};

// The first min(length, 16) bytes of data, the rest zero.
Hash128 Hash128FromBytes(const void* data, size_t length);

// Folds a 128-bit hash into a 64-bit key.
constexpr uint64_t Hash128Fold64(const Hash128& hash) { return hash.u64[0] ^ hash.u64[1]; }
