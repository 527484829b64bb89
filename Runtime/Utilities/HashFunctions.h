#pragma once
// Small hashers for container keys and the folding helpers around them.
#include <cstdint>
#include <type_traits>

// Robert Jenkins' 32-bit integer hash (six add/xor/shift steps).
constexpr uint32_t HashInteger32(uint32_t a)
{
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}

// Pointers and other 64-bit keys: the low 32 bits of key * 1419247029.
constexpr uint32_t HashInteger64(uint64_t key) { return static_cast<uint32_t>(key * 1419247029ull); }

// Keys that already are 64-bit hashes: their high 32 bits.
constexpr uint32_t HashOf64BitHash(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

// Number of 32-bit words that hold bitCount bits.
constexpr uint32_t BitsToWords(uint32_t bitCount) { return (bitCount + 31) / 32; }

namespace core
{
// Default hasher of the hash containers: integers up to 32 bits, 64-bit
// integers, enums and pointers. Other key types bring their own hasher.
template<typename T, typename Enable = void>
struct hash;

template<typename T>
struct hash<T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>>
{
    constexpr uint32_t operator()(T key) const
    {
        if constexpr (sizeof(T) <= 4)
            return HashInteger32(static_cast<uint32_t>(key));
        else
            return HashInteger64(static_cast<uint64_t>(key));
    }
};

template<typename T>
struct hash<T*>
{
    uint32_t operator()(const T* key) const { return HashInteger64(reinterpret_cast<uintptr_t>(key)); }
};

// For keys that are 64-bit hashes already (CityHash64 results, folded Hash128 values).
struct hash_of_hash64
{
    constexpr uint32_t operator()(uint64_t key) const { return HashOf64BitHash(key); }
};
}
