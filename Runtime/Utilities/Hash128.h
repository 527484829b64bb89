#pragma once
// 128-bit content hash: two 64-bit words, bytes in memory order. A new value is zero.
#include <cstddef>
#include <cstdint>
#include <cstring>

struct Hash128
{
    uint64_t u64[2] = {0, 0};

    constexpr Hash128() = default;
    constexpr Hash128(uint64_t first, uint64_t second) : u64{first, second} {}

    constexpr bool IsValid() const { return (u64[0] | u64[1]) != 0; }
    constexpr bool operator==(const Hash128&) const = default;

    // Stored as sixteen bytes in memory order, each its own "UInt8" field.
    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kByteNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",
                                                   "bytes[6]", "bytes[7]", "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                                   "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        uint8_t bytes[16];
        std::memcpy(bytes, u64, sizeof(bytes));
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kByteNames[i]);
        std::memcpy(u64, bytes, sizeof(bytes));
    }
};

// The first min(length, 16) bytes of data, the rest zero.
Hash128 Hash128FromBytes(const void* data, size_t length);

// Folds a 128-bit hash into a 64-bit key.
constexpr uint64_t Hash128Fold64(const Hash128& hash) { return hash.u64[0] ^ hash.u64[1]; }
