#include "Runtime/Math/Half.h"
#include <array>
#include <bit>

namespace
{
// Per float exponent: a base in the low 16 bits and a mantissa shift in bits
// 16-23, both for a result with one extra bit of precision (twice the half),
// so that the last step can round. Built at compile time: no start-up order
// can observe it unfilled.
constexpr std::array<uint32_t, 256> BuildFloatToHalfTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t e = 0; e < 256; ++e)
    {
        uint32_t base = 0;
        uint32_t shift = 24;
        if (e >= 102 && e <= 112)
        {
            base = 1024u >> (112 - e);
            shift = 125 - e;
        }
        else if (e >= 113 && e <= 142)
        {
            base = (e - 112) * 2048u;
            shift = 12;
        }
        else if (e >= 143 && e <= 254)
        {
            base = 0xF800;
        }
        else if (e == 255)
        {
            base = 0xF800;
            shift = 12;
        }
        table[e] = base | (shift << 16);
    }
    return table;
}

constexpr std::array<uint32_t, 256> kFloatToHalfTable = BuildFloatToHalfTable();
} // namespace

uint16_t FloatToHalfBits(uint32_t f)
{
    const uint32_t entry = kFloatToHalfTable[(f >> 23) & 0xFF];
    const uint32_t shift = (entry >> 16) & 0xFF;
    const uint32_t u = (entry & 0xFFFF) | ((f & 0x7FFFFF) >> shift);
    const uint32_t sign = (f >> 16) & 0x8000;
    const bool isNaN = (f & 0x7FFFFFFF) > 0x7F800000;
    if (isNaN)
        return static_cast<uint16_t>(sign | ((u >> 1) & 0x7FFF) | 0x100);
    return static_cast<uint16_t>(sign | (((u & 0xFFFF) + 1) >> 1));
}

uint16_t FloatToHalf(float value)
{
    return FloatToHalfBits(std::bit_cast<uint32_t>(value));
}

float HalfToFloat(uint16_t h)
{
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    if ((h & 0x7FFF) == 0)
        return std::bit_cast<float>(sign);
    uint32_t m = static_cast<uint32_t>(h & 0x7FFF) << 13;
    const uint32_t exponent = m & 0x0F800000;
    if (exponent == 0x0F800000)
        m += 0x70000000;
    else if (exponent != 0)
        m += 0x38000000;
    else
    {
        const float subnormal = std::bit_cast<float>(m + 0x38800000) - 0x1p-14f;
        return std::bit_cast<float>(std::bit_cast<uint32_t>(subnormal) | sign);
    }
    return std::bit_cast<float>(m | sign);
}
