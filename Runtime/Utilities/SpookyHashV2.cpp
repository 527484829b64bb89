/*
 * Computes a 128-bit hash along one of two paths chosen by length. Inputs under 192 bytes run
 * through four words of state in 32-byte rounds, longer ones through twelve words in 96-byte
 * blocks. Both paths start from the caller's seeds and a constant, fold the length in with the
 * tail, and write the result over the seeds. The rotation counts and the order of the steps define
 * the result, so changing either gives other hashes for the same input.
 */
#include "Runtime/Utilities/SpookyHashV2.h"
#include <cstring>

namespace
{
constexpr uint64_t kSpookyConstant = 0xDEADBEEFDEADBEEFull;
constexpr size_t kBlockWords = 12;
constexpr size_t kBlockSize = kBlockWords * 8;
constexpr size_t kShortLimit = 2 * kBlockSize;

// The shift must stay within 1 to 63, since 0 would shift right by the full 64 bits, which is
// undefined.
inline uint64_t Rotate(uint64_t value, int shift) { return (value << shift) | (value >> (64 - shift)); }

inline uint64_t Load64(const unsigned char* p)
{
    // Going through memcpy allows input at any alignment. The word takes the machine's byte order,
    // so the hash depends on it.
    uint64_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

// Each step rotates one word, adds its neighbour and xors the sum into a third; twelve steps
// rotate each word three times.
inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rotate(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rotate(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rotate(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rotate(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rotate(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rotate(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rotate(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rotate(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rotate(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rotate(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rotate(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rotate(h1, 36); h1 += h2; h3 ^= h1;
}

// Stirs the last input into h0 and h1, the two words that become the result.
inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rotate(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rotate(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rotate(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rotate(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rotate(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rotate(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rotate(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rotate(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rotate(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rotate(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rotate(h0, 63); h1 += h0;
}

// Inputs below two blocks: four words of state, 32 bytes per round.
void HashShort(const unsigned char* p, size_t length, uint64_t* seed1, uint64_t* seed2)
{
    uint64_t a = *seed1;
    uint64_t b = *seed2;
    uint64_t c = kSpookyConstant;
    uint64_t d = kSpookyConstant;
    size_t remainder = length % 32;
    const unsigned char* const end = p + (length / 32) * 32;
    // Leaves p at the first unread byte: for length 100, three rounds take 96 bytes and the
    // remainder is 4.
    for (; p < end; p += 32)
    {
        c += Load64(p);
        d += Load64(p + 8);
        ShortMix(a, b, c, d);
        a += Load64(p + 16);
        b += Load64(p + 24);
    }
    // Half a round, which leaves at most 15 bytes for the tail: length 55 has remainder 23 here
    // and 7 afterwards.
    if (remainder >= 16)
    {
        c += Load64(p);
        d += Load64(p + 8);
        ShortMix(a, b, c, d);
        p += 16;
        remainder -= 16;
    }

    // Only the low 8 bits of the length survive the shift, which is enough for lengths below 192.
    d += static_cast<uint64_t>(length) << 56;
    // Empty input also ends here, without the data being read.
    if (remainder == 0)
    {
        c += kSpookyConstant;
        d += kSpookyConstant;
    }
    else
    {
        // The last 1..15 bytes, little-endian, zero-padded: low half into c, high half into d.
        unsigned char tail[16] = {};
        std::memcpy(tail, p, remainder);
        c += Load64(tail);
        d += Load64(tail + 8);
    }
    ShortEnd(a, b, c, d);
    *seed1 = a;
    *seed2 = b;
}

// Indices wrap modulo 12. Step 0 adds the first input word to s[0], xors s[10] into s[2] and s[0]
// into s[11], rotates s[0] by 11, then adds s[1] to s[11].
inline void Mix(const unsigned char* data, uint64_t* s)
{
    static constexpr int kRotations[kBlockWords] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
    for (size_t i = 0; i < kBlockWords; ++i)
    {
        s[i] += Load64(data + i * 8);
        s[(i + 2) % kBlockWords] ^= s[(i + 10) % kBlockWords];
        s[(i + 11) % kBlockWords] ^= s[i];
        s[i] = Rotate(s[i], kRotations[i]);
        s[(i + 11) % kBlockWords] += s[(i + 1) % kBlockWords];
    }
}

inline void EndPartial(uint64_t* h)
{
    static constexpr int kRotations[kBlockWords] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
    for (size_t i = 0; i < kBlockWords; ++i)
    {
        h[(i + 11) % kBlockWords] += h[(i + 1) % kBlockWords];
        h[(i + 2) % kBlockWords] ^= h[(i + 11) % kBlockWords];
        h[(i + 1) % kBlockWords] = Rotate(h[(i + 1) % kBlockWords], kRotations[i]);
    }
}
}

namespace SpookyHash
{
void Hash128(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    if (length < kShortLimit)
    {
        HashShort(p, length, seed1, seed2);
        return;
    }

    uint64_t h[kBlockWords];
    for (size_t i = 0; i < kBlockWords; i += 3)
    {
        h[i] = *seed1;
        h[i + 1] = *seed2;
        h[i + 2] = kSpookyConstant;
    }

    const unsigned char* const end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize)
        Mix(p, h);

    // Only the final partial block is copied: zero-padded, its length in the last byte.
    const size_t remainder = length % kBlockSize;
    unsigned char last[kBlockSize] = {};
    std::memcpy(last, end, remainder);
    // The remainder is at most 95, so this byte never overwrites data: for 200 bytes, 8 are copied
    // and last[95] becomes 8.
    last[kBlockSize - 1] = static_cast<unsigned char>(remainder);
    for (size_t i = 0; i < kBlockWords; ++i)
        h[i] += Load64(last + i * 8);
    EndPartial(h);
    EndPartial(h);
    EndPartial(h);
    *seed1 = h[0];
    *seed2 = h[1];
}
}
