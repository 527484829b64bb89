#include "Runtime/Utilities/Crc32.h"
#include <cstring>

namespace
{
constexpr uint32_t kReflectedPolynomial = 0xEDB88320u; // 0x04C11DB7 bit-reversed
constexpr int kSlices = 8;

struct Crc32Tables
{
    // slice[0] is the byte table; slice[k][i] is the CRC of byte i followed by k zero bytes.
    uint32_t slice[kSlices][256];
};

constexpr Crc32Tables BuildCrc32Tables()
{
    Crc32Tables tables{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
        tables.slice[0][i] = crc;
    }
    for (int k = 1; k < kSlices; ++k)
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            const uint32_t previous = tables.slice[k - 1][i];
            tables.slice[k][i] = (previous >> 8) ^ tables.slice[0][previous & 0xFF];
        }
    }
    return tables;
}

// Built at compile time, so it is ready before any start-up code could ask for a CRC.
constexpr Crc32Tables kCrc32Tables = BuildCrc32Tables();

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

// Per byte: crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8). Eight bytes at a time
// fold the same rule through the shifted tables (little-endian loads).
inline uint32_t Slice8(const uint32_t (&t)[kSlices][256], uint32_t crc, const uint8_t* p)
{
    const uint32_t low = Load32(p) ^ crc;
    const uint32_t high = Load32(p + 4);
    return t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
           t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
}

uint32_t UpdateCrc32Serial(uint32_t crc, const uint8_t* p, size_t length)
{
    const auto& t = kCrc32Tables.slice;
    for (; length >= 8; p += 8, length -= 8)
        crc = Slice8(t, crc, p);
    for (; length > 0; --length, ++p)
        crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Polynomials modulo the CRC polynomial in the reflected bit order (bit 31 is x^0).
constexpr uint32_t MultiplyModPolynomial(uint32_t a, uint32_t b)
{
    uint32_t product = 0;
    for (uint32_t bit = 1u << 31; bit != 0; bit >>= 1)
    {
        if (a & bit)
            product ^= b;
        b = (b & 1) ? (b >> 1) ^ kReflectedPolynomial : b >> 1;
    }
    return product;
}

struct PowersOfX
{
    uint32_t power[64]; // x^(2^k)
};

constexpr PowersOfX BuildPowersOfX()
{
    PowersOfX powers{};
    powers.power[0] = 1u << 30; // x^1
    for (int k = 1; k < 64; ++k)
        powers.power[k] = MultiplyModPolynomial(powers.power[k - 1], powers.power[k - 1]);
    return powers;
}

constexpr PowersOfX kPowersOfX = BuildPowersOfX();

// x^(8 * byteCount): appending byteCount zero bytes multiplies a register by it.
uint32_t ZeroBytesOperator(uint64_t byteCount)
{
    uint32_t result = 1u << 31; // x^0
    const uint64_t bits = byteCount * 8;
    for (int k = 0; k < 64; ++k)
    {
        if (bits & (1ull << k))
            result = MultiplyModPolynomial(result, kPowersOfX.power[k]);
    }
    return result;
}

// Large ranges run as four interleaved streams over consecutive chunks, so the
// table lookups of one stream overlap the latency of the others; the register
// is linear, so the streams join as crc(A B) = crc(A) * x^(8 |B|) ^ crc0(B).
constexpr int kStreams = 4;
constexpr size_t kStreamThreshold = 1024;

uint32_t UpdateCrc32(uint32_t crc, const uint8_t* p, size_t length)
{
    if (length < kStreamThreshold)
        return UpdateCrc32Serial(crc, p, length);

    const auto& t = kCrc32Tables.slice;
    const size_t chunk = (length / kStreams) & ~static_cast<size_t>(7);
    const uint8_t* const p1 = p + chunk;
    const uint8_t* const p2 = p1 + chunk;
    const uint8_t* const p3 = p2 + chunk;
    uint32_t c0 = crc, c1 = 0, c2 = 0, c3 = 0;
    for (size_t offset = 0; offset < chunk; offset += 8)
    {
        c0 = Slice8(t, c0, p + offset);
        c1 = Slice8(t, c1, p1 + offset);
        c2 = Slice8(t, c2, p2 + offset);
        c3 = Slice8(t, c3, p3 + offset);
    }
    const uint32_t shift = ZeroBytesOperator(chunk);
    crc = MultiplyModPolynomial(c0, shift) ^ c1;
    crc = MultiplyModPolynomial(crc, shift) ^ c2;
    crc = MultiplyModPolynomial(crc, shift) ^ c3;
    return UpdateCrc32Serial(crc, p3 + chunk, length - kStreams * chunk);
}
}

void Crc32Update(uint32_t& state, const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end <= begin)
        return;
    state = UpdateCrc32(state, begin, static_cast<size_t>(end - begin));
}

uint32_t Crc32UpdateWithTable(uint32_t crc, const void* data, size_t length)
{
    if (data == nullptr)
        return crc;
    return UpdateCrc32(crc, static_cast<const uint8_t*>(data), length);
}

const uint32_t* GetCrc32Table() { return kCrc32Tables.slice[0]; }
