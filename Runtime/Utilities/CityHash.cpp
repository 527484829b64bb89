/*
 * Hashes a byte range with a routine chosen by length: up to 16, 32 or 64 bytes each have their
 * own, and longer input runs through a loop over 64-byte chunks. The routines read words that may
 * overlap, so no length needs padding, and nearly all end in the HashLen16 mixer. The seeded forms
 * hash first and mix the seeds in afterwards. Changing a constant, a rotation or the order of
 * steps changes the results, so hashes already stored would no longer match.
 */
#include "Runtime/Utilities/CityHash.h"
#include <cstring>

namespace
{
constexpr uint64_t k0 = 0xC3A5C85C97CB3127ull;
constexpr uint64_t k1 = 0xB492B66BE8B5B525ull;
constexpr uint64_t k2 = 0x9AE16A3B2F90404Full;
constexpr uint64_t kMul = 0x9DDFEA08EB382D69ull;

struct WordPair
{
    uint64_t first;
    uint64_t second;
};

// Copies through memcpy because p may have any alignment. The bytes are taken in the machine's own
// order, so the hash depends on it.
inline uint64_t Fetch64(const unsigned char* p)
{
    uint64_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

// Returns the 32 bits widened to 64, so the shift by 3 in HashLen0To16 loses no high bits.
inline uint64_t Fetch32(const unsigned char* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

// A shift of 0 is handled apart because shifting a 64-bit value by 64 is undefined.
inline uint64_t RotateRight(uint64_t value, int shift) { return shift == 0 ? value : (value >> shift) | (value << (64 - shift)); }
inline uint64_t ShiftMix(uint64_t value) { return value ^ (value >> 47); }

inline uint64_t HashLen16(uint64_t u, uint64_t v, uint64_t mul)
{
    uint64_t a = (u ^ v) * mul;
    a ^= a >> 47;
    uint64_t b = (v ^ a) * mul;
    b ^= b >> 47;
    return b * mul;
}

inline uint64_t HashLen16(uint64_t u, uint64_t v) { return HashLen16(u, v, kMul); }

uint64_t HashLen0To16(const unsigned char* s, size_t length)
{
    // Two 8-byte reads, from the front and from the back, cover 8 to 16 bytes: for length 10 they
    // take bytes 0-7 and 2-9.
    if (length >= 8)
    {
        const uint64_t mul = k2 + length * 2;
        const uint64_t a = Fetch64(s) + k2;
        const uint64_t b = Fetch64(s + length - 8);
        const uint64_t c = RotateRight(b, 37) * mul + a;
        const uint64_t d = (RotateRight(a, 25) + b) * mul;
        return HashLen16(c, d, mul);
    }
    if (length >= 4)
    {
        const uint64_t mul = k2 + length * 2;
        const uint64_t a = Fetch32(s);
        return HashLen16(length + (a << 3), Fetch32(s + length - 4), mul);
    }
    // First, middle and last byte cover 1 to 3 bytes: length 2 reads s[0], s[1], s[1], and length
    // 1 reads s[0] three times.
    if (length > 0)
    {
        const uint32_t a = s[0];
        const uint32_t b = s[length >> 1];
        const uint32_t c = s[length - 1];
        const uint32_t y = a + (b << 8);
        const uint32_t z = static_cast<uint32_t>(length) + (c << 2);
        return ShiftMix((y * k2) ^ (z * k0)) * k2;
    }
    // Empty input hashes to k2 without touching s, so a null pointer is fine with length 0.
    return k2;
}

// Needs at least 16 bytes for its reads. For length 20 the words start at 0, 8, 12 and 4, which
// together reach every byte.
uint64_t HashLen17To32(const unsigned char* s, size_t length)
{
    const uint64_t mul = k2 + length * 2;
    const uint64_t a = Fetch64(s) * k1;
    const uint64_t b = Fetch64(s + 8);
    const uint64_t c = Fetch64(s + length - 8) * mul;
    const uint64_t d = Fetch64(s + length - 16) * k2;
    return HashLen16(RotateRight(a + b, 43) + RotateRight(c, 30) + d, a + RotateRight(b + k2, 18) + c, mul);
}

inline WordPair WeakHashLen32WithSeeds(uint64_t w, uint64_t x, uint64_t y, uint64_t z, uint64_t a, uint64_t b)
{
    a += w;
    b = RotateRight(b + a + z, 21);
    const uint64_t c = a;
    a += x;
    a += y;
    b += RotateRight(a, 44);
    return {a + z, b + c};
}

inline WordPair WeakHashLen32WithSeeds(const unsigned char* s, uint64_t a, uint64_t b)
{
    return WeakHashLen32WithSeeds(Fetch64(s), Fetch64(s + 8), Fetch64(s + 16), Fetch64(s + 24), a, b);
}

// Reads the first 32 and the last 32 bytes, which meet or overlap up to length 64; below 32 bytes
// the reads would leave the input.
uint64_t HashLen33To64(const unsigned char* s, size_t length)
{
    const uint64_t mul = k2 + length * 2;
    uint64_t a = Fetch64(s) * k2;
    uint64_t b = Fetch64(s + 8);
    const uint64_t c = Fetch64(s + length - 24);
    const uint64_t d = Fetch64(s + length - 32);
    const uint64_t e = Fetch64(s + 16) * k2;
    const uint64_t f = Fetch64(s + 24) * 9;
    const uint64_t g = Fetch64(s + length - 8);
    const uint64_t h = Fetch64(s + length - 16) * mul;
    const uint64_t u = RotateRight(a + g, 43) + (RotateRight(b, 30) + c) * 9;
    const uint64_t v = ((a + g) ^ d) + f + 1;
    const uint64_t w = __builtin_bswap64((u + v) * mul) + h;
    const uint64_t x = RotateRight(e + f, 42) + c;
    const uint64_t y = (__builtin_bswap64((v + w) * mul) + g) * mul;
    const uint64_t z = e + f + c;
    a = __builtin_bswap64((x + z) * mul + y) + b;
    b = ShiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}
}

uint64_t CityHash64(const void* data, size_t length)
{
    const unsigned char* s = static_cast<const unsigned char*>(data);
    if (length <= 16)
        return HashLen0To16(s, length);
    if (length <= 32)
        return HashLen17To32(s, length);
    if (length <= 64)
        return HashLen33To64(s, length);

    // Longer inputs: hash the tail first, then 64-byte chunks with 56 bytes of state.
    uint64_t x = Fetch64(s + length - 40);
    uint64_t y = Fetch64(s + length - 16) + Fetch64(s + length - 56);
    uint64_t z = HashLen16(Fetch64(s + length - 48) + length, Fetch64(s + length - 24));
    WordPair v = WeakHashLen32WithSeeds(s + length - 64, length, z);
    WordPair w = WeakHashLen32WithSeeds(s + length - 32, y + k1, x);
    x = x * k1 + Fetch64(s);

    // Rounds down to whole chunks but leaves 1 to 64 bytes out, which the tail reads above have
    // already covered. Lengths 65 and 128 both give 64, one pass; 129 gives 128, two passes.
    size_t remaining = (length - 1) & ~static_cast<size_t>(63);
    do
    {
        x = RotateRight(x + y + v.first + Fetch64(s + 8), 37) * k1;
        y = RotateRight(y + v.second + Fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y += v.first + Fetch64(s + 40);
        z = RotateRight(z + w.first, 33) * k1;
        // v must be computed before w, because it uses the w.first of the previous round.
        v = WeakHashLen32WithSeeds(s, v.second * k1, x + w.first);
        w = WeakHashLen32WithSeeds(s + 32, z + w.second, y + Fetch64(s + 16));
        const uint64_t swap = z;
        z = x;
        x = swap;
        s += 64;
        remaining -= 64;
    } while (remaining != 0);
    return HashLen16(HashLen16(v.first, w.first) + ShiftMix(y) * k1 + z, HashLen16(v.second, w.second) + x);
}

uint64_t CityHash64WithSeed(const void* data, size_t length, uint64_t seed)
{
    return CityHash64WithSeeds(data, length, k2, seed);
}

uint64_t CityHash64WithSeeds(const void* data, size_t length, uint64_t seed0, uint64_t seed1)
{
    return HashLen16(CityHash64(data, length) - seed0, seed1);
}
