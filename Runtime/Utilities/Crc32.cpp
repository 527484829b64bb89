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
uint32_t UpdateCrc32(uint32_t crc, const uint8_t* p, size_t length)
{
    const auto& t = kCrc32Tables.slice;
    while (length >= 8)
    {
        const uint32_t low = Load32(p) ^ crc;
        const uint32_t high = Load32(p + 4);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
              t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
        p += 8;
        length -= 8;
    }
    for (; length > 0; --length, ++p)
        crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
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
